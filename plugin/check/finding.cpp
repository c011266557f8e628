#include "finding.h"

#include <algorithm>
#include <cstdio>

namespace check {

namespace {
std::string_view word(Severity severity) {
  switch (severity) {
    case Severity::note:
      return "note";
    case Severity::warning:
      return "warning";
    case Severity::error:
      return "error";
  }
  return "error";
}
}  // namespace

void add(Findings &findings, Severity severity, std::string_view tag, std::string text) {
  findings.push_back({severity, std::string(tag), std::move(text)});
}

bool has_error(const Findings &findings) {
  return std::any_of(findings.begin(), findings.end(),
                     [](const Finding &f) { return f.severity == Severity::error; });
}

void print(std::string_view file, const Findings &findings) {
  for (const Finding &f : findings) {
    const std::string line =
        std::string(file) + ": " + std::string(word(f.severity)) + ": " + f.tag + ": " + f.text + "\n";
    // A failed write shows in the stream's error flag, which main checks.
    static_cast<void>(std::fwrite(line.data(), 1, line.size(), stdout));
  }
}

std::string join_names(const std::vector<std::string> &names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) {
      out += i + 1 == names.size() ? " and " : ", ";
    }
    out += names[i];
  }
  return out;
}

}  // namespace check
