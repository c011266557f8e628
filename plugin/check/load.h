// The plugin opened as velk-cli opens it, by velk-plugin-load in a process
// of its own: the checker never runs a plugin's code itself.
#pragma once

#include <string>
#include <vector>

namespace check {

enum class LoadStatus {
  opened,       // entries hold what dlsym found
  open_failed,  // text holds the loader's words
  crashed,      // text says how the process ended
  timed_out,
  no_helper,  // text says why velk-plugin-load did not run
};

struct Resolved {
  std::string name;
  bool found = false;
  bool null_address = false;
  unsigned type = 0;  // STT_* of the symbol the address belongs to
  std::string file;   // the file that defines it
};

struct LoadResult {
  LoadStatus status = LoadStatus::no_helper;
  std::string text;
  std::vector<Resolved> entries;
};

// Opens path (absolute) with RTLD_NOW | RTLD_LOCAL and resolves the four.
LoadResult load_plugin(const std::string &path);

// Opens the bare name libvelk.so as velk-cli does: opened with text the
// file the loader took, or open_failed with its words.
LoadResult which_plugin();

// How long the plugin may take to open before it counts as hanging.
constexpr int kLoadTimeoutSeconds = 10;

}  // namespace check
