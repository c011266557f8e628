/*
 * Forks and executes a program with its descriptors, signals, environment and limits set from a
 * Child, then reaps it and reads its output. start prepares what the new process needs before the
 * fork, and become applies it there and never returns. The caller drains any output pipe, calls
 * wait_for, and only then reads captured standard error from its start. A failed call in start is
 * thrown by fail, while a failed exec shows up as exit status 127.
 */
#include "support/spawn.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <utility>

namespace spawn {
namespace {

// The array exec expects, ended by a null pointer. It borrows the strings' buffers, so they must
// outlive it and stay unchanged.
std::vector<char *> pointers(std::vector<std::string> &strings) {
  std::vector<char *> p;
  p.reserve(strings.size() + 1);
  std::transform(strings.begin(), strings.end(), std::back_inserter(p),
                 [](std::string &s) { return s.data(); });
  p.push_back(nullptr);
  return p;
}

// Puts from on target, or closes target for a negative from.
void place(int from, int target) {
  // Tested before the general negative case, because kInherit is itself negative and would
  // otherwise close the target.
  if (from == kInherit) {
    return;
  }
  if (from < 0) {
    ::close(target);
  } else if (::dup2(from, target) < 0) {
    ::_exit(127);
  }
}

// In the forked child, before exec: only async-signal-safe calls.
[[noreturn]] void become(const Child &child, int err_fd, char *const *argv, char *const *envp) {
  // Each descriptor is first moved above the three, so that placing one
  // cannot close another that is still to be placed.
  const int wanted[] = {child.stdin_fd, child.stdout_fd, err_fd};
  int moved[3];
  for (int i = 0; i < 3; ++i) {
    // With stdout_fd 2 and stderr_fd 1, direct dup2 calls would overwrite descriptor 1 before it
    // was copied to 2; copies at 10 or above avoid that. They close at exec, while the duplicates
    // dup2 makes stay open.
    moved[i] = wanted[i] >= 0 ? ::fcntl(wanted[i], F_DUPFD_CLOEXEC, 10) : wanted[i];
    if (wanted[i] >= 0 && moved[i] < 0) {
      ::_exit(127);
    }
  }
  for (int i = 0; i < 3; ++i) {
    place(moved[i], i);
  }
  // Ignored signals stay ignored across exec, so what this process inherited is undone first. The
  // call fails for SIGKILL and SIGSTOP, which cannot be changed, and the result is not checked.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  for (int s = 1; s < NSIG; ++s) {
    ::sigaction(s, &action, nullptr);
  }
  action.sa_handler = SIG_IGN;
  for (const int s : child.ignored_signals) {
    ::sigaction(s, &action, nullptr);
  }
  // The signal mask also survives fork and exec, so a signal blocked here would stay blocked in
  // the program.
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (child.file_size_limit != RLIM_INFINITY) {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit changes; the hard one keeps the value just read, and a soft limit above
    // it makes setrlimit fail.
    limit.rlim_cur = child.file_size_limit;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
      ::_exit(127);
    }
  }
  if (child.search) {
    ::execvpe(argv[0], argv, envp);
  } else {
    ::execve(argv[0], argv, envp);
  }
  ::_exit(127);
}

}  // namespace

Fd::Fd(int fd, const char *what) : fd_(fd) {
  if (fd_ < 0) {
    fail(what);
  }
}

// The source is left at -1, so its destructor closes nothing and the descriptor has one owner.
Fd::Fd(Fd &&other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

Fd &Fd::operator=(Fd &&other) noexcept {
  if (this != &other) {
    reset();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void Fd::reset() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
  fd_ = -1;
}

void fail(const char *what) { throw std::runtime_error(std::string(what) + ": " + std::strerror(errno)); }

std::vector<std::string> environment() {
  std::vector<std::string> env;
  for (char **e = environ; *e != nullptr; ++e) {
    env.emplace_back(*e);
  }
  return env;
}

std::vector<std::string> environment_with(std::string_view name, std::optional<std::string_view> value) {
  std::string prefix(name);
  prefix += '=';
  std::vector<std::string> env = environment();
  // The prefix includes the equals sign, so replacing PATH leaves PATH_EXTRA alone.
  std::erase_if(env, [&](const std::string &e) { return e.starts_with(prefix); });
  if (value) {
    env.push_back(prefix.append(*value));
  }
  return env;
}

Started start(const Child &child) {
  Started started;
  // A file would be cut by the child's file size limit too; a pipe is not,
  // and holds the little that the tests write there.
  Fd err_write;
  int child_err = child.stderr_fd;
  if (child.stderr_fd == kCapture && child.file_size_limit == RLIM_INFINITY) {
    started.err = Fd(::memfd_create("stderr", MFD_CLOEXEC), "memfd_create");
    child_err = started.err.get();
  } else if (child.stderr_fd == kCapture) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
      fail("pipe2");
    }
    started.err = Fd(ends[0], "pipe2");
    // Closed in this process when start returns, so that a later read can reach end of file once
    // the child's copies are gone.
    err_write = Fd(ends[1], "pipe2");
    child_err = err_write.get();
  }
  // Prepared before the fork: the child may not allocate.
  std::vector<std::string> argv_strings = child.argv;
  std::vector<std::string> env_strings = child.env;
  // Points into the local copies above, since exec takes non-const strings and child is const.
  const std::vector<char *> argv = pointers(argv_strings);
  const std::vector<char *> envp = pointers(env_strings);
  started.pid = ::fork();
  if (started.pid < 0) {
    fail("fork");
  }
  if (started.pid == 0) {
    become(child, child_err, argv.data(), envp.data());
  }
  return started;
}

int wait_for(pid_t pid, rusage *usage) {
  int status = 0;
  // A signal handled here can interrupt the wait without the child having ended, so only EINTR is
  // retried.
  while (::wait4(pid, &status, 0, usage) < 0) {
    if (errno != EINTR) {
      fail("wait4");
    }
  }
  return status;
}

long long cpu_microseconds(const rusage &usage) {
  // 1 s and 500000 us give 1500000; the LL factor keeps the product in long long.
  const auto us = [](const timeval &t) { return t.tv_sec * 1000000LL + t.tv_usec; };
  return us(usage.ru_utime) + us(usage.ru_stime);
}

std::string read_all(int fd, std::size_t chunk_size, std::chrono::milliseconds pause) {
  std::string all;
  std::vector<char> chunk(chunk_size);
  for (;;) {
    std::this_thread::sleep_for(pause);
    const ssize_t n = ::read(fd, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) {
      continue;
    }
    // End of file and any error but EINTR both end the loop, and what was read so far is returned.
    if (n <= 0) {
      return all;
    }
    all.append(chunk.data(), static_cast<std::size_t>(n));
  }
}

std::string read_from_start(int fd) {
  ::lseek(fd, 0, SEEK_SET);  // fails harmlessly on a pipe
  // The child's writes moved the file offset it shares with this descriptor, so without the rewind
  // a memory file would read as empty.
  return read_all(fd);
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

}  // namespace spawn
