// A string cut at each separator, as the checker reads lists: a run path's
// folders, the helper's tab-separated fields.
#pragma once

#include <string_view>
#include <vector>

namespace check {

// "a:b:" at ':' gives "a", "b" and "": every piece, empty ones too.
inline std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  while (true) {
    const std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) {
      return parts;
    }
    text.remove_prefix(at + 1);
  }
}

}  // namespace check
