#include "watchdog.h"

#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>

#include "finding.h"

namespace check {

namespace {

char line[8192];
std::size_t line_size = 0;
volatile std::sig_atomic_t worst_status = 0;
volatile pid_t helper = 0;

void on_alarm(int /*signal*/) {
  if (helper > 0) {
    ::kill(-helper, SIGKILL);
  }
  for (std::size_t at = 0; at < line_size;) {
    const ssize_t n = ::write(STDOUT_FILENO, line + at, line_size - at);
    if (n <= 0) {
      ::_exit(2);  // the verdict did not get out
    }
    at += static_cast<std::size_t>(n);
  }
  ::_exit(worst_status > 1 ? worst_status : 1);
}

}  // namespace

void arm_watchdog(const std::string &file, long long ms, int seconds, int worst) {
  std::string text = escaped(file);
  // A name too long for the line is cut, the rest of the line kept whole.
  constexpr std::size_t kMaxName = 4096;
  if (text.size() > kMaxName) {
    text.resize(kMaxName);
  }
  Findings findings;
  add(findings, Severity::error, "check-timed-out",
      "checking it took more than " + std::to_string(seconds) + (seconds == 1 ? " second" : " seconds") +
          " (--timeout), the checker's own reading of it included, and the run ended there: it is built to "
          "be "
          "slow to read, or very large; give --timeout more seconds if it is only large");
  text += ": error: " + findings.front().tag + ": " + escaped(findings.front().text) + "\n";
  line_size = std::min(text.size(), sizeof line);
  std::memcpy(line, text.data(), line_size);
  worst_status = worst;
  struct sigaction action {};
  action.sa_handler = on_alarm;
  static_cast<void>(::sigaction(SIGALRM, &action, nullptr));
  const itimerval timer{{0, 0}, {static_cast<time_t>(ms / 1000), static_cast<suseconds_t>(ms % 1000 * 1000)}};
  static_cast<void>(::setitimer(ITIMER_REAL, &timer, nullptr));
}

void disarm_watchdog() {
  const itimerval off{};
  static_cast<void>(::setitimer(ITIMER_REAL, &off, nullptr));
}

void watch_helper(pid_t pid) { helper = pid; }

}  // namespace check
