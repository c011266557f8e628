// C++ that uses the standard library: std::vector's template instances,
// weak definitions of default visibility, would be exported but for the
// export map.
#include <velk/plugin.h>

#include <cstdint>
#include <numeric>
#include <vector>

std::int64_t Add(std::int64_t a, std::int64_t b) {
  const std::vector<std::int64_t> terms{a, b};
  return std::accumulate(terms.begin(), terms.end(), std::int64_t{0});
}
std::int64_t Subtract(std::int64_t a, std::int64_t b) { return a - b; }
std::int64_t Multiply(std::int64_t a, std::int64_t b) { return a * b; }
std::int64_t Divide(std::int64_t a, std::int64_t b) { return a / b; }
