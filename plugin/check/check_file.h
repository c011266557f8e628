// One file, all the checks, its findings.
#pragma once

#include <string>

#include "defaults.h"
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
  std::string debug_dir = kDefaultDebugDir;
  // The machine a file is judged for: velk-cli's own, or --machine's,
  // whose plugins this machine cannot load.
  const Machine *machine = &own_machine();
  bool machine_given = false;
};

// which, when not null, is the loader's answer for the bare name: a file
// it is not gets an error. A file that cannot be read is a finding too.
// The whole check, the helper's load included, keeps to
// options.load.timeout_seconds.
Findings check_file(const std::string &file, const CheckOptions &options, const LoadResult *which);

// Why velk-cli's search opens no file (which is not opened).
Findings which_findings(const LoadResult &which, const CheckOptions &options);

}  // namespace check
