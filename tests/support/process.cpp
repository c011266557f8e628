#include "process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace test {
namespace {

[[noreturn]] void fail(const char *what) {
  throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// An fd that closes itself.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {
    if (fd < 0) {
      fail("open");
    }
  }
  Fd(Fd &&other) noexcept : fd(std::exchange(other.fd, -1)) {}
  Fd(const Fd &) = delete;
  Fd &operator=(const Fd &) = delete;
  Fd &operator=(Fd &&) = delete;
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) {
      ::close(fd);
    }
    fd = -1;
  }
};

// Reads until end of file; a pty master reports the end as EIO.
std::string drain(int fd) {
  std::string all;
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return all;
    }
    all.append(chunk, static_cast<std::size_t>(n));
  }
}

std::string read_back(int fd) {
  ::lseek(fd, 0, SEEK_SET);
  return drain(fd);
}

// This process's environment, less the variable named by prefix ("NAME=").
std::vector<std::string> environment_without(std::string_view prefix) {
  std::vector<std::string> env;
  for (char **e = environ; *e != nullptr; ++e) {
    if (prefix.empty() || !std::string_view(*e).starts_with(prefix)) {
      env.emplace_back(*e);
    }
  }
  return env;
}

std::vector<char *> pointers(std::vector<std::string> &strings) {
  std::vector<char *> p;
  p.reserve(strings.size() + 1);
  std::transform(strings.begin(), strings.end(), std::back_inserter(p),
                 [](std::string &s) { return s.data(); });
  p.push_back(nullptr);
  return p;
}

// The read end (for the parent) and the write end (the child's stdout).
struct Channel {
  Fd parent;
  Fd child;
};

Channel open_channel(Sink sink) {
  switch (sink) {
    case Sink::File: {
      const int fd = ::memfd_create("stdout", MFD_CLOEXEC);
      return {Fd(fd), Fd(::fcntl(fd, F_DUPFD_CLOEXEC, 0))};
    }
    case Sink::Pipe: {
      int ends[2];
      if (::pipe2(ends, O_CLOEXEC) != 0) {
        fail("pipe2");
      }
      return {Fd(ends[0]), Fd(ends[1])};
    }
    case Sink::Terminal: {
      Fd master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
      if (::grantpt(master.fd) != 0 || ::unlockpt(master.fd) != 0) {
        fail("pty");
      }
      char name[128];
      if (::ptsname_r(master.fd, name, sizeof name) != 0) {
        fail("ptsname_r");
      }
      Fd slave(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
      // Raw mode: the bytes arrive as written, with no \n to \r\n mapping.
      termios mode{};
      ::tcgetattr(slave.fd, &mode);
      ::cfmakeraw(&mode);
      ::tcsetattr(slave.fd, TCSANOW, &mode);
      return {std::move(master), std::move(slave)};
    }
  }
  throw std::logic_error("sink");
}

// Starts argv[0] with its standard output on sink and its standard error
// captured, and waits for it. search: look argv[0] up on PATH.
Outcome spawn(std::vector<std::string> argv_strings, std::vector<std::string> env_strings, Sink sink,
              bool search) {
  Channel out = open_channel(sink);
  Fd err(::memfd_create("stderr", MFD_CLOEXEC));

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out.child.fd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.fd, STDERR_FILENO);

  std::vector<char *> argv = pointers(argv_strings);
  std::vector<char *> envp = pointers(env_strings);
  pid_t pid = 0;
  const int spawned = search ? ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data())
                             : ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    errno = spawned;
    fail("posix_spawn");
  }

  Outcome o;
  out.child.reset();
  if (sink != Sink::File) {
    // Read while the child runs, so that a full pipe cannot stall it; the
    // data ends once the child has exited, our copy being closed.
    o.out = drain(out.parent.fd);
  }
  while (::waitpid(pid, &o.status, 0) < 0) {
    if (errno != EINTR) {
      fail("waitpid");
    }
  }
  if (sink == Sink::File) {
    o.out = read_back(out.parent.fd);
  }
  o.err = read_back(err.fd);
  return o;
}

}  // namespace

Outcome run(const std::string &path, const std::string &library_path, const std::vector<std::string> &args,
            Sink sink) {
  std::vector<std::string> argv{path};
  argv.insert(argv.end(), args.begin(), args.end());
  constexpr std::string_view kVar = "LD_LIBRARY_PATH=";
  std::vector<std::string> env = environment_without(kVar);
  env.push_back(std::string(kVar).append(library_path));
  return spawn(std::move(argv), std::move(env), sink, false);
}

std::string output_of(const std::vector<std::string> &argv) {
  return spawn(argv, environment_without({}), Sink::Pipe, true).out;
}

std::string_view name_of(Sink sink) {
  switch (sink) {
    case Sink::File:
      return "File";
    case Sink::Pipe:
      return "Pipe";
    case Sink::Terminal:
      return "Terminal";
  }
  return "Unknown";
}

std::string describe(int status) {
  if (WIFEXITED(status)) {
    return "exit " + std::to_string(WEXITSTATUS(status));
  }
  if (WIFSIGNALED(status)) {
    return std::string("signal ") + ::strsignal(WTERMSIG(status));
  }
  return "status " + std::to_string(status);
}

}  // namespace test
