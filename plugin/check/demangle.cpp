/*
 * Turns C++ symbols into readable names by two routes. demangle has demangled_text call the C++
 * runtime and then cuts the text at the parameter list, while mangled_base picks identifiers
 * straight out of the mangled form and allocates nothing. They share no state, and a name they
 * cannot handle comes back empty, not as an error.
 */
#include "demangle.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace check {

std::string demangled_text(const std::string &symbol) {
  // The runtime also demangles bare type codes: without this test a C symbol named "i" would come
  // back as "int".
  if (!symbol.starts_with("_Z")) {
    return {};
  }
  int status = 0;
  const std::unique_ptr<char, decltype(&std::free)> text(
      abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status), &std::free);
  return status == 0 && text != nullptr ? std::string(text.get()) : std::string();
}

Demangled demangle(const std::string &symbol) {
  const std::string full = demangled_text(symbol);
  if (full.empty()) {
    return {};
  }
  // The parameter list is the last balanced (...) of a function's name.
  const std::size_t end = full.rfind(')');
  if (end == std::string::npos) {
    return {};
  }
  int depth = 0;
  std::size_t open = std::string::npos;
  // Walks back from the last ')' to its partner, so that parentheses inside the list are passed
  // over: in "f(void (*)(int))" the depth goes 1, 2, 1, 2, 1, 0 and open is 1.
  for (std::size_t i = end + 1; i-- > 0;) {
    if (full[i] == ')') {
      ++depth;
    } else if (full[i] == '(' && --depth == 0) {
      open = i;
      break;
    }
  }
  if (open == std::string::npos) {
    return {};
  }
  std::string qualified = full.substr(0, open);
  std::string name = qualified;
  const std::size_t scope = name.rfind("::");
  if (scope != std::string::npos) {
    name.erase(0, scope + 2);
  }
  return {name, qualified, full};
}

// The result is a view into symbol's own characters and lives no longer than they do.
std::string_view mangled_base(std::string_view symbol) {
  if (!symbol.starts_with("_Z")) {
    return {};
  }
  symbol.remove_prefix(2);
  if (symbol.starts_with('L')) {  // internal linkage
    symbol.remove_prefix(1);
  }
  const bool nested = symbol.starts_with('N');
  if (nested) {
    symbol.remove_prefix(1);
    while (!symbol.empty() && (symbol[0] == 'K' || symbol[0] == 'V' || symbol[0] == 'r' || symbol[0] == 'R' ||
                               symbol[0] == 'O')) {
      symbol.remove_prefix(1);
    }
  }
  if (symbol.starts_with("St")) {
    symbol.remove_prefix(2);
  }
  std::string_view last;
  while (!symbol.empty() && symbol[0] >= '0' && symbol[0] <= '9') {
    std::size_t length = 0;
    // The bound keeps length from overflowing on an endless run of digits.
    while (!symbol.empty() && symbol[0] >= '0' && symbol[0] <= '9' && length < 100000) {
      length = length * 10 + static_cast<std::size_t>(symbol[0] - '0');
      symbol.remove_prefix(1);
    }
    if (length == 0 || length > symbol.size()) {
      return {};
    }
    last = symbol.substr(0, length);
    symbol.remove_prefix(length);
    if (!nested) {
      break;
    }
  }
  return last;
}

}  // namespace check
