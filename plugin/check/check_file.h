// One file, all the checks, its lines printed.
#pragma once

#include <string>

#include "dwarf_file.h"
#include "finding.h"
#include "load/client.h"
#include "machine.h"

namespace check {

// Exit statuses, as velk-plugin-check(1) gives them.
constexpr int kPassed = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

struct CheckOptions {
  LoadOptions load;
  bool no_load = false;  // the file's code is not to run
  std::string debug_dir = kDebugDir;
  // The machine a file is judged for: velk-cli's own, or --machine's,
  // whose plugins this machine cannot load.
  const Machine *machine = &own_machine();
  bool machine_given = false;
  Verdict verdict;
};

// which, when not null, is the loader's answer for the bare name: a file
// it is not gets an error. worst is the run's status so far. The file's
// lines are out (flushed) when it returns.
int check_file(const std::string &file, const CheckOptions &options, const LoadResult *which, int worst);

// Prints the file velk-cli would open now, or why it would open none.
int print_which(const LoadResult &which, const CheckOptions &options);

}  // namespace check
