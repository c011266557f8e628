// The plugin opened as velk-cli opens it, by velk-plugin-load in a process
// of its own: the checker never runs a plugin's code itself.
#pragma once

#include <string>
#include <vector>

#include "defaults.h"

namespace check {

enum class LoadStatus {
  opened,       // entries hold what dlsym found; file the bare name's file
  open_failed,  // why holds the loader's words
  crashed,      // why says how the process ended
  timed_out,    // file names the libvelk.so whose open hung, where known
  no_helper,    // why says why velk-plugin-load did not run
  not_loaded,   // --no-load or another machine's: the file's code was not to run
  bad_report,   // why says what is wrong with the helper's report
};

struct Resolved {
  std::string name;
  bool found = false;
  bool null_address = false;
  bool outside = false;  // an address in no file the loader opened
  unsigned type = 0;     // STT_* of the symbol the address belongs to
  std::string file;      // the file that defines it
};

struct LoadResult {
  LoadStatus status = LoadStatus::no_helper;
  std::string file;  // the libvelk.so the loader took, where it tells
  std::string why;   // why the load failed, in words
  std::string said;  // the last lines the helper wrote to standard error
  std::vector<Resolved> entries;
};

struct LoadOptions {
  std::string helper;  // velk-plugin-load's path
  int timeout_seconds = kDefaultTimeoutSeconds;
  // What is left of the time limit for this open, in ms: the whole
  // timeout where 0.
  long long budget_ms = 0;
};

// The monotonic clock, in ms: what the time limits are counted on.
long long now_ms();

// Opens path (absolute) with RTLD_NOW | RTLD_LOCAL and resolves the four.
LoadResult load_plugin(const LoadOptions &options, const std::string &path);

// Opens the bare name libvelk.so as velk-cli does: opened with text the
// file the loader took, or open_failed with its words.
LoadResult which_plugin(const LoadOptions &options);

}  // namespace check
