/*
 * Spawns the program with its standard error going to an anonymous in-memory file, waits for it to
 * end, then reads the file back. Unlike a pipe, the file needs no reader while the child runs, so
 * a long report cannot stall it.
 */
#include "run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>

namespace bench {
namespace {

// The result borrows the strings' buffers, so they must outlive it unchanged; the null ends the
// array as exec expects.
std::vector<char *> pointers(std::vector<std::string> &strings) {
  std::vector<char *> p;
  p.reserve(strings.size() + 1);
  std::transform(strings.begin(), strings.end(), std::back_inserter(p),
                 [](std::string &s) { return s.data(); });
  p.push_back(nullptr);
  return p;
}

// The child's writes moved the offset that both descriptors share, hence the rewind. A read error
// ends the text like end of file.
std::string read_from_start(int fd) {
  std::string all;
  char chunk[4096];
  ::lseek(fd, 0, SEEK_SET);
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

}  // namespace

std::optional<std::string> stderr_of(const std::vector<std::string> &argv,
                                     const std::vector<std::string> &env) {
  const int err = ::memfd_create("stderr", MFD_CLOEXEC);
  if (err < 0) {
    return std::nullopt;
  }
  std::vector<std::string> argv_strings = argv;
  std::vector<std::string> env_strings = env;
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
  pid_t pid = -1;
  const int failed = ::posix_spawnp(&pid, argv_strings.front().c_str(), &actions, nullptr,
                                    pointers(argv_strings).data(), pointers(env_strings).data());
  ::posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  while (failed == 0 && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  std::optional<std::string> text;
  // A nonzero exit status still yields the text; death by a signal yields nothing.
  if (failed == 0 && WIFEXITED(status)) {
    text = read_from_start(err);
  }
  ::close(err);
  return text;
}

}  // namespace bench
