#include "watchdog.h"

#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <csignal>
#include <utility>

namespace check {

namespace {

// Made before the timer runs, and only read in the handler.
std::string text_at_end;
volatile std::sig_atomic_t worst_status = 0;
volatile pid_t helper = 0;

void on_alarm(int /*signal*/) {
  if (helper > 0) {
    ::kill(-helper, SIGKILL);
  }
  // What stdio holds is of the files before, already written out: the
  // loop flushes after each file.
  for (std::size_t at = 0; at < text_at_end.size();) {
    const ssize_t n = ::write(STDOUT_FILENO, text_at_end.data() + at, text_at_end.size() - at);
    if (n <= 0) {
      ::_exit(2);  // the verdict did not get out
    }
    at += static_cast<std::size_t>(n);
  }
  ::_exit(worst_status > 1 ? worst_status : 1);
}

}  // namespace

void arm_watchdog(std::string text, long long ms, int worst) {
  text_at_end = std::move(text);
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
