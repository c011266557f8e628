// Runs a program to its end with its standard output on a chosen kind of
// file, and checks how it ended.
#pragma once

#include <sys/resource.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace test {

// What standard output of the child is connected to.
enum class Sink {
  File,        // a memory file, read back afterwards
  Pipe,        // a pipe read while the child runs
  Terminal,    // a pseudo-terminal in raw mode
  DevFull,     // /dev/full: every write fails with ENOSPC
  Closed,      // no standard output at all
  ReaderGone,  // a pipe whose read end was closed before the start
  // A one-page non-blocking pipe, full when the child starts and drained
  // only after a pause: the child's first write would block.
  FullNonBlockingPipe,
  // A one-page pipe read a little at a time with pauses, blocking or not.
  SlowPipe,
  SlowNonBlockingPipe,
};

std::string_view name_of(Sink sink);
inline void PrintTo(Sink sink, std::ostream *os) { *os << name_of(sink); }

struct Options {
  std::vector<std::string> args;  // after argv[0], which is the program
  Sink sink = Sink::File;
  std::vector<int> ignored_signals;  // e.g. SIGPIPE, as some parents leave it
  rlim_t file_size_limit = RLIM_INFINITY;
};

struct Outcome {
  std::string out;         // everything read from standard output
  std::string err;         // bytes written to standard error
  int status = -1;         // as waitpid reports it
  std::size_t filler = 0;  // bytes of kFill put in the pipe before the start
};

inline constexpr char kFill = '#';

// Runs path; the child gets this process's environment with
// LD_LIBRARY_PATH replaced by library_path.
Outcome run(const std::string &path, const std::string &library_path, const Options &options = {});

// Standard output of a program found on PATH, run with this process's
// environment; argv[0] names it.
std::string output_of(const std::vector<std::string> &argv);

// How a child should end: exited with a status, or killed by a signal.
struct End {
  bool by_signal = false;
  int value = 0;
};
constexpr End exited(int status) { return {false, status}; }
constexpr End killed(int signal) { return {true, signal}; }

// Whether o ended as end says and wrote exactly err to standard error
// (nothing, by default). Use as EXPECT_TRUE(ended_as(o, exited(0))).
::testing::AssertionResult ended_as(const Outcome &o, End end, std::string_view err = "");

}  // namespace test
