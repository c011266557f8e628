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

void usage_error(const std::string &file, const std::string &reason) {
  static_cast<void>(std::fprintf(stderr, "velk-plugin-check: %s: %s\n", file.c_str(), reason.c_str()));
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

void report_load(const LoadResult &load, Findings &findings) {
  switch (load.status) {
    case LoadStatus::opened:
      break;
    case LoadStatus::open_failed:
      add(findings, Severity::error, "load-failed",
          "the loader refuses it with RTLD_NOW | RTLD_LOCAL, as velk-cli opens it: " + load.text);
      break;
    case LoadStatus::crashed:
      add(findings, Severity::error, "load-crashed",
          "opening it ends the process " + load.text +
              ": a constructor of it, or of a library it needs, crashes or exits; velk-cli would end so too");
      break;
    case LoadStatus::timed_out:
      add(findings, Severity::error, "load-timed-out",
          "opening it takes more than " + std::to_string(kLoadTimeoutSeconds) +
              " seconds: a constructor of it, or of a library it needs, does not return");
      break;
    case LoadStatus::no_helper:
      add(findings, Severity::error, "no-helper",
          "velk-plugin-load, which opens the file for the checker, did not run: " + load.text +
              "; reinstall velk-dev");
      break;
  }
}

void report_which(const std::string &path, const LoadResult &which, Findings &findings) {
  if (which.status == LoadStatus::opened && same_file(path, which.text)) {
    return;
  }
  const std::string answer = which.status == LoadStatus::opened ? "opens " + which.text + " instead"
                                                                : "opens no file: " + which.text;
  add(findings, Severity::error, "not-opened",
      "velk-cli's search for libvelk.so " + answer +
          ": name the file's folder first in LD_LIBRARY_PATH, or install it where the loader looks first");
}

}  // namespace

int check_file(const std::string &file, const LoadResult *which) {
  // Not blocking on a FIFO: the type is known before anything is read.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    usage_error(file, std::strerror(errno));
    return kUsage;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    usage_error(file, error != 0 ? std::strerror(error) : "not a regular file");
    return kUsage;
  }
  const ReadResult read = read_elf(fd);
  ::close(fd);

  Findings findings;
  if (read.status == ReadStatus::not_elf) {
    add(findings, Severity::error, "not-elf",
        read.reason + (st.st_size == 0 ? " (an empty file)" : "") +
            ": velk-cli opens a shared object; build it with -shared");
  } else if (read.status == ReadStatus::corrupt) {
    add(findings, Severity::error, "corrupt-elf",
        read.reason + ": the loader may refuse it or misread it; build it again");
  } else if (check_header(read.facts, findings)) {
    const std::string path = absolute(file);
    const LoadResult load = load_plugin(path);
    report_load(load, findings);
    const std::vector<Definition> definitions = check_entry_points(path, read.facts, load, findings);
    check_signatures(path, definitions, findings);
    check_hygiene(file, read.facts, findings);
    if (which != nullptr) {
      report_which(path, *which, findings);
    }
  }
  print(file, findings);
  return has_error(findings) ? kFailed : kPassed;
}

int print_which(const LoadResult &which) {
  if (which.status == LoadStatus::opened) {
    std::printf("%s\n", which.text.c_str());
    return kPassed;
  }
  Findings findings;
  if (which.status == LoadStatus::open_failed) {
    add(findings, Severity::error, "not-opened",
        "velk-cli's search for libvelk.so opens no file: " + which.text);
  } else {
    report_load(which, findings);
  }
  print("libvelk.so", findings);
  return kFailed;
}

}  // namespace check
