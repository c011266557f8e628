// Greeting against the formatted print that defines its text: for any name,
// the same bytes up to and including the NUL, in the same buffer every call.
// The name is handed over in an allocation that ends after the most of it
// that can fit, unterminated, so AddressSanitizer reports any read past it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "greeting.h"

namespace {
// What snprintf(buf, 256, "Hello, %s!", name) keeps of a name: the 255
// bytes before the NUL, less "Hello, ".
constexpr std::size_t kMostRead = 255 - std::string_view("Hello, ").size();
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::vector<char> terminated(data, data + size);
  terminated.push_back('\0');
  char expected[256];
  static_cast<void>(std::snprintf(expected, sizeof expected, "Hello, %s!", terminated.data()));

  const std::size_t kept = size < kMostRead ? size + 1 : kMostRead;
  const std::vector<char> name(terminated.begin(), terminated.begin() + static_cast<std::ptrdiff_t>(kept));
  const char *const text = Greeting(name.data());

  static const char *const first = text;
  if (text != first || std::memcmp(text, expected, std::strlen(expected) + 1) != 0) {
    std::abort();
  }
  return 0;
}
