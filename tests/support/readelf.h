// What a binary records for the loader, read back with binutils.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace test {

// What readelf prints with these options for file, e.g. ("-lW", f).
std::string readelf(std::string_view options, std::string_view file);

// What nm -D prints with this option for file, e.g. ("--defined-only", f).
std::string dynamic_symbols(std::string_view option, std::string_view file);

// The values of one dynamic-section tag, such as NEEDED or RUNPATH.
std::vector<std::string> dynamic(std::string_view file, std::string_view tag);

// Defined dynamic symbols as "type name", e.g. "T Add".
std::set<std::string> exports(std::string_view file);

}  // namespace test
