// The bound on one file's check, the checker's own reading of it included:
// whatever the file holds, its check ends within --timeout and a second.
// Past that the watchdog, a timer's signal, ends the run there: it writes
// the file's line (check-timed-out), ends the helper's process group if
// one runs, and exits with the worst status so far, at least 1. The files
// before it have had their lines, which leave file by file.
#pragma once

#include <sys/types.h>

#include <string>

namespace check {

// Starts the bound for file: ms from now, then the line and the end.
// worst is the run's status so far.
void arm_watchdog(const std::string &file, long long ms, int seconds, int worst);
void disarm_watchdog();

// The helper running now (its process group), or 0.
void watch_helper(pid_t pid);

}  // namespace check
