// How cli's lines leave: whole, in order, and never a failed write taken
// for success.
#pragma once

#include <sys/uio.h>

#include <span>
#include <string_view>

namespace output {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, in the
// direction that makes its use fail (write-only on 0, read-only on 1 and
// 2), so that no file a library opens can take their place. False if one
// of them cannot be filled.
bool reserve_standard_descriptors();

// A piece of a line, for writev, which only reads through it.
inline iovec piece(std::string_view s) { return {const_cast<char *>(s.data()), s.size()}; }

// Hands every byte of parts to fd, in order: a short write goes on with the
// rest, an interrupted one is retried, and one that would block waits for
// room. In the ordinary case this is one writev. On a failure, errno says
// why.
bool write_whole(int fd, std::span<iovec> parts);

// Writes parts whole to standard output, or says on standard error why it
// would not take them: "无法写入标准输出: <reason>". Whether that line gets
// out is not looked at: there is nowhere left to report it.
bool put(std::span<iovec> parts);

// Brings out what a library wrote through the C library's streams, so that
// it stands before the line that follows. False, with the line on standard
// error, if a stream would not take it.
bool flush_library_output();

}  // namespace output
