#include "check_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "checks.h"
#include "elf_facts.h"
#include "finding.h"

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
  const bool not_found = load.text.find(runtime + ": cannot open") != std::string::npos;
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

void report_load(const LoadResult &load, const ElfFacts &facts, const CheckOptions &options,
                 Findings &findings) {
  switch (load.status) {
    case LoadStatus::opened:
      break;
    case LoadStatus::open_failed:
      add(findings, "load-failed",
          "the loader refuses it with RTLD_NOW | RTLD_LOCAL, as velk-cli opens it: " + load.text +
              said(load) + "; " + load_fix(load, facts, load_failed_fix(load.text)));
      break;
    case LoadStatus::crashed:
      add(findings, "load-crashed",
          "opening it ends the process " + load.text +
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
          "velk-plugin-load, which opens the file for the checker, did not run: " + load.text + "; " +
              fix("no-helper"));
      break;
    case LoadStatus::not_loaded:
      add(findings, "not-loaded",
          "not opened (--no-load): its constructors did not run, and whether the loader opens it, and what "
          "the "
          "four resolve to, was not checked");
      break;
  }
}

// Why velk-cli's search opens no file: never empty.
std::string no_file_reason(const LoadResult &which, const CheckOptions &options) {
  std::string reason;
  switch (which.status) {
    case LoadStatus::crashed:
      reason = "opening what it finds ends the process " + which.text;
      break;
    case LoadStatus::timed_out:
      reason = "opening " + (which.text.empty() ? std::string("what it finds") : which.text) +
               " takes more than " + seconds(options.load.timeout_seconds);
      break;
    default:
      reason = which.text;
  }
  return reason.empty() ? "the loader gave no reason" : reason;
}

void report_which(const std::string &path, const LoadResult &load, const LoadResult &which,
                  const CheckOptions &options, Findings &findings) {
  if ((which.status == LoadStatus::opened || which.status == LoadStatus::timed_out) &&
      same_file(path, which.text)) {
    return;  // this file: a hang was told once, as load-timed-out
  }
  // The search met this file and failed as its own open did: told once.
  const bool same_failure = load.status != LoadStatus::opened && load.status != LoadStatus::not_loaded &&
                            which.status == load.status &&
                            (which.text == load.text || which.text.find(path) != std::string::npos);
  if (same_failure) {
    return;
  }
  const std::string answer = which.status == LoadStatus::opened
                                 ? "opens " + which.text + " instead"
                                 : "opens no file: " + no_file_reason(which, options);
  add(findings, "not-opened", "velk-cli's search for libvelk.so " + answer + ": " + fix("not-opened"));
}

// The file's own load, or the one --which already saw hang: a constructor
// that does not return is waited out once.
LoadResult load_once(const std::string &path, const CheckOptions &options, const LoadResult *which) {
  if (options.no_load) {
    LoadResult skipped;
    skipped.status = LoadStatus::not_loaded;
    return skipped;
  }
  if (which != nullptr && which->status == LoadStatus::timed_out && same_file(path, which->text)) {
    return *which;
  }
  return load_plugin(options.load, path);
}

}  // namespace

Findings check_file(const std::string &file, const CheckOptions &options, const LoadResult *which) {
  Findings findings;
  // Not blocking on a FIFO: the type is known before anything is read.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    unreadable(std::strerror(errno), findings);
    return findings;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    unreadable(std::strerror(errno), findings);
    ::close(fd);
    return findings;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    unreadable(
        S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file (a FIFO, a socket or a device)",
        findings);
    return findings;
  }
  const ReadResult read = read_elf(fd);
  ::close(fd);

  if (read.status == ReadStatus::not_elf) {
    add(findings, "not-elf",
        read.reason + (st.st_size == 0 ? " (an empty file)" : "") + ": velk-cli opens a shared object; " +
            fix("not-elf"));
  } else if (read.status == ReadStatus::corrupt) {
    add(findings, "corrupt-elf",
        read.reason + ": the loader may refuse it or misread it; " + fix("corrupt-elf"));
  } else if (check_header(read.facts, findings)) {
    const std::string path = absolute(file);
    const LoadResult load = load_once(path, options, which);
    report_load(load, read.facts, options, findings);
    const std::vector<Definition> definitions = check_entry_points(path, read.facts, load, findings);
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
    report_load(which, ElfFacts{}, options, findings);
  }
  return findings;
}

}  // namespace check
