// Starts a program with a chosen standard output and captures its standard
// error and wait status: the ground under process.h.
#pragma once

#include <sys/resource.h>
#include <sys/time.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace spawn {

// An fd that closes itself.
class Fd {
 public:
  Fd() = default;
  // Takes fd; a negative one is a failed call, reported with what.
  Fd(int fd, const char *what);
  Fd(Fd &&other) noexcept;
  Fd &operator=(Fd &&other) noexcept;
  Fd(const Fd &) = delete;
  Fd &operator=(const Fd &) = delete;
  ~Fd() { reset(); }
  [[nodiscard]] int get() const { return fd_; }
  void reset();

 private:
  int fd_ = -1;
};

// Throws std::runtime_error naming what and errno's text.
[[noreturn]] void fail(const char *what);

// This process's environment.
std::vector<std::string> environment();

// This process's environment with name set to value, or without name when
// value is empty.
std::vector<std::string> environment_with(std::string_view name, std::optional<std::string_view> value);

// For a standard descriptor of the child: keep this process's, or capture
// it (standard error only); any other negative value leaves it closed.
inline constexpr int kInherit = -2;
inline constexpr int kCapture = -3;

struct Child {
  std::vector<std::string> argv;  // argv[0] is the program
  std::vector<std::string> env;
  int stdin_fd = kInherit;
  int stdout_fd = -1;  // the child's standard output; -1 leaves it closed
  int stderr_fd = kCapture;
  bool search = false;               // look argv[0] up on PATH
  std::vector<int> ignored_signals;  // ignored in the child, as a parent may leave them
  rlim_t file_size_limit = RLIM_INFINITY;
};

struct Started {
  pid_t pid = -1;
  // The child's standard error when captured: a memory file (a pipe under a
  // file size limit); read it with read_from_start after wait_for.
  Fd err;
};

// Starts the child; every other signal has its default disposition there.
Started start(const Child &child);

// Waits for pid and gives its status as waitpid reports it; usage, if
// given, gets the child's resource usage.
int wait_for(pid_t pid, rusage *usage = nullptr);

// User and system CPU time of a usage, in microseconds.
long long cpu_microseconds(const rusage &usage);

// Reads fd until end of file (a pty master reports the end as EIO), at
// most chunk_size bytes at a time, each read after a pause: a slow reader.
std::string read_all(int fd, std::size_t chunk_size = 4096, std::chrono::milliseconds pause = {});

// Reads a memory file or regular file from its start.
std::string read_from_start(int fd);

// Readable form of a wait status, e.g. "exit 1" or "signal Broken pipe".
std::string describe(int status);

}  // namespace spawn
