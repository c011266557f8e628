// The table of tags (tags.cmake, made into tag_table.inc when configuring):
// each tag's severity, meaning and fixes, for the findings, --list-tags,
// --explain and the SARIF log's rules. A tag or fix the code names is
// looked up when compiling: one the table lacks does not build.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string_view>

namespace check {

enum class Severity { note, warning, error };

struct TagInfo {
  std::string_view name;
  Severity severity;
  std::string_view meaning;  // sentences
};

// A fix as a finding's line ends with it. {NAME}s in text stand for what
// the file holds, filled in by fix().
struct FixInfo {
  std::string_view tag;
  std::string_view key;   // empty for a tag's first or only fix
  std::string_view when;  // the case it is for, where a tag has several
  std::string_view text;
};

#include "tag_table.inc"

// Never defined: a call in a constant expression is a compile error that
// names it.
void no_such_tag_in_tags_cmake();
void no_such_fix_in_tags_cmake();

// The tag of that name, or null.
constexpr const TagInfo *find_tag(std::string_view name) {
  const auto *const found =
      std::find_if(std::begin(kTags), std::end(kTags), [&](const TagInfo &tag) { return tag.name == name; });
  return found != std::end(kTags) ? found : nullptr;
}

// A tag of the table, named as the lines give it: "not-elf".
struct TagName {
  const TagInfo *tag;
  // Implicit: written as a plain string at each finding.
  // cppcheck-suppress noExplicitConstructor
  consteval TagName(const char *name) : tag(find_tag(name)) {  // NOLINT(google-explicit-constructor)
    if (tag == nullptr) {
      no_such_tag_in_tags_cmake();
    }
  }
};

// A fix of the table: the tag's own (key empty) or the one of that key.
struct FixName {
  const FixInfo *fix = nullptr;
  // Implicit: written as a plain string, or a {tag, key} pair, at each finding.
  // cppcheck-suppress noExplicitConstructor
  consteval FixName(const char *tag, const char *key = "") {  // NOLINT(google-explicit-constructor)
    const auto *const found = std::find_if(std::begin(kFixes), std::end(kFixes),
                                           [&](const FixInfo &f) { return f.tag == tag && f.key == key; });
    fix = found != std::end(kFixes) ? found : nullptr;
    if (fix == nullptr) {
      no_such_fix_in_tags_cmake();
    }
  }
};

std::string_view severity_word(Severity severity);

}  // namespace check
