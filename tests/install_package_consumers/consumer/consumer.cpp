// A C++ program using the installed greeting library. Kept to C++98, so
// that it builds at whatever standard the compiler defaults to.
#include <greeting.h>

#include <cstdio>
#include <cstring>
#include <limits>

int main() {
  const char *text = Greeting("World");
  const int32_t sum = Add(std::numeric_limits<int32_t>::max(), 1);
  std::printf("%s %ld\n", text, static_cast<long>(sum));
  return std::strcmp(text, "Hello, World!") == 0 && sum == std::numeric_limits<int32_t>::min() ? 0 : 1;
}
