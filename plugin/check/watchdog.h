// The bound on one file's check, the checker's own reading of it included:
// whatever the file holds, its check ends within --timeout and a second.
// Past that the watchdog, a timer's signal, ends the run there: it writes
// what the report must end with (the file's check-timed-out finding, and
// in SARIF the whole log), ends the helper's process group if one runs,
// and exits with the worst status so far, at least 1. The files before it
// have had their findings, which leave file by file.
#pragma once

#include <sys/types.h>

#include <string>

namespace check {

// How long past the time limit the watchdog waits: the helper, given what
// is left of the limit, is ended half a second past it at the latest.
inline constexpr long long kWatchdogGraceMs = 1000;

// Starts the bound: ms from now, then text and the end. worst is the
// run's status so far.
void arm_watchdog(std::string text, long long ms, int worst);
void disarm_watchdog();

// The helper running now (its process group), or 0.
void watch_helper(pid_t pid);

}  // namespace check
