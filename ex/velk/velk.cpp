// The default libvelk.so. Add is not defined here: it comes from libgreeting,
// which this library depends on, and dlsym on our handle searches it too.
#include <velk/plugin.h>

#include <cstdint>

namespace {
// Unsigned arithmetic wraps by definition and the conversion back is modular
// (C++20), so no operand pair is undefined behaviour.
constexpr std::int64_t wrap(std::uint64_t v) { return static_cast<std::int64_t>(v); }
}  // namespace

std::int64_t Subtract(std::int64_t a, std::int64_t b) {
  return wrap(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}

std::int64_t Multiply(std::int64_t a, std::int64_t b) {
  return wrap(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}

// Truncates toward zero. The two inputs that would trap in hardware get
// defined results instead: x / 0 gives 0, and INT64_MIN / -1 wraps to INT64_MIN.
std::int64_t Divide(std::int64_t a, std::int64_t b) {
  if (b == 0) {
    return 0;
  }
  if (b == -1) {  // -a, wrapping for INT64_MIN
    return wrap(0 - static_cast<std::uint64_t>(a));
  }
  return a / b;
}
