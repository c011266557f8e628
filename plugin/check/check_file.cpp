#include "check_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "checks.h"
#include "dependencies.h"
#include "elf_facts.h"
#include "finding.h"
#include "load/report.h"
#include "regular_file.h"
#include "watchdog.h"

namespace check {

namespace {

// A file that cannot be read is a finding of that file: the others are
// still checked, and the run's status says a file failed.
void unreadable(const std::string &reason, Findings &findings) {
  add(findings, "unreadable", "cannot be read: " + reason + "; " + fix("unreadable"));
}

// The path the helper opens: absolute, so that the loader opens this very
// file rather than searching for a bare name.
std::string absolute(const std::string &file) {
  std::error_code error;
  const std::filesystem::path path = std::filesystem::absolute(file, error);
  return error ? file : path.lexically_normal().string();
}

bool same_file(const std::string &a, const std::string &b) {
  struct stat sa {};
  struct stat sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// A sanitizer's runtime among the libraries the file needs, which must be
// loaded before anything else in the process: empty when there is none.
std::string sanitizer_runtime(const ElfFacts &facts) {
  for (const std::string &needed : facts.needed) {
    for (const char *runtime : {"asan", "hwasan", "tsan", "msan", "lsan", "ubsan"}) {
      if (needed.rfind(std::string("lib") + runtime + ".so", 0) == 0 ||
          (needed.find("clang_rt.") != std::string::npos && needed.find(runtime) != std::string::npos)) {
        return needed;
      }
    }
  }
  return {};
}

// What the helper wrote to standard error before its end.
std::string said(const LoadResult &load) {
  return load.said.empty() ? "" : "; it said: \"" + load.said + "\"";
}

// The fix for a file that needs a sanitizer's runtime, which must be loaded
// before anything else in the process, or the one given. A runtime the
// loader's search does not find (clang's) is preloaded by its full path.
std::string load_fix(const LoadResult &load, const ElfFacts &facts, const std::string &otherwise) {
  const std::string runtime = sanitizer_runtime(facts);
  if (runtime.empty()) {
    return otherwise;
  }
  const bool not_found = load.why.find(runtime + ": cannot open") != std::string::npos;
  return not_found ? fix({"load-crashed", "preload-path"}, {runtime, runtime})
                   : fix({"load-crashed", "preload"}, {runtime, runtime});
}

std::string seconds(int n) { return std::to_string(n) + (n == 1 ? " second" : " seconds"); }

std::string load_failed_fix(const std::string &words) {
  if (words.find("cannot open shared object file") != std::string::npos) {
    return fix({"load-failed", "missing-library"});
  }
  if (words.find("undefined symbol") != std::string::npos) {
    return fix({"load-failed", "undefined-symbol"});
  }
  return fix({"load-failed", "other"});
}

void report_load(const LoadResult &load, const ElfFacts &facts, const CheckOptions &options, bool foreign,
                 const Machine *built_for, Findings &findings) {
  switch (load.status) {
    case LoadStatus::opened:
      break;
    case LoadStatus::open_failed:
      add(findings, "load-failed",
          "the loader refuses it with RTLD_NOW | RTLD_LOCAL, as velk-cli opens it: " + load.why + said(load) +
              "; " + load_fix(load, facts, load_failed_fix(load.why)));
      break;
    case LoadStatus::crashed:
      add(findings, "load-crashed",
          "opening it ends the process " + load.why +
              ": a constructor of it, or of a library it needs, crashes or exits; velk-cli would end so too" +
              said(load) + "; " + load_fix(load, facts, fix("load-crashed")));
      break;
    case LoadStatus::timed_out:
      add(findings, "load-timed-out",
          "opening it takes more than " + seconds(options.load.timeout_seconds) +
              ": a constructor of it, or of a library it needs, does not return" + said(load) + "; " +
              fix("load-timed-out"));
      break;
    case LoadStatus::no_helper:
      add(findings, "no-helper",
          "velk-plugin-load, which opens the file for the checker, did not run: " + load.why + "; " +
              fix("no-helper"));
      break;
    case LoadStatus::bad_report:
      add(findings, "bad-load-report",
          "the load's report " + load.why +
              ": code that ran in the load (a constructor) may have written it, so nothing the load told is "
              "to be trusted; " +
              fix("bad-load-report"));
      break;
    case LoadStatus::not_loaded:
      if (foreign) {
        const std::string machine = built_for != nullptr ? built_for->name : "another machine";
        add(findings, "not-loaded",
            "not opened: it is built for " + machine +
                ", whose code this machine does not run; its constructors did not run, and whether the "
                "loader opens it, and what the four resolve to, was not checked: " +
                fix({"not-loaded", "foreign"}, {built_for != nullptr ? "an " + machine + " machine"
                                                                     : std::string("a machine of its own")}));
      } else {
        add(findings, "not-loaded",
            "not opened (--no-load): its constructors did not run, and whether the loader opens it, and what "
            "the four resolve to, was not checked");
      }
      break;
  }
}

// Why velk-cli's search opens no file: never empty.
std::string no_file_reason(const LoadResult &which, const CheckOptions &options) {
  std::string reason;
  switch (which.status) {
    case LoadStatus::crashed:
      reason = "opening what it finds ends the process " + which.why;
      break;
    case LoadStatus::timed_out:
      reason = "opening " + (which.file.empty() ? std::string("what it finds") : which.file) +
               " takes more than " + seconds(options.load.timeout_seconds);
      break;
    default:
      reason = which.why;
  }
  return reason.empty() ? "the loader gave no reason" : reason;
}

void report_which(const std::string &path, const LoadResult &load, const LoadResult &which,
                  const CheckOptions &options, Findings &findings) {
  if ((which.status == LoadStatus::opened || which.status == LoadStatus::timed_out) &&
      same_file(path, which.file)) {
    return;  // this file: a hang was told once, as load-timed-out
  }
  // The search met this file and failed as its own open did: told once.
  const bool same_failure =
      load.status != LoadStatus::opened && load.status != LoadStatus::not_loaded &&
      which.status == load.status &&
      ((which.file == load.file && which.why == load.why) || which.file.find(path) != std::string::npos ||
       which.why.find(path) != std::string::npos);
  if (same_failure) {
    return;
  }
  const std::string answer = which.status == LoadStatus::opened
                                 ? "opens " + which.file + " instead"
                                 : "opens no file: " + no_file_reason(which, options);
  add(findings, "not-opened", "velk-cli's search for libvelk.so " + answer + ": " + fix("not-opened"));
}

// The file's own load, or the one --which already saw hang: a constructor
// that does not return is waited out once.
LoadResult load_once(const std::string &path, const CheckOptions &options, const LoadResult *which,
                     bool foreign, long long budget_ms) {
  if (options.no_load || foreign) {
    LoadResult skipped;
    skipped.status = LoadStatus::not_loaded;
    return skipped;
  }
  if (which != nullptr && which->status == LoadStatus::timed_out && same_file(path, which->file)) {
    return *which;
  }
  LoadOptions load = options.load;
  load.budget_ms = budget_ms;
  return load_plugin(load, path);
}

// The libraries it needs that are nowhere the loader looks, where no load
// has told it.
void report_not_found(const Scope &scope, Findings &findings) {
  for (const std::string &missing : scope.not_found) {
    add(findings, "dependency-not-found",
        missing +
            ", is nowhere the loader looks (its run path, LD_LIBRARY_PATH, /etc/ld.so.cache, the default "
            "folders): velk-cli would not open the file here; " +
            fix("dependency-not-found"));
  }
}

}  // namespace

Findings check_file(const std::string &file, const CheckOptions &options, const LoadResult *which) {
  const long long deadline = now_ms() + options.load.timeout_seconds * 1000LL;
  Findings findings;
  std::string why;
  const int fd = open_regular(file, why);
  if (fd < 0) {
    unreadable(why, findings);
    return findings;
  }
  struct stat st {};
  static_cast<void>(::fstat(fd, &st));
  const ReadResult read = read_elf(fd);
  ::close(fd);

  if (read.status == ReadStatus::not_elf) {
    add(findings, "not-elf",
        read.reason + (st.st_size == 0 ? " (an empty file)" : "") + ": velk-cli opens a shared object; " +
            fix("not-elf"));
  } else if (read.status == ReadStatus::corrupt) {
    add(findings, "corrupt-elf",
        read.reason + ": the loader may refuse it or misread it; " + fix("corrupt-elf"));
  } else if (check_header(read.facts, *options.machine, options.machine_given, findings)) {
    const std::string path = absolute(file);
    // The libraries it needs, of its own machine where the checker knows
    // it, looked up before any code of it runs.
    const Machine *const built_for = machine_of(read.facts.elf_class, read.facts.machine);
    const bool foreign = built_for != &own_machine();
    Scope scope;
    if (built_for != nullptr) {
      scope = find_scope(path, read.facts, *built_for);
    } else {
      scope.entries.push_back({path, &read.facts});
      scope.searched = false;
    }
    const LoadResult load = load_once(path, options, which, foreign, deadline - now_ms());
    report_load(load, read.facts, options, foreign, built_for, findings);
    if (load.status == LoadStatus::not_loaded) {
      report_not_found(scope, findings);
    }
    const std::vector<Definition> definitions = check_entry_points(path, read.facts, load, scope, findings);
    check_signatures(path, definitions, options.debug_dir, findings);
    check_hygiene(file, read.facts, findings);
    if (which != nullptr) {
      report_which(path, load, *which, options, findings);
    }
  }
  return findings;
}

Findings which_findings(const LoadResult &which, const CheckOptions &options) {
  Findings findings;
  if (which.status == LoadStatus::open_failed) {
    add(findings, "not-opened",
        "velk-cli's search for libvelk.so opens no file: " + no_file_reason(which, options) + ": " +
            fix("not-opened"));
  } else {
    report_load(which, ElfFacts{}, options, false, nullptr, findings);
  }
  return findings;
}

}  // namespace check
