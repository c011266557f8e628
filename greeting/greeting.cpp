#include "greeting.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {
constexpr std::size_t kBufSize = 256;
constexpr std::string_view kHello = "Hello, ";
// The text is cut at 255 bytes, the NUL taking the last byte. What "Hello, "
// leaves of them is the most of a name that fits: a longer name loses its
// tail, one of exactly that length the "!". No byte of the name past those
// can reach the buffer, so none is read. greeting.h and greeting(3) state
// the number, and their test measures it here.
constexpr std::size_t kMaxName = kBufSize - 1 - kHello.size();
// What the C library's formatted print gives for a null string; callers
// that pass one (a None through ctypes, say) have always got this text.
constexpr const char *kNull = "(null)";

// Static, so zero-filled at load and shared by every call; hidden by the
// anonymous namespace, so it never reaches the dynamic symbol table.
char buf[kBufSize];
}  // namespace

extern "C" const char *Greeting(const char *name) {
  if (name == nullptr) {
    name = kNull;
  }
  // strnlen never returns more than its bound; the min says so to the
  // compiler, which then sees the copy below stay inside buf.
  const std::size_t n = std::min(::strnlen(name, kMaxName), kMaxName);
  std::memcpy(buf, kHello.data(), kHello.size());
  std::memcpy(buf + kHello.size(), name, n);
  char *const end = buf + kHello.size() + n;
  if (n < kMaxName) {
    end[0] = '!';
    end[1] = '\0';
  } else {
    end[0] = '\0';
  }
  return buf;
}

extern "C" std::int32_t Add(std::int32_t a, std::int32_t b) {
  // Unsigned arithmetic wraps by definition; the conversion back is modular
  // since C++20, so overflow is defined and silent.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
