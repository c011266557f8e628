/*
 * Prints the tag table to standard output and builds the fix text shown with it. explain() writes
 * a heading, wraps the tag's meaning, then splits what fix_sentences() returns at its newlines and
 * wraps each sentence by itself. The tables are only read, and nothing is kept between calls.
 */
#include "explain.h"

#include <cstdio>

namespace check {

namespace {

// Written by length, since a string_view need not end in a null byte.
void put(std::string_view text) { static_cast<void>(std::fwrite(text.data(), 1, text.size(), stdout)); }

// The words of text, indented, in lines of at most 79 columns; a word
// longer than that on a line of its own.
void wrapped(std::string_view text) {
  constexpr std::size_t kWidth = 79;
  constexpr std::string_view kIndent = "  ";
  std::string line(kIndent);
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    text.remove_prefix(space == std::string_view::npos ? text.size() : space + 1);
    // The extra 1 is the joining space: after 70 columns a word of 8 still fits (79), one of 9
    // starts a new line. The first test keeps a long first word from leaving an empty line above
    // it.
    if (line.size() > kIndent.size() && line.size() + 1 + word.size() > kWidth) {
      put(line + "\n");
      line = kIndent;
    }
    line.append(line.size() > kIndent.size() ? " " : "").append(word);
  }
  put(line + "\n");
}

}  // namespace

void list_tags() {
  for (const TagInfo &tag : kTags) {
    put(std::string(tag.name) + " " + std::string(severity_word(tag.severity)) + "\n");
  }
}

std::string fix_sentences(const TagInfo &tag) {
  std::string out;
  for (const FixInfo &f : kFixes) {
    if (f.tag != tag.name) {
      continue;
    }
    std::string text;
    for (const char c : f.text) {
      if (c != '{' && c != '}') {
        text += c;
      }
    }
    out.append(out.empty() ? "" : "\n").append("Fix");
    if (!f.when.empty()) {
      out.append(", where ").append(f.when);
    }
    out.append(": ").append(text).append(".");
  }
  return out;
}

void explain(const TagInfo &tag) {
  put(std::string(tag.name) + " (" + std::string(severity_word(tag.severity)) + ")\n");
  wrapped(tag.meaning);
  std::string_view fixes;
  // Must outlive the loop, as fixes only points into it.
  const std::string sentences = fix_sentences(tag);
  fixes = sentences;
  while (!fixes.empty()) {
    const std::size_t end = fixes.find('\n');
    wrapped(fixes.substr(0, end));
    fixes.remove_prefix(end == std::string_view::npos ? fixes.size() : end + 1);
  }
}

}  // namespace check
