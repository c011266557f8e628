// Runs velk-plugin-load and reads its report. The helper's descriptors 0,
// 1 and 2 are /dev/null, so that what a plugin prints stays out of the
// checker's lines; its report comes on descriptor 3. It runs in a process
// group of its own, which is killed whole when it takes too long.
#include "load.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "check_paths.h"

namespace check {

namespace {

// The helper beside the checker, as installed and as built: the same
// relative path leads from the one's folder to the other's.
std::string helper_path() {
  std::array<char, 4096> self{};
  const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
  if (n <= 0) {
    return kHelperInstalled;  // no /proc: the installed one
  }
  std::string path(self.data(), static_cast<std::size_t>(n));
  path.erase(path.rfind('/') + 1);
  return path + kHelperFromChecker;
}

long long now_ms() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

struct Run {
  bool started = false;
  std::string error;  // why it did not start
  std::string report;
  bool timed_out = false;
  int status = 0;  // waitpid's
};

Run run_helper(const std::vector<std::string> &args) {
  Run run;
  std::array<int, 2> pipe_fds{};
  if (::pipe2(pipe_fds.data(), O_CLOEXEC) != 0) {
    run.error = std::strerror(errno);
    return run;
  }
  const std::string helper = helper_path();
  // posix_spawn's argv is char *const[]; it writes to none of them.
  std::vector<char *> argv(args.size() + 2, nullptr);
  argv[0] = const_cast<char *>(helper.c_str());
  std::transform(args.begin(), args.end(), argv.begin() + 1,
                 [](const std::string &arg) { return const_cast<char *>(arg.c_str()); });

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawnattr_init(&attributes);
  ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 3);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  ::posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, helper.c_str(), &actions, &attributes, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attributes);
  ::close(pipe_fds[1]);
  if (spawned != 0) {
    ::close(pipe_fds[0]);
    run.error = helper + ": " + std::strerror(spawned);
    return run;
  }
  run.started = true;

  // Until the report ends or the time is up. A process the plugin started
  // could hold the pipe open past the helper's end; the deadline ends that.
  const long long deadline = now_ms() + kLoadTimeoutSeconds * 1000LL;
  std::array<char, 4096> buffer{};
  while (true) {
    const long long left = deadline - now_ms();
    if (left <= 0) {
      run.timed_out = true;
      break;
    }
    pollfd poll_fd{pipe_fds[0], POLLIN, 0};
    const int ready = ::poll(&poll_fd, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    if (ready <= 0) {
      run.timed_out = ready == 0;
      break;
    }
    const ssize_t n = ::read(pipe_fds[0], buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    run.report.append(buffer.data(), static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  if (run.timed_out) {
    ::kill(-pid, SIGKILL);
  }
  while (::waitpid(pid, &run.status, 0) < 0 && errno == EINTR) {
  }
  return run;
}

std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  while (true) {
    const std::size_t tab = line.find('\t');
    out.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) {
      return out;
    }
    line.remove_prefix(tab + 1);
  }
}

std::string describe_end(int status) {
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    const char *name = ::sigabbrev_np(signal);
    return std::string("by signal SIG") + (name != nullptr ? name : "?") + " (" + ::strsignal(signal) + ")";
  }
  return "with status " + std::to_string(WEXITSTATUS(status));
}

LoadResult interpret(const Run &run) {
  LoadResult result;
  if (!run.started) {
    result.status = LoadStatus::no_helper;
    result.text = run.error;
    return result;
  }
  if (run.timed_out) {
    result.status = LoadStatus::timed_out;
    return result;
  }
  const bool clean_exit = WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0;
  std::string_view report = run.report;
  bool opened = false;
  while (!report.empty()) {
    const std::size_t end = report.find('\n');
    if (end == std::string_view::npos) {
      break;  // a line cut short: the process ended in the middle
    }
    const std::vector<std::string_view> f = fields(report.substr(0, end));
    report.remove_prefix(end + 1);
    if (f[0] == "opened") {
      opened = true;
      result.text = f.size() > 1 ? std::string(f[1]) : "";
    } else if (f[0] == "open-failed" && f.size() > 1) {
      result.status = LoadStatus::open_failed;
      result.text = std::string(f[1]);
      return result;
    } else if (f.size() >= 2) {
      Resolved entry;
      entry.name = std::string(f[1]);
      entry.found = f[0] == "found" && f.size() == 4;
      entry.null_address = f[0] == "null";
      if (entry.found) {
        entry.type = static_cast<unsigned>(std::stoul(std::string(f[2])));
        entry.file = std::string(f[3]);
      }
      result.entries.push_back(std::move(entry));
    }
  }
  if (!clean_exit || !opened) {
    result.status = LoadStatus::crashed;
    result.text = describe_end(run.status);
    result.entries.clear();
    return result;
  }
  result.status = LoadStatus::opened;
  return result;
}

}  // namespace

LoadResult load_plugin(const std::string &path) { return interpret(run_helper({path})); }

LoadResult which_plugin() { return interpret(run_helper({})); }

}  // namespace check
