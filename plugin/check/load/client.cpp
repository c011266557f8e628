// Runs velk-plugin-load and reads its report. The helper's standard input
// and output are /dev/null, so that what a plugin prints stays out of the
// checker's lines; its standard error comes on a pipe, whose last lines
// the findings quote; its report on another. It runs in a process group of
// its own, killed whole when it ends or takes too long, so that what the
// plugin started there ends with it. The run is over when the helper's
// process ends, not when its pipes do: a process the plugin started may
// hold them open for as long as it lives.
#include "client.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
// glibc 2.36-8's header (Debian's arm64 cross libc) declares pidfd_open
// without C linkage; the later ones wrap it themselves, and nesting is
// harmless.
extern "C" {
#include <sys/pidfd.h>
}
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string_view>

#include "report.h"
#include "split.h"
#include "watchdog.h"

namespace check {

namespace {

constexpr std::size_t kKeptStderr = 4096;  // the tail of it that is kept
constexpr std::size_t kMaxReport = 1 << 20;
// Where a pid cannot be waited for through a descriptor, how often it is
// asked after.
constexpr int kTickMs = 10;
// The helper stops itself at the time limit; past this it is killed.
constexpr long long kGraceMs = 500;
constexpr std::size_t kSaidLines = 3;

struct Run {
  bool started = false;
  std::string error;  // why it did not start
  std::string report;
  std::string stderr_tail;
  bool timed_out = false;
  int status = 0;  // waitpid's
};

struct Pipe {
  int read = -1;
  int write = -1;
};

bool open_pipe(Pipe &pipe) {
  std::array<int, 2> fds{};
  if (::pipe2(fds.data(), O_CLOEXEC) != 0) {
    return false;
  }
  pipe = {fds[0], fds[1]};
  // The reads never block: what is there when the helper ends is all.
  static_cast<void>(::fcntl(pipe.read, F_SETFL, O_NONBLOCK));
  return true;
}

// Reads what the pipe holds now, or a bounded part of it when a process
// keeps writing; false at its end or on an error.
bool drain(int fd, std::string &into, std::size_t keep) {
  constexpr int kMaxReads = 64;
  std::array<char, 4096> buffer{};
  for (int reads = 0; reads < kMaxReads; ++reads) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return n < 0 && errno == EAGAIN;
    }
    into.append(buffer.data(), static_cast<std::size_t>(n));
    if (into.size() > keep) {
      into.erase(0, into.size() - keep);
    }
  }
  return true;
}

// Whether the process has ended, leaving it unreaped: while it is a
// zombie its process group's number stays its own.
bool ended(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

// The checker's children now, from /proc: as a subreaper it inherits what
// the plugin started and left, whatever process group or session it took.
std::vector<pid_t> children() {
  std::vector<pid_t> pids;
  std::ifstream list("/proc/self/task/" + std::to_string(::getpid()) + "/children");
  pid_t pid = 0;
  while (list >> pid) {
    pids.push_back(pid);
  }
  return pids;
}

// Ends every process left behind and reaps it, until none is left: each
// one's children come to the checker as it ends. Where the helper had a
// PID namespace of its own, there is none; where there is no /proc, only
// those that ended already are reaped.
void end_strays() {
  constexpr int kRounds = 1000;
  for (int round = 0; round < kRounds; ++round) {
    const std::vector<pid_t> left = children();
    for (const pid_t pid : left) {
      ::kill(pid, SIGKILL);
    }
    int status = 0;
    bool reaped = false;
    while (::waitpid(-1, &status, left.empty() ? WNOHANG : 0) > 0) {
      reaped = true;
      if (!left.empty()) {
        break;
      }
    }
    if (left.empty() && !reaped) {
      return;
    }
  }
}

pid_t spawn(const std::string &helper, const std::vector<std::string> &args, const Pipe &report_pipe,
            const Pipe &errors, std::string &error) {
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
  ::posix_spawn_file_actions_adddup2(&actions, errors.write, 2);
  ::posix_spawn_file_actions_adddup2(&actions, report_pipe.write, report::kHandedDescriptor);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  ::posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, helper.c_str(), &actions, &attributes, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attributes);
  if (spawned != 0) {
    error = helper + ": " + std::strerror(spawned);
    return -1;
  }
  return pid;
}

Run run_helper(const LoadOptions &options, std::vector<std::string> args) {
  Run run;
  Pipe report;
  Pipe errors;
  if (!open_pipe(report) || !open_pipe(errors)) {
    run.error = std::strerror(errno);
    for (const int fd : {report.read, report.write, errors.read, errors.write}) {
      if (fd >= 0) {
        ::close(fd);
      }
    }
    return run;
  }
  // Never less than a tenth of a second: a hang is told as one still.
  constexpr long long kLeastMs = 100;
  const long long budget =
      std::max(kLeastMs, options.budget_ms > 0 ? options.budget_ms : options.timeout_seconds * 1000LL);
  args.insert(args.begin(), std::to_string(budget));
  const pid_t pid = spawn(options.helper, args, report, errors, run.error);
  ::close(report.write);
  ::close(errors.write);
  if (pid < 0) {
    ::close(report.read);
    ::close(errors.read);
    return run;
  }
  run.started = true;
  watch_helper(pid);
  const int pid_fd = ::pidfd_open(pid, 0);  // -1 where the kernel has none: poll skips it

  const long long deadline = now_ms() + budget + kGraceMs;
  std::array<pollfd, 3> watched{{{report.read, POLLIN, 0}, {errors.read, POLLIN, 0}, {pid_fd, POLLIN, 0}}};
  while (!ended(pid)) {
    const long long left = deadline - now_ms();
    if (left <= 0) {
      run.timed_out = true;
      break;
    }
    const int wait = static_cast<int>(pid_fd >= 0 ? left : std::min<long long>(left, kTickMs));
    if (::poll(watched.data(), watched.size(), wait) < 0 && errno != EINTR) {
      break;
    }
    // At its end a pipe is no longer watched; the process may live on.
    if (watched[0].fd >= 0 && !drain(watched[0].fd, run.report, kMaxReport)) {
      watched[0].fd = -1;
    }
    if (watched[1].fd >= 0 && !drain(watched[1].fd, run.stderr_tail, kKeptStderr)) {
      watched[1].fd = -1;
    }
  }
  // Whatever the plugin left running in the group ends with the helper.
  ::kill(-pid, SIGKILL);
  while (::waitpid(pid, &run.status, 0) < 0 && errno == EINTR) {
  }
  watch_helper(0);
  end_strays();
  static_cast<void>(drain(report.read, run.report, kMaxReport));
  static_cast<void>(drain(errors.read, run.stderr_tail, kKeptStderr));
  ::close(report.read);
  ::close(errors.read);
  if (pid_fd >= 0) {
    ::close(pid_fd);
  }
  return run;
}

// A field of the report back to its bytes.
std::string unescape(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 1 < field.size()) {
      out += report::unescape_of(field[++i]);
    } else {
      out += field[i];
    }
  }
  return out;
}

std::string_view trimmed(std::string_view line) {
  constexpr std::string_view kSpace = " \t\r\f\v";
  const std::size_t first = line.find_first_not_of(kSpace);
  if (first == std::string_view::npos) {
    return {};
  }
  return line.substr(first, line.find_last_not_of(kSpace) - first + 1);
}

// A sanitizer's "==PID==" before its words, which differ each run.
std::string_view without_pid(std::string_view line) {
  if (line.size() < 5 || line.substr(0, 2) != "==") {
    return line;
  }
  const std::size_t end = line.find("==", 2);
  const bool digits = end != std::string_view::npos && end > 2 &&
                      line.substr(2, end - 2).find_first_not_of("0123456789") == std::string_view::npos;
  return digits ? line.substr(end + 2) : line;
}

// The last lines with something on them, trimmed, joined by " / ".
std::string last_lines(std::string_view text) {
  std::vector<std::string_view> kept;
  for (const std::string_view line : split(text, '\n')) {
    const std::string_view clean = trimmed(without_pid(trimmed(line)));
    if (!clean.empty()) {
      kept.push_back(clean);
    }
  }
  std::string out;
  for (std::size_t i = kept.size() > kSaidLines ? kept.size() - kSaidLines : 0; i < kept.size(); ++i) {
    out.append(out.empty() ? "" : " / ").append(kept[i]);
  }
  return out;
}

std::string describe_end(int status) {
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    const char *name = ::sigabbrev_np(signal);
    return std::string("by signal SIG") + (name != nullptr ? name : "?") + " (" + ::strsignal(signal) + ")";
  }
  return "with status " + std::to_string(WEXITSTATUS(status));
}

// A report that is not what the helper writes is no report: missing, cut
// short or garbled, it is told as such, never taken for a pass.
LoadResult bad_report(std::string what) {
  LoadResult result;
  result.status = LoadStatus::bad_report;
  result.why = std::move(what);
  return result;
}

// One entry point's line: "found NAME TYPE FILE", "missing NAME", "null
// NAME" or "outside NAME", NAME the one expected there.
bool read_entry(const std::vector<std::string_view> &f, const char *name, Resolved &entry) {
  if (f.size() < 2 || f[1] != name) {
    return false;
  }
  entry.name = name;
  if (f[0] == report::kFound && f.size() == 4 && !f[2].empty() &&
      f[2].find_first_not_of("0123456789") == std::string_view::npos && f[2].size() < 4) {
    entry.found = true;
    entry.type = static_cast<unsigned>(std::strtoul(std::string(f[2]).c_str(), nullptr, 10));
    entry.file = unescape(f[3]);
    return !entry.file.empty();
  }
  if (f.size() != 2) {
    return false;
  }
  entry.null_address = f[0] == report::kNull;
  entry.outside = f[0] == report::kOutside;
  return entry.null_address || entry.outside || f[0] == report::kMissing;
}

LoadResult interpret(const Run &run, bool resolving) {
  LoadResult result;
  if (!run.started) {
    result.status = LoadStatus::no_helper;
    result.why = run.error;
    return result;
  }
  result.said = last_lines(run.stderr_tail);
  if (run.timed_out) {
    result.status = LoadStatus::timed_out;
    return result;
  }
  const bool clean_exit = WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0;
  std::vector<std::vector<std::string_view>> lines;
  std::string_view rest = run.report;
  while (!rest.empty()) {
    const std::size_t end = rest.find(report::kEnd);
    if (end == std::string_view::npos) {
      if (clean_exit) {
        return bad_report("is cut short (a line without its end)");
      }
      break;  // the process ended in the middle of it
    }
    lines.push_back(split(rest.substr(0, end), report::kSeparator));
    rest.remove_prefix(end + 1);
  }
  // hung FILE: the helper's alarm, whatever came before.
  if (lines.size() == 1 && lines[0][0] == report::kHung && lines[0].size() == 2) {
    result.status = LoadStatus::timed_out;
    result.file = unescape(lines[0][1]);
    return result;
  }
  if (!clean_exit) {
    result.status = LoadStatus::crashed;
    result.why = describe_end(run.status);
    return result;
  }
  if (lines.empty()) {
    return bad_report("is missing, though the helper ended with status 0");
  }
  const std::vector<std::string_view> &first = lines[0];
  if (first[0] == report::kOpenFailed && first.size() == 2 && lines.size() == 1) {
    result.status = LoadStatus::open_failed;
    result.why = unescape(first[1]);
    return result;
  }
  const std::size_t want = resolving ? 1 + std::size(report::kEntryPoints) : 1;
  if (first[0] != report::kOpened || first.size() != (resolving ? 1U : 2U) || lines.size() != want) {
    return bad_report("is garbled (not the lines the helper writes)");
  }
  if (!resolving) {
    result.file = unescape(first[1]);
  }
  for (std::size_t i = 1; i < want; ++i) {
    Resolved entry;
    if (!read_entry(lines[i], report::kEntryPoints[i - 1], entry)) {
      return bad_report("is garbled (not the lines the helper writes)");
    }
    result.entries.push_back(std::move(entry));
  }
  result.status = LoadStatus::opened;
  return result;
}

}  // namespace

long long now_ms() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

LoadResult load_plugin(const LoadOptions &options, const std::string &path) {
  return interpret(run_helper(options, {path}), true);
}

LoadResult which_plugin(const LoadOptions &options) { return interpret(run_helper(options, {}), false); }

}  // namespace check
