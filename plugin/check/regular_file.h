// Opening a file the checker reads: only a regular file, and never its own
// standard input. A FIFO, a device or a socket, wherever its name comes
// from (the command line, a debug link, a split unit's .dwo, a library a
// file needs), is never read: reading it may block for ever or never end.
#pragma once

#include <string>

namespace check {

// A descriptor open for reading, or -1 with why in why.
int open_regular(const std::string &path, std::string &why);

// Whether path names a regular file the checker may read; why says what it
// is otherwise ("not found" when there is nothing there).
bool is_regular(const std::string &path, std::string &why);

}  // namespace check
