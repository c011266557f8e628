// velk-plugin-check: the verdict on a built libvelk.so, before velk-cli
// meets it. For each file, one line per finding; exit status 0 when no file
// has an error, 1 when one has, 2 on a usage error. See
// velk-plugin-check(1).
#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "check_file.h"
#include "check_paths.h"
#include "load.h"

namespace {

constexpr const char *kUsageText =
    "Usage: velk-plugin-check [--which] FILE...\n"
    "       velk-plugin-check --which\n"
    "Checks each FILE as velk-cli's libvelk.so and prints one line per finding:\n"
    "  FILE: error|warning|note: TAG: what is wrong and the fix\n"
    "\n"
    "  --which    print the file velk-cli would open now; with FILE, an error\n"
    "             for each FILE that is not that one\n"
    "  --help     print this and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "Exit status: 0 when no FILE has an error, 1 when one has, 2 on a usage error.\n"
    "The tags and their fixes: velk-plugin-check(1).\n";

struct Options {
  bool help = false;
  bool version = false;
  bool which = false;
  bool bad = false;
  std::vector<std::string> files;
};

Options parse(int argc, char **argv) {
  Options options;
  const option longs[] = {{"help", no_argument, nullptr, 'h'},
                          {"version", no_argument, nullptr, 'V'},
                          {"which", no_argument, nullptr, 'w'},
                          {nullptr, 0, nullptr, 0}};
  int c = 0;
  while ((c = ::getopt_long(argc, argv, "", longs, nullptr)) != -1) {
    options.help = options.help || c == 'h';
    options.version = options.version || c == 'V';
    options.which = options.which || c == 'w';
    options.bad = options.bad || c == '?';
  }
  options.files.assign(argv + optind, argv + argc);
  options.bad = options.bad || (options.files.empty() && !options.which && !options.help && !options.version);
  return options;
}

// A verdict that did not get out is no verdict: a failed write to standard
// output is a usage error, said on standard error.
int finish(int status) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    static_cast<void>(std::fprintf(stderr, "velk-plugin-check: standard output: %s\n", std::strerror(errno)));
    return check::kUsage;
  }
  return status;
}

}  // namespace

int main(int argc, char **argv) {
  const Options options = parse(argc, argv);
  if (options.bad) {
    static_cast<void>(std::fputs(options.files.empty() ? "velk-plugin-check: no FILE given\n" : "", stderr));
    static_cast<void>(std::fputs(kUsageText, stderr));
    return check::kUsage;
  }
  if (options.help) {
    static_cast<void>(std::fputs(kUsageText, stdout));
    return finish(check::kPassed);
  }
  if (options.version) {
    static_cast<void>(std::printf("velk-plugin-check %s\n", check::kVersion));
    return finish(check::kPassed);
  }
  int status = check::kPassed;
  check::LoadResult which;
  if (options.which) {
    which = check::which_plugin();
    if (options.files.empty()) {
      return finish(check::print_which(which));
    }
  }
  for (const std::string &file : options.files) {
    status = std::max(status, check::check_file(file, options.which ? &which : nullptr));
  }
  return finish(status);
}
