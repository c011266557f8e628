#include "output.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace output {
namespace {

constexpr std::string_view kWriteFailed = "无法写入标准输出: ";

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

void report_write_failure(int error) {
  iovec line[] = {piece(kWriteFailed), piece(std::strerror(error)), piece("\n")};
  static_cast<void>(write_whole(STDERR_FILENO, line));
}

// Fills fd with /dev/null when it is closed.
bool reserve(int fd) {
  if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
    return true;
  }
  // The lowest free descriptor is fd itself, the ones below being open.
  return ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) == fd;
}

}  // namespace

bool reserve_standard_descriptors() {
  return reserve(STDIN_FILENO) && reserve(STDOUT_FILENO) && reserve(STDERR_FILENO);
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
  if (write_whole(STDOUT_FILENO, parts)) {
    return true;
  }
  report_write_failure(errno);
  return false;
}

bool flush_library_output() {
  // Every output stream: standard output's is the one that shares the
  // lines' descriptor, but a stream the library opened on it itself would
  // too. A stream that fails to flush is reported as standard output, the
  // only one cli knows of.
  if (std::fflush(nullptr) == 0) {
    return true;
  }
  report_write_failure(errno);
  return false;
}

}  // namespace output
