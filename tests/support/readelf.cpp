/*
 * Runs readelf and nm through output_of and picks values out of the text they print.
 */
#include "readelf.h"

#include <sstream>

#include "process.h"

namespace test {

std::string readelf(std::string_view options, std::string_view file) {
  return output_of({"readelf", std::string(options), std::string(file)});
}

std::string dynamic_symbols(std::string_view option, std::string_view file) {
  return output_of({"nm", "-D", std::string(option), std::string(file)});
}

std::vector<std::string> dynamic(std::string_view file, std::string_view tag) {
  std::istringstream lines(readelf("-dW", file));
  // The closing parenthesis keeps a tag from matching a longer one: "(FLAGS)" is not found in
  // "(FLAGS_1)".
  std::string marker = "(";
  marker.append(tag).append(")");
  std::vector<std::string> values;
  for (std::string line; std::getline(lines, line);) {
    if (line.find(marker) != std::string::npos) {
      const auto open = line.find('[');
      // "(NEEDED) Shared library: [libm.so.6]" gives "libm.so.6"; a line without brackets is kept
      // whole.
      values.push_back(line.substr(open + 1, line.rfind(']') - open - 1));
    }
  }
  return values;
}

std::set<std::string> exports(std::string_view file) {
  std::istringstream lines(dynamic_symbols("--defined-only", file));
  std::set<std::string> symbols;
  // Needs three fields per symbol; undefined symbols, which have no address, would shift the
  // triples.
  for (std::string address, type, name; lines >> address >> type >> name;) {
    symbols.insert(type.append(" ").append(name));
  }
  return symbols;
}

}  // namespace test
