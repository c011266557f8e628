// velk-plugin-check: the verdict on a built libvelk.so, before velk-cli
// meets it. For each file, its findings in the form asked for; exit status
// 0 when no file fails, 1 when one does, 2 on a usage error or a verdict
// that did not get out. See velk-plugin-check(1).
#include <getopt.h>
#include <sys/prctl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <velk/plugin.h>

#include "check_file.h"
#include "check_paths.h"
#include "defaults.h"
#include "explain.h"
#include "load/client.h"
#include "load/locate.h"
#include "machine.h"
#include "report.h"
#include "split.h"
#include "watchdog.h"

namespace {

// The usage, its defaults and limits from defaults.h.
std::string usage_text() {
  std::string text =
      "Usage: velk-plugin-check [OPTION]... FILE...\n"
      "       velk-plugin-check --which\n"
      "       velk-plugin-check --list-tags | --explain TAG\n"
      "Checks each FILE as velk-cli's libvelk.so and prints one line per finding:\n"
      "  FILE: error|warning|note: TAG: what is wrong and the fix\n"
      "\n"
      "  --which             print the file velk-cli would open now; with FILE, an\n"
      "                      error for each FILE that is not that one\n"
      "  --no-load           do not open FILE: its code does not run, and what only\n"
      "                      the loader can tell goes unchecked\n"
      "  --suppress TAG[,TAG]  print no finding of these tags\n"
      "  --suppress-from LIST  nor of the tags the file LIST names, one a line\n"
      "  --fail-on warning   a warning fails the file too\n"
      "  --format text|json|sarif  lines (the default), a JSON object a finding,\n"
      "                      or one SARIF 2.1.0 log\n"
      "  --timeout SECONDS   how long checking one FILE may take, opening it\n"
      "                      included (1 to ";
  // The literal breaks off so that the limit printed is the constant take_timeout refuses by; the
  // two cannot drift apart.
  text.append(std::to_string(check::kMaxTimeoutSeconds))
      .append(", default ")
      .append(std::to_string(check::kDefaultTimeoutSeconds))
      .append(
          ")\n"
          "  --debug-dir DIR     where separate debug files are installed\n"
          "                      (default ")
      .append(check::kDefaultDebugDir)
      .append(
          ")\n"
          "  --machine NAME      judge FILE as built for NAME, without opening it: a\n"
          "                      cross build's plugin (")
      .append(check::machine_names())
      .append(
          ")\n"
          "  --list-tags         print every tag and its severity, and exit\n"
          "  --explain TAG       print what TAG means and its fix, and exit\n"
          "  -h, --help          print this and exit\n"
          "  --version           print the version and exit\n"
          "\n"
          "Exit status: 0 when no FILE fails, 1 when one does, 2 on a usage error or\n"
          "when the verdict could not be written.\n"
          "The tags and their fixes: velk-plugin-check(1), or --explain TAG.\n");
  return text;
}

// What parse makes of the command line and main acts on. When bad is set, main prints why (if
// there is one) and the usage, and looks at none of the other fields.
struct Options {
  bool help = false;
  bool version = false;
  bool which = false;
  bool list_tags = false;
  // Entries of the tag table, in the order the --explain options came; a tag asked for twice is
  // explained twice.
  std::vector<const check::TagInfo *> explain;
  // A wrong command line: why, unless getopt has said it already.
  bool bad = false;
  // Set once, by the first mistake found; later ones do not replace it.
  std::string why;
  check::CheckOptions check;
  check::ReportOptions report;
  std::vector<std::string> files;
};

// Why a tag asked for is none of the table's.
std::string no_such_tag(std::string_view tag) {
  return std::string("'").append(tag).append("' is no tag of velk-plugin-check (--list-tags lists them)");
}

// Where a tag is asked for: the table's, or why it is none.
std::string take_tag(std::string_view tag, std::vector<std::string_view> &tags) {
  // The name stored is the table's, not the tag passed in: take_suppressed_from passes a view of a
  // line buffer that it clears for the next line, and a view kept from there would go stale.
  const check::TagInfo *const found = check::find_tag(tag);
  if (found == nullptr) {
    return no_such_tag(tag);
  }
  if (std::find(tags.begin(), tags.end(), found->name) == tags.end()) {
    tags.push_back(found->name);
  }
  return {};
}

// Like the other take_ functions, returns an empty string when the value is accepted and otherwise
// the reason it is refused. The first unknown tag ends the list; tags before it stay in
// suppressed, which does not matter because parse then refuses the whole command line.
std::string take_suppressed(const char *list, std::vector<std::string_view> &suppressed) {
  for (const std::string_view tag : check::split(list, ',')) {
    if (std::string why = take_tag(tag, suppressed); !why.empty()) {
      return "--suppress: " + why;
    }
  }
  return {};
}

// A line of a suppression file: "#" starts a comment, to the line's end;
// a blank line, and the blanks around a tag, are nothing.
std::string take_line(std::string_view line, std::vector<std::string_view> &suppressed) {
  constexpr std::string_view kBlanks = " \t\r";
  // Without a "#", find gives npos and substr keeps the whole line.
  line = line.substr(0, line.find('#'));
  const std::size_t first = line.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) {
    return {};
  }
  // For "  foo-tag\t# why" the cut above leaves "  foo-tag\t"; first is 2, the last non-blank is
  // 8, and 8 - 2 + 1 = 7 bytes are kept: "foo-tag". The last search cannot fail, since a non-blank
  // was found just before.
  line = line.substr(first, line.find_last_not_of(kBlanks) - first + 1);
  if (line.find_first_of(kBlanks) != std::string_view::npos) {
    return std::string("'").append(line).append("' is not one tag");
  }
  return take_tag(line, suppressed);
}

// One tag a line, of at most kLongestSuppressionLine bytes.
std::string take_suppressed_from(const char *path, std::vector<std::string_view> &suppressed) {
  constexpr auto kLongestLine = static_cast<std::size_t>(check::kLongestSuppressionLine);
  const std::string where = std::string("--suppress-from: ") + path + ":";
  std::FILE *const file = std::fopen(path, "re");
  if (file == nullptr) {
    return where + " " + std::strerror(errno);
  }
  std::string why;
  std::string line;
  int number = 0;
  // Ends one line: counts it, takes its tag and empties the buffer for the next. A reason gets the
  // file and line number put before it, in the form "--suppress-from: PATH:3: ...".
  const auto take = [&] {
    ++number;
    why = take_line(line, suppressed);
    if (!why.empty()) {
      why = where + std::to_string(number) + ": " + why;
    }
    line.clear();
  };
  // Reads byte by byte so that the length limit holds while reading, and a file without newlines
  // cannot grow the buffer past it. why is tested first, so no further byte is read once a line is
  // refused.
  for (int c = 0; why.empty() && (c = std::fgetc(file)) != EOF;) {
    if (c == '\n') {
      take();
    } else if (line.size() < kLongestLine) {
      line += static_cast<char>(c);
    } else {
      // A line of exactly kLongestLine bytes passes; the byte after it, unless it is the newline,
      // ends up here. The line has not been counted by take yet, hence number + 1.
      why = where + std::to_string(number + 1) + ": a line longer than " + std::to_string(kLongestLine) +
            " bytes";
    }
  }
  // EOF stands for a read error as well as for the end, so the error flag decides between them. It
  // has to be looked at before the last line is taken, or a tag cut short by the error would be
  // judged as a whole one, and before fclose, which may change errno.
  if (why.empty() && std::ferror(file) != 0) {
    why = where + " " + std::strerror(errno);
  } else if (why.empty() && !line.empty()) {
    take();  // the last line, without its newline
  }
  static_cast<void>(std::fclose(file));
  return why;
}

// seconds is written only when the text is accepted, so a refused value leaves the default in
// place.
std::string take_timeout(const char *text, int &seconds) {
  char *end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  // strtol reports each kind of bad text differently: errno for a number too large for long, end
  // == text for no digits at all, and a byte left at end for a tail, as the "s" of "10s". The
  // range check also makes the cast to int below lossless.
  if (errno != 0 || end == text || *end != '\0' || value < 1 || value > check::kMaxTimeoutSeconds) {
    return "--timeout: '" + std::string(text) + "' is not a whole number of seconds from 1 to " +
           std::to_string(check::kMaxTimeoutSeconds);
  }
  seconds = static_cast<int>(value);
  return {};
}

// Points check at the table's row for the name. machine_given is set as well, so that naming the
// checker's own machine can still be told from not giving the option.
std::string take_machine(const char *name, check::CheckOptions &check) {
  const check::Machine *const machine = check::find_machine(name);
  if (machine == nullptr) {
    return "--machine: '" + std::string(name) + "' is no machine the checker knows (" +
           check::machine_names() + ")";
  }
  check.machine = machine;
  check.machine_given = true;
  return {};
}

// Sets the lowest severity that fails a file: report_file compares with >=, so warning takes in
// errors too.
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

// The format decides more than the wording: text and json findings are written file by file, while
// sarif gathers them in the Report until end_report.
std::string take_format(const std::string &name, check::Format &format) {
  if (name == "text") {
    format = check::Format::text;
  } else if (name == "json") {
    format = check::Format::json;
  } else if (name == "sarif") {
    format = check::Format::sarif;
  } else {
    return "--format: '" + name + "' is none of text, json and sarif";
  }
  return {};
}

// Only collects the tag; main prints the explanations once the whole command line has been found
// good.
std::string take_explain(const char *tag, std::vector<const check::TagInfo *> &explain) {
  const check::TagInfo *const found = check::find_tag(tag);
  if (found == nullptr) {
    return "--explain: " + no_such_tag(tag);
  }
  explain.push_back(found);
  return {};
}

// Reads the options first, then checks the combinations, which need the full set since options may
// come in any order. It prints nothing itself, apart from what getopt_long says of an unknown
// option or a missing argument.
Options parse(int argc, char **argv) {
  Options options;
  options.check.load.timeout_seconds = check::kDefaultTimeoutSeconds;
  // Numbers for the options without a short letter. Starting at 256 keeps them clear of every
  // character getopt_long may return, such as 'h' or the '?' of an error.
  enum Long {
    version_option = 256,
    which_option,
    no_load_option,
    suppress_option,
    suppress_from_option,
    fail_on_option,
    format_option,
    timeout_option,
    debug_dir_option,
    machine_option,
    list_tags_option,
    explain_option
  };
  // The row of zeros at the end is how getopt_long knows where the table stops. An option with
  // required_argument reaches the loop only with optarg set, so the branches below use it without
  // a null check.
  const option longs[] = {{"help", no_argument, nullptr, 'h'},
                          {"version", no_argument, nullptr, version_option},
                          {"which", no_argument, nullptr, which_option},
                          {"no-load", no_argument, nullptr, no_load_option},
                          {"suppress", required_argument, nullptr, suppress_option},
                          {"suppress-from", required_argument, nullptr, suppress_from_option},
                          {"fail-on", required_argument, nullptr, fail_on_option},
                          {"format", required_argument, nullptr, format_option},
                          {"timeout", required_argument, nullptr, timeout_option},
                          {"debug-dir", required_argument, nullptr, debug_dir_option},
                          {"machine", required_argument, nullptr, machine_option},
                          {"list-tags", no_argument, nullptr, list_tags_option},
                          {"explain", required_argument, nullptr, explain_option},
                          {nullptr, 0, nullptr, 0}};
  int c = 0;
  while ((c = ::getopt_long(argc, argv, "h", longs, nullptr)) != -1) {
    std::string why;
    if (c == 'h') {
      options.help = true;
    } else if (c == version_option) {
      options.version = true;
    } else if (c == which_option) {
      options.which = true;
    } else if (c == no_load_option) {
      options.check.no_load = true;
    } else if (c == suppress_option) {
      why = take_suppressed(optarg, options.report.suppressed);
    } else if (c == suppress_from_option) {
      why = take_suppressed_from(optarg, options.report.suppressed);
    } else if (c == fail_on_option) {
      why = take_fail_on(optarg, options.report.fail_on);
    } else if (c == format_option) {
      why = take_format(optarg, options.report.format);
    } else if (c == timeout_option) {
      why = take_timeout(optarg, options.check.load.timeout_seconds);
    } else if (c == debug_dir_option) {
      options.check.debug_dir = optarg;
    } else if (c == machine_option) {
      why = take_machine(optarg, options.check);
    } else if (c == list_tags_option) {
      options.list_tags = true;
    } else if (c == explain_option) {
      why = take_explain(optarg, options.explain);
    } else if (!options.bad) {
      options.bad = true;  // getopt has said what is wrong
    }
    // Only the first mistake is kept, and none once getopt has printed its own message. The loop
    // goes on regardless, so getopt can still report a later bad option.
    if (!why.empty() && !options.bad) {
      options.bad = true;
      options.why = why;
    }
  }
  // GNU getopt_long by default moves the operands behind the options, so what is left from optind
  // on is the files, even when an option was written after a FILE.
  options.files.assign(argv + optind, argv + argc);
  const auto refuse = [&](const char *why) {
    if (!options.bad) {
      options.bad = true;
      options.why = why;
    }
  };
  // Several of the rules below may be broken at once; refuse keeps the first, so their order
  // decides which reason the user reads.
  const bool tags = options.list_tags || !options.explain.empty();
  if (options.which && options.check.no_load) {
    refuse("--which opens the file the loader finds, which --no-load forbids");
  }
  // Comparing addresses is enough: find_machine and own_machine both point into the same table, so
  // "--machine" with the checker's own name passes here.
  if (options.which && options.check.machine != &check::own_machine()) {
    refuse("--which opens the file the loader finds here, which --machine forbids for another machine");
  }
  if (tags && (!options.files.empty() || options.which)) {
    refuse("--list-tags and --explain tell of the tags, and check no FILE");
  }
  // The options that print something and exit need no FILE, and --which alone has an answer of its
  // own.
  if (options.files.empty() && !options.which && !options.help && !options.version && !tags) {
    refuse("no FILE given");
  }
  return options;
}

// The report's text, on standard output. A failed write shows in the
// stream's error flag, which finish checks.
void put(const std::string &text) { static_cast<void>(std::fwrite(text.data(), 1, text.size(), stdout)); }

// A verdict that did not get out is no verdict: a failed write to standard
// output is status 2, said on standard error.
int finish(int status) {
  // The flush pushes out what is still buffered, so its failure shows here; the error flag also
  // keeps failures of earlier writes and flushes, whose results put and the loop in main drop.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    static_cast<void>(std::fprintf(stderr, "velk-plugin-check: standard output: %s\n", std::strerror(errno)));
    return check::kUsage;
  }
  return status;
}

}  // namespace

// Goes from the command line to the exit status: mistakes first, then the options that only print,
// then the process settings, --which, and the files one after another. Each path that writes to
// standard output leaves through finish, so lost output is never reported as a pass.
int main(int argc, char **argv) {
  const Options options = parse(argc, argv);
  // Tested before --help and --version, so a wrong command line is status 2 even when one of them
  // is given.
  if (options.bad) {
    if (!options.why.empty()) {
      // why may quote bytes of the command line as they came, so it is escaped before it reaches
      // the terminal.
      static_cast<void>(std::fprintf(stderr, "velk-plugin-check: %s\n", check::escaped(options.why).c_str()));
    }
    static_cast<void>(std::fputs(usage_text().c_str(), stderr));
    return check::kUsage;
  }
  if (options.help) {
    static_cast<void>(std::fputs(usage_text().c_str(), stdout));
    return finish(check::kPassed);
  }
  if (options.version) {
    static_cast<void>(std::printf("velk-plugin-check %s\n", check::kVersion));
    return finish(check::kPassed);
  }
  // Both may be asked for together: the list comes first, then the explanations.
  if (options.list_tags || !options.explain.empty()) {
    if (options.list_tags) {
      check::list_tags();
    }
    for (const check::TagInfo *tag : options.explain) {
      check::explain(*tag);
    }
    return finish(check::kPassed);
  }
  // A copy that can be changed, since the helper's path is filled in only here, after the paths
  // that check nothing have returned.
  check::CheckOptions check = options.check;
  check.load.helper = check::find_helper(argc > 0 ? argv[0] : nullptr);
  // What a plugin's code, run by the helper as the same user, may not do
  // to the checker: attach to it, read its memory or open its descriptors
  // through /proc (the process is not dumpable); and what it leaves
  // running is the checker's to end (a subreaper inherits it).
  static_cast<void>(::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0));
  // Both settings have to be in place before which_plugin and check_file below, the calls that are
  // given the helper to run.
  static_cast<void>(::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0));
  // The three empty members are what a SARIF run gathers: report_file and report_which fill them
  // and end_report writes them out. In the other formats they stay empty.
  check::Report report{options.report, {}, {}, {}};
  // Only ever goes from kPassed to kFailed: a later file that passes does not undo an earlier
  // failure.
  int status = check::kPassed;
  check::LoadResult which;
  // The loader's choice is asked for once and handed to each check_file below. It is printed here
  // only when no FILE is given; with files, a failed open is not reported at this point but left
  // to their checks.
  if (options.which) {
    which = check::which_plugin(check.load);
    if (options.files.empty()) {
      if (which.status == check::LoadStatus::opened) {
        put(check::report_which(report, which.file));
      } else {
        // An error suppressed is still no file opened: --which alone fails.
        put(check::report_file(report, VELK_PLUGIN_FILE_NAME, check::which_findings(which, check)).text);
        status = check::kFailed;
      }
    }
  }
  // File by file, each bound by the watchdog, and its findings out
  // (flushed) before the next: a run ended later has told of the files
  // before.
  const check::Findings timed_out = check::timed_out_findings(check.load.timeout_seconds);
  for (const std::string &file : options.files) {
    // The text for a run cut short is built before the check starts, while nothing can be stuck
    // yet; in SARIF it holds the results of the files before as well. The limit is in
    // milliseconds: a timeout of 10 gives 10000 plus the grace.
    check::arm_watchdog(check::ended_report(report, file, timed_out, check::kVersion),
                        check.load.timeout_seconds * 1000LL + check::kWatchdogGraceMs, status);
    const check::Findings findings = check::check_file(file, check, options.which ? &which : nullptr);
    // Disarmed before the findings are written, so that the prepared timeout report cannot follow
    // the file's real one.
    check::disarm_watchdog();
    const check::FileReport out = check::report_file(report, file, findings);
    put(out.text);
    static_cast<void>(std::fflush(stdout));
    if (out.fails) {
      status = check::kFailed;
    }
  }
  // Empty for text and json. In SARIF this is the whole log, as the loop above had only empty
  // strings to write.
  put(check::end_report(report, check::kVersion));
  return finish(status);
}
