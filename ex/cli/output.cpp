// One writer for everything that reaches standard output: cli's lines and
// the library's stdio text alike. The C library's own stdout gives up on a
// full non-blocking descriptor and on a write that a signal cuts short, and
// the text it held is lost; so stdout is replaced, before the library is
// opened, by a stream whose bytes leave through write_whole.
#include "output.h"

#include <fcntl.h>
#include <poll.h>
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

// The stream that stands for stdout; null once the library has closed it.
FILE *library_stdout = nullptr;
// The first write to standard output that failed. Nothing is written there
// after it, so that no byte comes out behind a gap.
int write_error = 0;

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

// The stream's write function: all of the text, or after a failure none.
// Returning less than size marks the stream failed, as the C library wants.
ssize_t write_library_text(void * /*cookie*/, const char *text, std::size_t size) {
  iovec part[] = {piece({text, size})};
  if (write_error == 0 && !write_whole(STDOUT_FILENO, part)) {
    write_error = errno;
  }
  return write_error == 0 ? static_cast<ssize_t>(size) : 0;
}

// A library that closes stdout closes only this stream: standard output
// stays cli's.
int forget_library_stdout(void * /*cookie*/) {
  library_stdout = nullptr;
  return 0;
}

bool replace_stdout() {
  cookie_io_functions_t io{};
  io.write = write_library_text;
  io.close = forget_library_stdout;
  library_stdout = ::fopencookie(nullptr, "w", io);
  if (library_stdout == nullptr) {
    report_write_failure(errno);
    return false;
  }
  // The C library documents stdout as a variable a program may assign.
  stdout = library_stdout;
  return true;
}

}  // namespace

bool prepare() {
  // Past the file size limit, a write fails with EFBIG, reported as any
  // failed write is; the bytes up to the limit stay written.
  static_cast<void>(std::signal(SIGXFSZ, SIG_IGN));
  return reserve_standard_descriptors() && replace_stdout();
}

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

bool put(std::span<iovec> parts) {
  // The library's text first: it was printed before this line. Only a
  // failed write counts; the flush's own result would also tell of a
  // library's misuse of the stream, which is not cli's to report.
  if (library_stdout != nullptr) {
    static_cast<void>(std::fflush(library_stdout));
  }
  if (write_error == 0 && !write_whole(STDOUT_FILENO, parts)) {
    write_error = errno;
  }
  if (write_error == 0) {
    return true;
  }
  report_write_failure(write_error);
  return false;
}

}  // namespace output
