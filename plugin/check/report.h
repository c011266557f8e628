// The findings as the user asked for them: which to print, which fail a
// file, and in what form (velk-plugin-check(1), OPTIONS and OUTPUT).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "finding.h"

namespace check {

enum class Format {
  text,   // FILE: SEVERITY: TAG: TEXT, a line a finding
  json,   // one JSON object a finding, a line each
  sarif,  // one SARIF 2.1.0 log of the whole run, at its end
};

struct ReportOptions {
  std::vector<std::string_view> suppressed;  // tags of the table
  Severity fail_on = Severity::error;        // the least severity that fails a file
  Format format = Format::text;
};

// The run's report, as it goes: what SARIF writes at the end.
struct Report {
  ReportOptions options;
  std::vector<std::string> artifacts;  // the files, in the order checked
  std::string results;                 // SARIF results, joined by commas
  std::string which;                   // --which alone: the file velk-cli opens
};

// What a file's findings print: those the options do not suppress, in
// the form asked for (none in SARIF, which keeps them for the end); and
// whether one of them fails the file.
struct FileReport {
  std::string text;
  bool fails = false;
};
FileReport report_file(Report &report, std::string_view file, const Findings &findings);

// --which alone: the file velk-cli would open, as its line (text), an
// object (JSON), or nothing yet (SARIF: a property of the run).
std::string report_which(Report &report, std::string_view path);

// What is kept to the end: SARIF's log, or nothing.
std::string end_report(const Report &report, std::string_view version);

// The finding of a file whose check the watchdog ends at the time limit
// of seconds: the same for every file of a run, made once.
Findings timed_out_findings(int seconds);

// What the report must end with where the watchdog ends the check of
// file: its timed_out findings, and SARIF's log with them. The report is
// left as it is.
std::string ended_report(const Report &report, std::string_view file, const Findings &timed_out,
                         std::string_view version);

}  // namespace check
