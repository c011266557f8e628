#include "greeting.h"

#include <cstdint>
#include <cstdio>

namespace {
constexpr std::size_t kBufSize = 256;
// Static, so zero-filled at load and shared by every call; hidden by the
// anonymous namespace, so it never reaches the dynamic symbol table.
char buf[kBufSize];
}  // namespace

extern "C" [[gnu::visibility("default")]] const char *Greeting(const char *name) {
  // The name goes in as an argument, never as the format; snprintf cuts at
  // 255 bytes and always terminates. The length it would have needed is
  // nobody's business, so its result is dropped.
  static_cast<void>(std::snprintf(buf, kBufSize, "Hello, %s!", name));
  return buf;
}

extern "C" [[gnu::visibility("default")]] std::int32_t Add(std::int32_t a, std::int32_t b) {
  // Unsigned arithmetic wraps by definition; the conversion back is modular
  // since C++20, so overflow is defined and silent.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
