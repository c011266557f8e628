#include "process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <utility>

extern char **environ;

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

std::vector<std::string> child_environment(const std::string &library_path) {
  constexpr std::string_view kVar = "LD_LIBRARY_PATH=";
  std::vector<std::string> env;
  for (char **e = environ; *e != nullptr; ++e) {
    if (!std::string_view(*e).starts_with(kVar)) {
      env.emplace_back(*e);
    }
  }
  env.push_back(std::string(kVar) + library_path);
  return env;
}

std::vector<char *> pointers(std::vector<std::string> &strings) {
  std::vector<char *> p;
  for (auto &s : strings) {
    p.push_back(s.data());
  }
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

}  // namespace

Outcome run(const std::string &path, const std::string &library_path,
            const std::vector<std::string> &args, Sink sink) {
  Channel out = open_channel(sink);
  Fd err(::memfd_create("stderr", MFD_CLOEXEC));

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out.child.fd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.fd, STDERR_FILENO);

  std::vector<std::string> argv_strings{path};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<std::string> env_strings = child_environment(library_path);
  std::vector<char *> argv = pointers(argv_strings);
  std::vector<char *> envp = pointers(env_strings);

  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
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
