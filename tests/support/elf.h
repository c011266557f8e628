// What a binary records for the loader, read back with binutils.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace test {

// Standard output of a shell command.
std::string command_output(const std::string &command);

// The values of one dynamic-section tag, such as NEEDED or RUNPATH.
std::vector<std::string> dynamic(std::string_view file, std::string_view tag);

// Defined dynamic symbols as "type name", e.g. "T Add".
std::set<std::string> exports(std::string_view file);

}  // namespace test
