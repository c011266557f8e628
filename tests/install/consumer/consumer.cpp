// A C++ program using the installed greeting library.
#include <greeting.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string_view>

// Adding 1 to 2147483647 must wrap to -2147483648; the exit status is 0 only when both that sum
// and the greeting match.
int main() {
  const std::string_view text = Greeting("World");
  const std::int32_t sum = Add(std::numeric_limits<std::int32_t>::max(), 1);
  std::printf("%.*s %ld\n", static_cast<int>(text.size()), text.data(), static_cast<long>(sum));
  return text == "Hello, World!" && sum == std::numeric_limits<std::int32_t>::min() ? 0 : 1;
}
