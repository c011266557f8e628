// velk-plugin-check: the verdict on a built libvelk.so, before velk-cli
// meets it. For each file, one line per finding; exit status 0 when no file
// fails, 1 when one does, 2 on a usage error or a verdict that did not get
// out. See velk-plugin-check(1).
#include <getopt.h>
#include <sys/prctl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "check_file.h"
#include "check_paths.h"
#include "load/client.h"
#include "load/locate.h"
#include "split.h"

namespace {

constexpr const char *kUsageText =
    "Usage: velk-plugin-check [OPTION]... FILE...\n"
    "       velk-plugin-check --which\n"
    "Checks each FILE as velk-cli's libvelk.so and prints one line per finding:\n"
    "  FILE: error|warning|note: TAG: what is wrong and the fix\n"
    "\n"
    "  --which             print the file velk-cli would open now; with FILE, an\n"
    "                      error for each FILE that is not that one\n"
    "  --no-load           do not open FILE: its code does not run, and what only\n"
    "                      the loader can tell goes unchecked\n"
    "  --suppress TAG[,TAG]  print no finding of these tags\n"
    "  --fail-on warning   a warning fails the file too\n"
    "  --timeout SECONDS   how long checking one FILE may take, opening it\n"
    "                      included (default 10)\n"
    "  --debug-dir DIR     where separate debug files are installed\n"
    "                      (default /usr/lib/debug)\n"
    "  --machine NAME      judge FILE as built for NAME (x86_64, aarch64), without\n"
    "                      opening it: a cross build's plugin\n"
    "  -h, --help          print this and exit\n"
    "  --version           print the version and exit\n"
    "\n"
    "Exit status: 0 when no FILE fails, 1 when one does, 2 on a usage error or\n"
    "when the verdict could not be written.\n"
    "The tags and their fixes: velk-plugin-check(1).\n";

constexpr int kMaxTimeoutSeconds = 3600;

struct Options {
  bool help = false;
  bool version = false;
  bool which = false;
  std::string bad;  // why the command line is wrong, or empty
  check::CheckOptions check;
  std::vector<std::string> files;
};

// A tag is lower-case words joined by hyphens.
bool is_tag(const std::string &tag) {
  return !tag.empty() && tag.front() != '-' && tag.back() != '-' &&
         std::all_of(tag.begin(), tag.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; });
}

std::string take_suppressed(const char *list, std::vector<std::string> &suppressed) {
  for (const std::string_view tag : check::split(list, ',')) {
    if (!is_tag(std::string(tag))) {
      return "--suppress: '" + std::string(tag) + "' is no tag (TAG[,TAG], as the lines give them)";
    }
    suppressed.emplace_back(tag);
  }
  return {};
}

std::string take_timeout(const char *text, int &seconds) {
  char *end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value < 1 || value > kMaxTimeoutSeconds) {
    return "--timeout: '" + std::string(text) + "' is not a whole number of seconds from 1 to " +
           std::to_string(kMaxTimeoutSeconds);
  }
  seconds = static_cast<int>(value);
  return {};
}

std::string take_machine(const char *name, check::CheckOptions &check) {
  check.machine = check::find_machine(name);
  check.machine_given = true;
  if (check.machine == nullptr) {
    check.machine = &check::own_machine();
    return "--machine: '" + std::string(name) + "' is no machine the checker knows (" +
           check::machine_names() + ")";
  }
  return {};
}

std::string take_fail_on(const std::string &level, check::Severity &fail_on) {
  if (level == "warning") {
    fail_on = check::Severity::warning;
  } else if (level == "error") {
    fail_on = check::Severity::error;
  } else {
    return "--fail-on: '" + level + "' is neither warning nor error";
  }
  return {};
}

Options parse(int argc, char **argv) {
  Options options;
  options.check.load.timeout_seconds = check::kLoadTimeoutSeconds;
  enum { kVersion = 256, kWhich, kNoLoad, kSuppress, kFailOn, kTimeout, kDebugDir, kMachine };
  const option longs[] = {{"help", no_argument, nullptr, 'h'},
                          {"version", no_argument, nullptr, kVersion},
                          {"which", no_argument, nullptr, kWhich},
                          {"no-load", no_argument, nullptr, kNoLoad},
                          {"suppress", required_argument, nullptr, kSuppress},
                          {"fail-on", required_argument, nullptr, kFailOn},
                          {"timeout", required_argument, nullptr, kTimeout},
                          {"debug-dir", required_argument, nullptr, kDebugDir},
                          {"machine", required_argument, nullptr, kMachine},
                          {nullptr, 0, nullptr, 0}};
  int c = 0;
  std::string bad;
  while ((c = ::getopt_long(argc, argv, "h", longs, nullptr)) != -1) {
    if (c == 'h') {
      options.help = true;
    } else if (c == kVersion) {
      options.version = true;
    } else if (c == kWhich) {
      options.which = true;
    } else if (c == kNoLoad) {
      options.check.no_load = true;
    } else if (c == kSuppress) {
      bad = take_suppressed(optarg, options.check.verdict.suppressed);
    } else if (c == kFailOn) {
      bad = take_fail_on(optarg, options.check.verdict.fail_on);
    } else if (c == kTimeout) {
      bad = take_timeout(optarg, options.check.load.timeout_seconds);
    } else if (c == kDebugDir) {
      options.check.debug_dir = optarg;
    } else if (c == kMachine) {
      bad = take_machine(optarg, options.check);
    } else {
      bad = "-";  // getopt has said what is wrong
    }
    if (!bad.empty() && options.bad.empty()) {
      options.bad = bad;
    }
  }
  options.files.assign(argv + optind, argv + argc);
  if (options.bad.empty() && options.which && options.check.no_load) {
    options.bad = "--which opens the file the loader finds, which --no-load forbids";
  }
  if (options.bad.empty() && options.which && options.check.machine != &check::own_machine()) {
    options.bad = "--which opens the file the loader finds here, which --machine forbids for another machine";
  }
  if (options.bad.empty() && options.files.empty() && !options.which && !options.help && !options.version) {
    options.bad = "no FILE given";
  }
  return options;
}

// A verdict that did not get out is no verdict: a failed write to standard
// output is status 2, said on standard error.
int finish(int status) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    static_cast<void>(std::fprintf(stderr, "velk-plugin-check: standard output: %s\n", std::strerror(errno)));
    return check::kUsage;
  }
  return status;
}

}  // namespace

int main(int argc, char **argv) {
  Options options = parse(argc, argv);
  if (!options.bad.empty()) {
    if (options.bad != "-") {
      static_cast<void>(std::fprintf(stderr, "velk-plugin-check: %s\n", check::escaped(options.bad).c_str()));
    }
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
  options.check.load.helper = check::find_helper(argc > 0 ? argv[0] : nullptr);
  // What a plugin's code, run by the helper as the same user, may not do
  // to the checker: attach to it, read its memory or open its descriptors
  // through /proc (the process is not dumpable); and what it leaves
  // running is the checker's to end (a subreaper inherits it).
  static_cast<void>(::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0));
  static_cast<void>(::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0));
  int status = check::kPassed;
  check::LoadResult which;
  if (options.which) {
    which = check::which_plugin(options.check.load);
    if (options.files.empty()) {
      return finish(check::print_which(which, options.check));
    }
  }
  for (const std::string &file : options.files) {
    status =
        std::max(status, check::check_file(file, options.check, options.which ? &which : nullptr, status));
  }
  return finish(status);
}
