#include "process.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <utility>

#include "build_paths.h"
#include "support/spawn.h"

namespace test {
namespace {

using spawn::fail;
using spawn::Fd;
using namespace std::chrono_literals;

constexpr int kOnePage = 4096;
// Long enough for the child to reach its first write and find the pipe full.
constexpr auto kPause = 300ms;

// The parent's end (read end, or none) and the child's standard output.
struct Channel {
  Fd parent;
  Fd child;
  std::size_t filler = 0;
};

Channel make_pipe(bool one_page, bool non_blocking) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    fail("pipe2");
  }
  Channel c{Fd(ends[0], "pipe2"), Fd(ends[1], "pipe2")};
  if (one_page && ::fcntl(c.child.get(), F_SETPIPE_SZ, kOnePage) < 0) {
    fail("F_SETPIPE_SZ");
  }
  // Set on the open file description, so the child shares it, as it would
  // a parent's non-blocking pipe or terminal.
  if (non_blocking && ::fcntl(c.child.get(), F_SETFL, O_NONBLOCK) != 0) {
    fail("O_NONBLOCK");
  }
  return c;
}

Channel full_socket() {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    fail("socketpair");
  }
  Channel c{Fd(ends[0], "socketpair"), Fd(ends[1], "socketpair")};
  if (::shutdown(c.parent.get(), SHUT_WR) != 0 || ::fcntl(c.child.get(), F_SETFL, O_NONBLOCK) != 0) {
    fail("socket");
  }
  return c;
}

Channel terminal() {
  Fd master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC), "posix_openpt");
  if (::grantpt(master.get()) != 0 || ::unlockpt(master.get()) != 0) {
    fail("pty");
  }
  char name[128];
  if (::ptsname_r(master.get(), name, sizeof name) != 0) {
    fail("ptsname_r");
  }
  Fd slave(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC), "open pty");
  // Raw mode: the bytes arrive as written, with no \n to \r\n mapping.
  termios mode{};
  ::tcgetattr(slave.get(), &mode);
  ::cfmakeraw(&mode);
  ::tcsetattr(slave.get(), TCSANOW, &mode);
  return {std::move(master), std::move(slave)};
}

// Fills the pipe's one page, non-blocking for the while, with kFill.
void fill(Channel &c) {
  const int flags = ::fcntl(c.child.get(), F_GETFL);
  ::fcntl(c.child.get(), F_SETFL, flags | O_NONBLOCK);
  const std::string bytes(256, kFill);
  for (;;) {
    const ssize_t n = ::write(c.child.get(), bytes.data(), bytes.size());
    if (n < 0) {
      if (errno != EAGAIN) {
        fail("filling the pipe");
      }
      break;
    }
    c.filler += static_cast<std::size_t>(n);
  }
  ::fcntl(c.child.get(), F_SETFL, flags);
}

Channel open_channel(Sink sink) {
  switch (sink) {
    case Sink::File: {
      Fd file(::memfd_create("output", MFD_CLOEXEC), "memfd_create");
      Fd child(::fcntl(file.get(), F_DUPFD_CLOEXEC, 0), "dup");
      return {std::move(file), std::move(child)};
    }
    case Sink::Pipe:
      return make_pipe(false, false);
    case Sink::Terminal:
      return terminal();
    case Sink::DevFull:
      return {Fd(), Fd(::open("/dev/full", O_WRONLY | O_CLOEXEC), "open /dev/full")};
    case Sink::Closed:
      return {};
    case Sink::ReaderGone: {
      Channel c = make_pipe(false, false);
      c.parent.reset();
      return c;
    }
    case Sink::FullPipe:
    case Sink::FullNonBlockingPipe:
    case Sink::SlowPipe:
    case Sink::SlowNonBlockingPipe: {
      Channel c = make_pipe(true, sink == Sink::FullNonBlockingPipe || sink == Sink::SlowNonBlockingPipe);
      fill(c);
      return c;
    }
    case Sink::FullNonBlockingSocket: {
      Channel c = full_socket();
      fill(c);
      return c;
    }
  }
  throw std::logic_error("sink");
}

// Reads what the child writes while it runs, each sink in its own way; the
// data ends once the child has exited, our copy of its end being closed.
std::string read_while_running(Sink sink, int fd) {
  switch (sink) {
    case Sink::FullPipe:
    case Sink::FullNonBlockingPipe:
    case Sink::FullNonBlockingSocket:
      std::this_thread::sleep_for(kPause);
      return spawn::read_all(fd);
    case Sink::SlowPipe:
    case Sink::SlowNonBlockingPipe:
      return spawn::read_all(fd, 200, 2ms);
    default:
      return spawn::read_all(fd);
  }
}

// What was read, without the filler when it came back intact.
std::string without_filler(std::string bytes, std::size_t filler) {
  if (bytes.size() >= filler && bytes.find_first_not_of(kFill) >= filler) {
    bytes.erase(0, filler);
  }
  return bytes;
}

// qemu-user reports a signal that kills the program with a line of its own
// on the program's standard error, which a native run does not have.
std::string without_emulator_line(std::string err) {
  constexpr std::string_view kLine = "qemu: uncaught target signal ";
  if (build::kEmulator.empty()) {
    return err;
  }
  const auto at = err.find(kLine);
  if (at != std::string::npos && (at == 0 || err[at - 1] == '\n')) {
    const auto end = err.find('\n', at);
    err.erase(at, end == std::string::npos ? std::string::npos : end - at + 1);
  }
  return err;
}

}  // namespace

std::string_view name_of(Sink sink) {
  switch (sink) {
    case Sink::File:
      return "File";
    case Sink::Pipe:
      return "Pipe";
    case Sink::Terminal:
      return "Terminal";
    case Sink::DevFull:
      return "DevFull";
    case Sink::Closed:
      return "Closed";
    case Sink::ReaderGone:
      return "ReaderGone";
    case Sink::FullPipe:
      return "FullPipe";
    case Sink::FullNonBlockingPipe:
      return "FullNonBlockingPipe";
    case Sink::SlowPipe:
      return "SlowPipe";
    case Sink::SlowNonBlockingPipe:
      return "SlowNonBlockingPipe";
    case Sink::FullNonBlockingSocket:
      return "FullNonBlockingSocket";
  }
  return "Unknown";
}

std::string unavailable(Sink sink) {
  if (sink != Sink::Terminal) {
    return {};
  }
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) {
    return std::string("no pseudo-terminal (is /dev/pts mounted?): posix_openpt: ") + std::strerror(errno);
  }
  ::close(master);
  return {};
}

Outcome run(const std::string &path, const std::string &library_path, const Options &options) {
  Channel out = open_channel(options.sink);
  const bool captured_err = options.err_sink == Sink::File;
  Channel err = captured_err ? Channel{} : open_channel(options.err_sink);
  spawn::Child child;
  // A cross build's program runs under the emulator, as ctest runs the tests.
  child.argv = command_for(path);
  child.argv.insert(child.argv.end(), options.args.begin(), options.args.end());
  if (!options.empty_environment) {
    child.env = spawn::environment_with("LD_LIBRARY_PATH", library_path);
  } else if (!library_path.empty()) {
    child.env = {"LD_LIBRARY_PATH=" + library_path};
  }
  // Each variable of options.env replaces the inherited one of its name:
  // the C library reads the first of two (LANGUAGE, set by a desktop
  // session or by mmdebstrap, would win over a test's own).
  for (const std::string &entry : options.env) {
    const std::string_view name(entry.data(), entry.find('=') + 1);
    std::erase_if(child.env, [&](const std::string &e) { return e.starts_with(name); });
    child.env.push_back(entry);
  }
  child.stdin_fd = options.stdin_closed ? -1 : spawn::kInherit;
  child.stdout_fd = out.child.get();
  child.stderr_fd = captured_err ? spawn::kCapture : err.child.get();
  child.ignored_signals = options.ignored_signals;
  child.file_size_limit = options.file_size_limit;
  spawn::Started started = spawn::start(child);
  out.child.reset();
  err.child.reset();

  Outcome o;
  // Standard error, when it is a pipe, is read alongside standard output.
  std::thread err_reader;
  if (!captured_err && err.parent.get() >= 0) {
    err_reader = std::thread([&] { o.err = read_while_running(options.err_sink, err.parent.get()); });
  }
  const bool read_back = options.sink == Sink::File;
  if (out.parent.get() >= 0 && !read_back) {
    o.out = read_while_running(options.sink, out.parent.get());
  }
  rusage usage{};
  o.status = spawn::wait_for(started.pid, &usage);
  o.cpu_us = spawn::cpu_microseconds(usage);
  if (err_reader.joinable()) {
    err_reader.join();
  }
  if (read_back) {
    o.out = spawn::read_from_start(out.parent.get());
  }
  if (captured_err) {
    o.err = spawn::read_from_start(started.err.get());
  }
  o.out = without_filler(std::move(o.out), out.filler);
  o.err = without_emulator_line(without_filler(std::move(o.err), err.filler));
  return o;
}

std::vector<std::string> command_for(std::string_view program) {
  std::vector<std::string> command(build::kEmulator.begin(), build::kEmulator.end());
  command.emplace_back(program);
  return command;
}

std::string output_of(const std::vector<std::string> &argv) {
  Channel out = make_pipe(false, false);
  spawn::Child child;
  child.argv = argv;
  child.env = spawn::environment();
  child.stdout_fd = out.child.get();
  child.search = true;
  const spawn::Started started = spawn::start(child);
  out.child.reset();
  std::string text = spawn::read_all(out.parent.get());
  spawn::wait_for(started.pid);
  return text;
}

::testing::AssertionResult ended_as(const Outcome &o, End end, std::string_view err) {
  const bool status_ok = end.by_signal ? WIFSIGNALED(o.status) && WTERMSIG(o.status) == end.value
                                       : WIFEXITED(o.status) && WEXITSTATUS(o.status) == end.value;
  if (status_ok && o.err == err) {
    return ::testing::AssertionSuccess();
  }
  auto failure = ::testing::AssertionFailure();
  if (!status_ok) {
    failure << "wanted "
            << (end.by_signal ? "signal " + std::string(::strsignal(end.value))
                              : "exit " + std::to_string(end.value))
            << ", got " << spawn::describe(o.status) << "\n";
  }
  if (o.err != err) {
    failure << "standard error was \"" << o.err << "\", wanted \"" << err << "\"";
  }
  return failure;
}

}  // namespace test
