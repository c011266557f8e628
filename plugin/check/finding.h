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

void add(Findings &findings, Severity severity, std::string_view tag, std::string text);
bool has_error(const Findings &findings);
void print(std::string_view file, const Findings &findings);

// "a", "a and b", "a, b and c": how a finding lists names.
std::string join_names(const std::vector<std::string> &names);

}  // namespace check
