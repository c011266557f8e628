// The table of tags told to the user: --list-tags and --explain.
#pragma once

#include <string>
#include <string_view>

#include "tags.h"

namespace check {

// Each tag on a line: its name, then its severity.
void list_tags();

// What the tag means and its fixes, in lines of at most 79 columns.
void explain(const TagInfo &tag);

// The tag's fixes as sentences, one a line: "Fix: ...", or "Fix, where
// CASE: ..." where it has several; {NAME}s written as NAME.
std::string fix_sentences(const TagInfo &tag);

}  // namespace check
