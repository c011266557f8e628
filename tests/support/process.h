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
  // A one-page pipe, full when the child starts and drained only after a
  // pause: the child's first write blocks, or fails with EAGAIN.
  FullPipe,
  FullNonBlockingPipe,
  // A one-page pipe, full when the child starts, then read a little at a
  // time with pauses: the child's writes are cut short, blocking or not.
  SlowPipe,
  SlowNonBlockingPipe,
  // A stream socket, non-blocking, full when the child starts and drained
  // only after a pause, as FullNonBlockingPipe: a file that cannot be
  // opened anew through /proc.
  FullNonBlockingSocket,
};

std::string_view name_of(Sink sink);

// Why this machine cannot give sink (a pseudo-terminal needs /dev/pts, which
// a chroot may lack), or nothing when it can: a test that needs it skips
// with this reason.
std::string unavailable(Sink sink);
inline void PrintTo(Sink sink, std::ostream *os) { *os << name_of(sink); }

struct Options {
  std::vector<std::string> args;     // after argv[0], which is the program
  Sink sink = Sink::File;            // standard output
  Sink err_sink = Sink::File;        // standard error
  bool stdin_closed = false;         // otherwise the child shares ours
  std::vector<std::string> env;      // NAME=value, set in the environment
  bool empty_environment = false;    // start from no environment rather than ours
  std::vector<int> ignored_signals;  // e.g. SIGPIPE, as some parents leave it
  rlim_t file_size_limit = RLIM_INFINITY;
};

// What the child wrote: a pipe that was filled before the start has its
// filler taken off, when it arrived intact (otherwise it is left, and the
// comparison shows it).
struct Outcome {
  std::string out;       // standard output
  std::string err;       // standard error
  int status = -1;       // as waitpid reports it
  long long cpu_us = 0;  // the child's user and system CPU time
};

inline constexpr char kFill = '#';

// Runs path, a program of this build (through the build's emulator, in a
// cross build); the child gets this process's environment (or none, with
// options.empty_environment) with LD_LIBRARY_PATH set to library_path
// (left out when that is empty and the environment is), and each
// variable of options.env set, in place of an inherited one of that name.
Outcome run(const std::string &path, const std::string &library_path, const Options &options = {});

// The command that starts program, a program of this build: the program
// itself natively, after the emulator's words in a cross build. For a
// test that hands cli to another program to start.
std::vector<std::string> command_for(std::string_view program);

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
