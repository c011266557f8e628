// How cli's lines leave: whole, in order, to the standard output cli was
// started with, after what the library printed before them, and never a
// failed write taken for success.
#pragma once

#include <sys/uio.h>

#include <span>
#include <string_view>

namespace output {

// Readies the standard streams, before any code of the library runs (its
// constructors run inside dlopen):
// - each of descriptors 0, 1 and 2 that is closed gets /dev/null, in the
//   direction that makes its use fail (write-only on 0, read-only on 1 and
//   2), so that no file a library opens can take its place;
// - a write past the file size limit fails rather than raising SIGXFSZ;
// - cli takes a private copy of descriptor 1 for its own lines, so that
//   what the library does to its stdout or to descriptor 1 is its own,
//   and notes what open file description it is, so that a descriptor of
//   the library's put in its place never gets a line of cli's;
// - a non-blocking pipe on descriptor 1 is opened anew there, blocking, so
//   that the C library waits for room rather than drop the library's text;
// - what the library prints at exit, after its destructors have run, is
//   checked as its text before each line is, and a run that the library
//   ended before cli's last line is no success (a handler registered
//   before the program starts does that, last of all).
// The C library's stdout itself is left as it is.
// False, with a line saying what failed on whichever standard stream is
// open, if a closed descriptor cannot be filled or the copy not taken.
bool prepare();

// Where the run is, for the line that tells, at exit, where the library
// ended a run before cli's last line: opening the library (prepare starts
// there), looking its functions up, or calling them, one line each.
enum class Stage { Opening, Resolving, Calling };
void reached(Stage next);

// A piece of a line, for writev, which only reads through it.
inline iovec piece(std::string_view s) { return {const_cast<char *>(s.data()), s.size()}; }

// Brings out what the library has printed through the C library's stdout
// so far, then writes parts whole to cli's standard output, holding
// stdout's lock across both, so that no other thread's stdio write lands
// inside the line. If either fails (text of the library's that the C
// library could not write to that same standard output counts as a
// failure, and so does a copy of standard output that the library closed
// or replaced, and a lock that another thread holds past a bounded
// wait), standard error gets "无法写入标准输出: <reason>", the C
// library's untranslated text for the error or cli's own words for the
// copy, and false says to write nothing more, so that no byte comes out
// behind a gap. Whether that line gets out is not looked at: there is
// nowhere left to report it.
bool put(std::span<iovec> parts);

}  // namespace output
