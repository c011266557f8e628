// What velk-plugin-check says of a file: findings, each of a tag of the
// table (tags.h), which gives its severity and its fix.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "tags.h"

namespace check {

struct Finding {
  Severity severity;
  std::string_view tag;  // stable, in the table
  std::string text;      // what is wrong and the fix, as the file's bytes are
  // The whole list where the text names only some (extra exports).
  std::vector<std::string> names;
};

using Findings = std::vector<Finding>;

void add(Findings &findings, TagName tag, std::string text, std::vector<std::string> names = {});

// The fix's text, its {NAME}s filled in with values in turn.
std::string fix(FixName name, std::initializer_list<std::string_view> values = {});

// The bytes as printable text on one line: what the file holds (names,
// paths, the loader's words) may hold any byte. A newline, a tab, a
// carriage return and a backslash are written \n, \t, \r and \\, any other
// control byte or byte that is not part of valid UTF-8 \xHH.
std::string escaped(std::string_view bytes);

// "a", "a and b", "a, b and c": how a finding lists names.
std::string join_names(const std::vector<std::string> &names);

}  // namespace check
