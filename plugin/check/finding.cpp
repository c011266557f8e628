/*
 * Turns a check's result into a finding and prepares the text it carries. Callers usually build
 * the advice with fix(), put it in their message and pass that to add(), which takes the severity
 * and tag name from kTags. Text is stored as given; escaped() is a separate step that makes raw
 * bytes printable.
 */
#include "finding.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace check {

namespace {

// The length of the valid UTF-8 sequence at the start of bytes, or 0: no
// overlong form, no surrogate, nothing past U+10FFFF.
std::size_t utf8_length(std::string_view bytes) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  // Needs at least one byte; escaped() calls this only on non-empty input.
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xbf;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    // Only the second byte has narrower bounds: after e0 anything below a0 would be overlong, and
    // after ed anything above 9f a surrogate. Likewise f0 needs 90 or more, and f4 at most 8f to
    // stay within U+10FFFF.
    low = lead == 0xe0 ? 0xa0 : 0x80;
    high = lead == 0xed ? 0x9f : 0xbf;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    low = lead == 0xf0 ? 0x90 : 0x80;
    high = lead == 0xf4 ? 0x8f : 0xbf;
  } else {
    return 0;
  }
  // The size test comes first, so that a sequence cut off by the end of the input is refused
  // before its missing bytes are read.
  if (bytes.size() < length || byte(1) < low || byte(1) > high) {
    return 0;
  }
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xbf) {
      return 0;
    }
  }
  return length;
}

}  // namespace

std::string_view severity_word(Severity severity) {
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

void add(Findings &findings, TagName tag, std::string text, std::vector<std::string> names) {
  const TagInfo &info = kTags[tag.index];
  findings.push_back({info.severity, info.name, std::move(text), std::move(names)});
}

// Once values run out, a placeholder's own name stands in: "{A} or {B}" with the single value x
// gives "x or B". Inserted values are not searched for braces, because only the table's text is
// scanned. Every { there needs a } after it, or the loop cannot advance.
std::string fix(FixName name, std::initializer_list<std::string_view> values) {
  std::string_view text = kFixes[name.index].text;
  const auto *value = values.begin();
  std::string out;
  for (std::size_t open = 0; (open = text.find('{')) != std::string_view::npos;) {
    const std::size_t close = text.find('}', open);
    out.append(text.substr(0, open));
    out.append(value != values.end() ? *value++ : text.substr(open + 1, close - open - 1));
    text.remove_prefix(close + 1);
  }
  return out.append(text);
}

std::string escaped(std::string_view bytes) {
  constexpr std::array<char, 16> kHex{'0', '1', '2', '3', '4', '5', '6', '7',
                                      '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const auto c = static_cast<unsigned char>(bytes.front());
    std::size_t taken = 1;
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c >= 0x20 && c < 0x7f) {
      // A run of plain bytes at once: most of every line is one.
      taken = static_cast<std::size_t>(std::find_if(bytes.begin(), bytes.end(),
                                                    [](char b) {
                                                      const auto u = static_cast<unsigned char>(b);
                                                      return u < 0x20 || u >= 0x7f || u == '\\';
                                                    }) -
                                       bytes.begin());
      out.append(bytes.substr(0, taken));
    } else if (c >= 0x80 && (taken = utf8_length(bytes)) > 0) {
      out.append(bytes.substr(0, taken));
    } else {
      // utf8_length() may have set this to 0, which would keep the loop from advancing. Only one
      // byte is escaped, so reading resumes at the very next one: c3 followed by A gives \xc3A.
      taken = 1;
      out.append("\\x").append(1, kHex[c >> 4]).append(1, kHex[c & 0xf]);
    }
    bytes.remove_prefix(taken);
  }
  return out;
}

std::string join_names(const std::vector<std::string> &names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) {
      // Tested against the last index, so two names get only " and ", and a single name no
      // separator.
      out += i + 1 == names.size() ? " and " : ", ";
    }
    out += names[i];
  }
  return out;
}

}  // namespace check
