// cli's lines go to a private copy of the standard output it was started
// with; the library keeps the C library's own stdout on descriptor 1, as
// any program has it. Before each line of cli's, the library's stdout is
// flushed, so that its text comes first, and text that the C library
// could not write there for it is a failed write, as a line of cli's is.
#include "output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace output {
namespace {

constexpr std::string_view kWriteFailed = "无法写入标准输出: ";
constexpr std::string_view kCannotReserve = "无法打开 /dev/null: ";

// Where cli's lines go: descriptor 1 until prepare takes its copy.
int standard_output = STDOUT_FILENO;

// Waits until fd, non-blocking and full, takes bytes again.
bool wait_writable(int fd) {
  pollfd p{fd, POLLOUT, 0};
  while (::poll(&p, 1, -1) < 0) {
    if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

// Drops the first n bytes of parts, and the parts they empty.
std::span<iovec> drop_front(std::span<iovec> parts, std::size_t n) {
  while (!parts.empty() && n >= parts.front().iov_len) {
    n -= parts.front().iov_len;
    parts = parts.subspan(1);
  }
  if (n > 0) {
    parts.front().iov_base = static_cast<char *>(parts.front().iov_base) + n;
    parts.front().iov_len -= n;
  }
  return parts;
}

// Hands every byte of parts to fd, in order: a short write goes on with the
// rest, an interrupted one is retried, and one that would block waits for
// room. In the ordinary case this is one writev. On a failure, errno says
// why.
bool write_whole(int fd, std::span<iovec> parts) {
  static_assert(EAGAIN == EWOULDBLOCK);
  // Empty parts go first, so that a write of nothing is never taken for a
  // full device below.
  parts = drop_front(parts, 0);
  while (!parts.empty()) {
    const ssize_t n = ::writev(fd, parts.data(), static_cast<int>(parts.size()));
    if (n < 0) {
      if (errno == EINTR || (errno == EAGAIN && wait_writable(fd))) {
        continue;
      }
      return false;
    }
    // Nothing taken from a non-empty write: a full device, as the usual
    // tools take it, rather than a loop that spins on it.
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    parts = drop_front(parts, static_cast<std::size_t>(n));
  }
  return true;
}

// The C library's text for error, untranslated, as the loader's text is: a
// library may have set a locale for the process.
const char *reason(int error) {
  const char *const text = ::strerrordesc_np(error);
  return text != nullptr ? text : "Unknown error";
}

void report_write_failure(int error) {
  iovec line[] = {piece(kWriteFailed), piece(reason(error)), piece("\n")};
  static_cast<void>(write_whole(STDERR_FILENO, line));
}

// Whether fd is the file that cli's lines go to: a library that points its
// stdout or descriptor 1 at a file of its own writes there at its own risk.
bool is_standard_output(int fd) {
  struct stat mine {};
  struct stat theirs {};
  return ::fstat(standard_output, &mine) == 0 && ::fstat(fd, &theirs) == 0 && mine.st_dev == theirs.st_dev &&
         mine.st_ino == theirs.st_ino;
}

// Brings out what the library has printed through the C library's stdout.
// False, with errno, when some of its text did not reach cli's standard
// output: the flush failed, or an earlier write of the C library's for it
// did, which the stream's error flag keeps (its errno is gone by then, so
// EIO stands for it). A stdout that the library closed, or pointed at
// another file, is its own business.
bool flush_library_text() {
  FILE *const stream = stdout;
  const int fd = ::fileno(stream);
  if (fd < 0) {
    return true;
  }
  errno = 0;
  const bool flushed = std::fflush(stream) == 0;
  const int error = errno;
  if ((flushed && std::ferror(stream) == 0) || !is_standard_output(fd)) {
    return true;
  }
  errno = flushed || error == 0 ? EIO : error;
  return false;
}

// Whether fd is closed. Asked for no event, poll marks only a closed
// descriptor, with POLLNVAL.
bool is_closed(int fd) {
  pollfd p{fd, 0, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & POLLNVAL) != 0;
}

// Fills fd with /dev/null when it is closed. False, with errno, if it
// cannot be opened.
bool reserve(int fd) {
  if (!is_closed(fd)) {
    return true;
  }
  // Each open's flags are a constant, which fortification checks when
  // compiling rather than at every run. The lowest free descriptor is fd
  // itself, the ones below being open.
  const int opened = fd == STDIN_FILENO ? ::open("/dev/null", O_WRONLY) : ::open("/dev/null", O_RDONLY);
  return opened == fd;
}

// A descriptor that stays closed could become a file of the library's, so
// cli does not go on. A closed standard output is then the usual write
// failure, on standard error; otherwise standard output says what failed.
bool reserve_standard_descriptors() {
  if (reserve(STDIN_FILENO) && reserve(STDOUT_FILENO) && reserve(STDERR_FILENO)) {
    return true;
  }
  const int error = errno;
  if (is_closed(STDOUT_FILENO)) {
    report_write_failure(EBADF);
  } else {
    iovec line[] = {piece(kCannotReserve), piece(reason(error)), piece("\n")};
    static_cast<void>(put(line));
  }
  return false;
}

// cli's own copy of standard output, closed in any program the library
// starts.
bool keep_standard_output() {
  const int copy = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (copy < 0) {
    report_write_failure(errno);
    return false;
  }
  standard_output = copy;
  return true;
}

// On a full non-blocking pipe the C library gives up and drops the text it
// held. So a non-blocking pipe on descriptor 1 is opened anew, through
// /proc, as a blocking one in the same place; cli's copy keeps the
// original and waits for room itself. Opening a pipe for writing alone
// waits for a reader unless it is non-blocking, hence the two steps.
// Where this cannot be done (no /proc, no reader), descriptor 1 stays as it
// was, and text the C library drops there is reported as a failed write.
void make_library_stdout_blocking() {
  const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
  struct stat file {};
  if (flags < 0 || (flags & O_NONBLOCK) == 0 || ::fstat(STDOUT_FILENO, &file) != 0 ||
      !S_ISFIFO(file.st_mode)) {
    return;
  }
  const int again = ::open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (again < 0) {
    return;
  }
  // dup2 leaves descriptor 1 without close-on-exec, as it was.
  if (::fcntl(again, F_SETFL, flags & ~O_NONBLOCK) == 0) {
    static_cast<void>(::dup2(again, STDOUT_FILENO));
  }
  static_cast<void>(::close(again));
}

}  // namespace

bool prepare() {
  // Past the file size limit, a write fails with EFBIG, reported as any
  // failed write is; the bytes up to the limit stay written.
  static_cast<void>(std::signal(SIGXFSZ, SIG_IGN));
  if (!reserve_standard_descriptors() || !keep_standard_output()) {
    return false;
  }
  make_library_stdout_blocking();
  return true;
}

bool put(std::span<iovec> parts) {
  // The library's text first: it was printed before this line.
  if (flush_library_text() && write_whole(standard_output, parts)) {
    return true;
  }
  report_write_failure(errno);
  return false;
}

}  // namespace output
