// The table of tags (tags.cmake, made into tag_table.inc when configuring):
// each tag's severity, meaning and fixes, for the findings, --list-tags,
// --explain and the SARIF log's rules. A tag or fix the code names is
// looked up when compiling: one the table lacks does not build.
#pragma once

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

// Where the tag of that name is in the table, or the table's size. By
// index, not by address: GCC's sanitizers do not fold a table entry's
// address compared with null, so a lookup that did would be no constant.
constexpr std::size_t tag_index(std::string_view name) {
  std::size_t i = 0;
  while (i < std::size(kTags) && kTags[i].name != name) {
    ++i;
  }
  return i;
}

// The tag of that name, or null.
constexpr const TagInfo *find_tag(std::string_view name) {
  const std::size_t i = tag_index(name);
  return i < std::size(kTags) ? &kTags[i] : nullptr;
}

// A tag of the table, named as the lines give it: "not-elf".
struct TagName {
  std::size_t index;
  // Implicit: written as a plain string at each finding.
  // cppcheck-suppress noExplicitConstructor
  consteval TagName(const char *name) : index(tag_index(name)) {  // NOLINT(google-explicit-constructor)
    if (index == std::size(kTags)) {
      no_such_tag_in_tags_cmake();
    }
  }
};

// A fix of the table: the tag's own (key empty) or the one of that key.
struct FixName {
  std::size_t index = 0;
  // Implicit: written as a plain string, or a {tag, key} pair, at each finding.
  // cppcheck-suppress noExplicitConstructor
  consteval FixName(const char *tag, const char *key = "") {  // NOLINT(google-explicit-constructor)
    while (index < std::size(kFixes) && (kFixes[index].tag != tag || kFixes[index].key != key)) {
      ++index;
    }
    if (index == std::size(kFixes)) {
      no_such_fix_in_tags_cmake();
    }
  }
};

std::string_view severity_word(Severity severity);

}  // namespace check
