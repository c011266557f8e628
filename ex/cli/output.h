// How cli's lines leave: whole, in order, and never a failed write taken
// for success.
#pragma once

#include <sys/uio.h>

#include <span>
#include <string_view>

namespace output {

// Makes the standard streams safe to hand to a library, before any code of
// it runs (its constructors run inside dlopen):
// - each of descriptors 0, 1 and 2 that is closed gets /dev/null, in the
//   direction that makes its use fail (write-only on 0, read-only on 1 and
//   2), so that no file a library opens can take its place;
// - a write past the file size limit fails rather than raising SIGXFSZ;
// - the C library's stdout becomes a stream whose bytes leave through
//   write_whole, as cli's own lines do.
// False, with a line saying what failed on whichever standard stream is
// open, if a closed descriptor cannot be filled or the stream not made.
bool prepare();

// A piece of a line, for writev, which only reads through it.
inline iovec piece(std::string_view s) { return {const_cast<char *>(s.data()), s.size()}; }

// Hands every byte of parts to fd, in order: a short write goes on with the
// rest, an interrupted one is retried, and one that would block waits for
// room. In the ordinary case this is one writev. On a failure, errno says
// why.
bool write_whole(int fd, std::span<iovec> parts);

// Brings out what the library has printed to stdout so far, then writes
// parts whole to standard output. If either fails, standard error gets
// "无法写入标准输出: <reason>", the C library's untranslated text for the
// error, and nothing more is written to standard output. Whether that line
// gets out is not looked at: there is nowhere left to report it.
bool put(std::span<iovec> parts);

}  // namespace output
