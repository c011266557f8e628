/*
 * Decides whether a path may be read, by its type and by its identity with standard input, and
 * words the reason when not. open_regular hands the caller a descriptor to close; is_regular only
 * looks, and leaves nothing open.
 */
#include "regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace check {

namespace {

// What a file is, in the words of a finding.
std::string kind(const struct stat &st) {
  if (S_ISDIR(st.st_mode)) {
    return std::strerror(EISDIR);
  }
  if (S_ISFIFO(st.st_mode)) {
    return "a FIFO, not a regular file";
  }
  if (S_ISSOCK(st.st_mode)) {
    return "a socket, not a regular file";
  }
  // What is left is a character or block device: open and stat follow symbolic links, so a link
  // itself does not get here.
  return "a device, not a regular file";
}

// Device and inode together name a file, so this holds whatever path led to it. With standard
// input closed, fstat fails and no file matches.
bool is_standard_input(const struct stat &st) {
  struct stat in {};
  return ::fstat(STDIN_FILENO, &in) == 0 && in.st_dev == st.st_dev && in.st_ino == st.st_ino;
}

}  // namespace

int open_regular(const std::string &path, std::string &why) {
  // Not blocking on a FIFO or a device: the type is known before anything
  // is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return -1;
  }
  struct stat st {};
  // Asks the open descriptor, not the path, so the type judged is that of the very file the caller
  // will read.
  if (::fstat(fd, &st) != 0) {
    why = std::strerror(errno);
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    why = kind(st);
    ::close(fd);
    return -1;
  }
  if (is_standard_input(st)) {
    why = "the checker's own standard input";
    ::close(fd);
    return -1;
  }
  return fd;
}

bool is_regular(const std::string &path, std::string &why) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    why = errno == ENOENT ? "not found" : std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    why = kind(st);
    return false;
  }
  if (is_standard_input(st)) {
    why = "the checker's own standard input";
    return false;
  }
  return true;
}

}  // namespace check
