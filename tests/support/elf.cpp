/*
 * Runs readelf and nm through a shell and picks fields out of their text; both parsers read what
 * command_output captured, so a tool that prints nothing yields an empty result.
 */
#include "elf.h"

#include <cstdio>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>

namespace test {

std::string command_output(const std::string &command) {
  std::unique_ptr<FILE, int (*)(FILE *)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) {
    ADD_FAILURE() << "cannot run " << command;
    return {};
  }
  std::string out;
  char chunk[4096];
  for (std::size_t n = 0; (n = std::fread(chunk, 1, sizeof chunk, pipe.get())) > 0;) {
    out.append(chunk, n);
  }
  return out;
}

std::vector<std::string> dynamic(std::string_view file, std::string_view tag) {
  std::istringstream lines(command_output("readelf -dW '" + std::string(file) + "'"));
  std::string marker = "(";
  marker.append(tag).append(")");
  std::vector<std::string> values;
  for (std::string line; std::getline(lines, line);) {
    if (line.find(marker) != std::string::npos) {
      // From "(NEEDED) Shared library: [libc.so.6]" this keeps libc.so.6, the text between the
      // brackets.
      const auto open = line.find('[');
      values.push_back(line.substr(open + 1, line.rfind(']') - open - 1));
    }
  }
  return values;
}

std::set<std::string> exports(std::string_view file) {
  std::istringstream lines(command_output("nm -D --defined-only '" + std::string(file) + "'"));
  std::set<std::string> symbols;
  // Splitting on whitespace relies on --defined-only: an undefined symbol has no address, and its
  // missing field would shift every later triple.
  for (std::string address, type, name; lines >> address >> type >> name;) {
    symbols.insert(type + " " + name);
  }
  return symbols;
}

}  // namespace test
