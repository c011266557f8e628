// The plugin opened as velk-cli opens it, by velk-plugin-load in a process
// of its own: the checker never runs a plugin's code itself.
#pragma once

#include <string>
#include <vector>

#include "defaults.h"

namespace check {

enum class LoadStatus {
  opened,       // entries hold what dlsym found
  open_failed,  // text holds the loader's words
  crashed,      // text says how the process ended
  timed_out,    // text names the libvelk.so whose open hung, where known
  no_helper,    // text says why velk-plugin-load did not run
  not_loaded,   // --no-load: the file's code was not to run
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
  std::string text;
  std::string said;  // the last lines the helper wrote to standard error
  std::vector<Resolved> entries;
};

struct LoadOptions {
  std::string helper;  // velk-plugin-load's path
  int timeout_seconds = kDefaultTimeoutSeconds;
};

// Opens path (absolute) with RTLD_NOW | RTLD_LOCAL and resolves the four.
LoadResult load_plugin(const LoadOptions &options, const std::string &path);

// Opens the bare name libvelk.so as velk-cli does: opened with text the
// file the loader took, or open_failed with its words.
LoadResult which_plugin(const LoadOptions &options);

}  // namespace check
