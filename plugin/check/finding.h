// What velk-plugin-check says of a file: findings, each printed on a line
// of its own as "FILE: SEVERITY: TAG: TEXT".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace check {

enum class Severity { note, warning, error };

struct Finding {
  Severity severity;
  std::string tag;  // stable, documented in velk-plugin-check(1)
  std::string text;
};

using Findings = std::vector<Finding>;

// What the user asked of the verdict: tags not to print, and the least
// severity that fails a file.
struct Verdict {
  std::vector<std::string> suppressed;
  Severity fail_on = Severity::error;
};

void add(Findings &findings, Severity severity, std::string_view tag, std::string text);
bool has_error(const Findings &findings);

// Prints the findings the verdict does not suppress, each on one line;
// true when one of them fails the file.
bool print(std::string_view file, const Findings &findings, const Verdict &verdict);

// The bytes as printable text on one line: what the file holds (names,
// paths, the loader's words) may hold any byte. A newline, a tab, a
// carriage return and a backslash are written \n, \t, \r and \\, any other
// control byte or byte that is not part of valid UTF-8 \xHH.
std::string escaped(std::string_view bytes);

// "a", "a and b", "a, b and c": how a finding lists names.
std::string join_names(const std::vector<std::string> &names);

}  // namespace check
