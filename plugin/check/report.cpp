/*
 * Turns findings into text lines, JSON lines or one SARIF log. Text and JSON come back from
 * report_file at once, file by file; SARIF results, files and the --which answer gather in the
 * Report, and end_report writes them as a single document. So report_file is called once a file
 * and end_report once, last. The SARIF parts refer to each other by position: a result holds the
 * index of its file and of its rule.
 */
#include "report.h"

#include <algorithm>
#include <array>

#include "explain.h"

namespace check {

namespace {

// A JSON string of the bytes: as escaped() writes them for a line, so
// that it is valid UTF-8 without control bytes whatever the file holds,
// with JSON's own two escapes.
std::string json(std::string_view bytes) {
  std::string out = "\"";
  // escaped runs first, so a backslash it writes is doubled here, and a JSON reader gets back the
  // same characters the text format prints.
  for (const char c : escaped(bytes)) {
    if (c == '"' || c == '\\') {
      out += '\\';
    }
    out += c;
  }
  return out + "\"";
}

// A JSON string of the checker's own text (the table's): valid UTF-8
// already, its newlines JSON's.
std::string json_own(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out.append(1, '\\').append(1, c);
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string json_list(const std::vector<std::string> &items) {
  std::string out = "[";
  for (const std::string &item : items) {
    // A size above 1 means an item already follows the "[", so the comma comes between items only;
    // no items give "[]".
    out.append(out.size() > 1 ? "," : "").append(json(item));
  }
  return out + "]";
}

// A path as a URI reference: each byte but letters, digits, "-._~" and
// "/" percent-encoded, an absolute path as a file: URI.
std::string uri(std::string_view path) {
  constexpr std::array<char, 16> kHex{'0', '1', '2', '3', '4', '5', '6', '7',
                                      '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
  std::string out = path.starts_with('/') ? "file://" : "";
  for (const char c : path) {
    // Where char is signed, a byte from 0x80 up would be negative, and its shift would index
    // outside kHex.
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                       (byte >= '0' && byte <= '9') ||
                       std::string_view("-._~/").find(c) != std::string_view::npos;
    if (plain) {
      out += c;
    } else {
      out.append(1, '%').append(1, kHex[byte >> 4]).append(1, kHex[byte & 0xf]);
    }
  }
  return out;
}

// A result of the file, the artifact of that index: by its URI too, as
// code-scanning services read it.
std::string sarif_result(const Finding &f, std::string_view file, std::size_t artifact) {
  // The distance from the table's start is the rule's index, which is right because sarif_rules
  // writes kTags whole and in order. find_tag's result is used unchecked: a finding's tag has to
  // be one of the table's.
  const auto rule = static_cast<std::size_t>(find_tag(f.tag) - std::begin(kTags));
  std::string out =
      "{\"ruleId\":" + json(f.tag) + ",\"ruleIndex\":" + std::to_string(rule) +
      ",\"level\":" + json(severity_word(f.severity)) + ",\"message\":{\"text\":" + json(f.text) +
      "},\"locations\":[{\"physicalLocation\":{\"artifactLocation\":{\"uri\":" + json(uri(file)) +
      ",\"index\":" + std::to_string(artifact) + "}}}]";
  if (!f.names.empty()) {
    out += ",\"properties\":{\"names\":" + json_list(f.names) + "}";
  }
  return out + "}";
}

// The first sentence of a meaning: up to its first ". ".
std::string_view first_sentence(std::string_view text) {
  const std::size_t end = text.find(". ");
  // The + 1 keeps the period: "One. Two." gives "One.". A text of a single sentence has no ". "
  // and is returned whole.
  return end == std::string_view::npos ? text : text.substr(0, end + 1);
}

// Lists the whole table, whether or not a tag was found or is suppressed; leaving one out would
// shift the ruleIndex of those after it.
std::string sarif_rules() {
  std::string out = "[";
  for (const TagInfo &tag : kTags) {
    const std::string fixes = fix_sentences(tag);
    out.append(out.size() > 1 ? "," : "")
        .append("{\"id\":" + json_own(tag.name) +
                ",\"shortDescription\":{\"text\":" + json_own(first_sentence(tag.meaning)) +
                "},\"fullDescription\":{\"text\":" + json_own(tag.meaning) + "}")
        .append(fixes.empty() ? "" : ",\"help\":{\"text\":" + json_own(fixes) + "}")
        .append(",\"defaultConfiguration\":{\"level\":" + json(severity_word(tag.severity)) + "}}");
  }
  return out + "]";
}

}  // namespace

// Returns the text to print now and whether the file fails. For SARIF the text is empty, and the
// results go to the Report instead.
FileReport report_file(Report &report, std::string_view file, const Findings &findings) {
  const ReportOptions &options = report.options;
  FileReport out;
  // Read before the file is added, so it is the index the file is about to get. The file is added
  // even when it has no findings.
  const std::size_t artifact = report.artifacts.size();
  if (options.format == Format::sarif) {
    report.artifacts.emplace_back(file);
  }
  const std::string name = escaped(file);
  for (const Finding &f : findings) {
    // Skipped before the severity is looked at, so a suppressed finding neither prints nor fails
    // the file.
    if (std::find(options.suppressed.begin(), options.suppressed.end(), f.tag) != options.suppressed.end()) {
      continue;
    }
    out.fails = out.fails || f.severity >= options.fail_on;
    switch (options.format) {
      case Format::text:
        out.text += name + ": " + std::string(severity_word(f.severity)) + ": " + std::string(f.tag) + ": " +
                    escaped(f.text) + "\n";
        break;
      case Format::json:
        out.text += "{\"file\":" + json(file) + ",\"severity\":" + json(severity_word(f.severity)) +
                    ",\"tag\":" + json(f.tag) + ",\"text\":" + json(f.text) +
                    (f.names.empty() ? "" : ",\"names\":" + json_list(f.names)) + "}\n";
        break;
      case Format::sarif:
        report.results.append(report.results.empty() ? "" : ",").append(sarif_result(f, file, artifact));
        break;
    }
  }
  return out;
}

std::string report_which(Report &report, std::string_view path) {
  switch (report.options.format) {
    case Format::text:
      return escaped(path) + "\n";
    case Format::json:
      return "{\"which\":" + json(path) + "}\n";
    case Format::sarif:
      report.which = path;
      break;
  }
  return {};
}

std::string end_report(const Report &report, std::string_view version) {
  if (report.options.format != Format::sarif) {
    return {};
  }
  // Written in the order report_file added them, which is what each result's index counts on.
  std::string artifacts = "[";
  for (const std::string &file : report.artifacts) {
    artifacts.append(artifacts.size() > 1 ? "," : "")
        .append("{\"location\":{\"uri\":" + json(uri(file)) + "}}");
  }
  artifacts += "]";
  return "{\"$schema\":\"https://json.schemastore.org/sarif-2.1.0.json\",\"version\":\"2.1.0\",\"runs\":[{"
         "\"tool\":{\"driver\":{\"name\":\"velk-plugin-check\",\"version\":" +
         json(version) + ",\"rules\":" + sarif_rules() + "}},\"artifacts\":" + artifacts +
         (report.which.empty() ? "" : ",\"properties\":{\"which\":" + json(report.which) + "}") +
         ",\"results\":[" + report.results + "]}]}\n";
}

Findings timed_out_findings(int seconds) {
  Findings findings;
  add(findings, "check-timed-out",
      "checking it took more than " + std::to_string(seconds) + (seconds == 1 ? " second" : " seconds") +
          " (--timeout), the checker's own reading of it included, and the run ended there: it is built "
          "to be slow to read, or very large; " +
          fix("check-timed-out"));
  return findings;
}

std::string ended_report(const Report &report, std::string_view file, const Findings &timed_out,
                         std::string_view version) {
  // Works on a copy, so the real report is unchanged if the file finishes in time. One of the two
  // parts joined below is empty: end_report's in text and JSON, report_file's in SARIF.
  Report ended = report;
  std::string text = report_file(ended, file, timed_out).text;
  return text + end_report(ended, version);
}

}  // namespace check
