// cli: opens libvelk.so through the dynamic loader, calls Add, Subtract,
// Multiply and Divide with 10 and 5, and prints one line per call.
//
// The whole run is start-up cost, so the program uses only the C library:
// each line is built in a stack buffer and handed to standard output in one
// write, and nothing is buffered across calls.
#include <dlfcn.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <span>
#include <string_view>

namespace {

// Every bound function has this signature. Greeting's Add is declared
// int32_t(int32_t, int32_t); calling it through this type is sound for our
// operands on x86-64 System V: the callee reads the low halves of the same
// registers that carry 10 and 5, and returns its sum in eax, and a write to
// eax zero-extends into rax, so a non-negative 32-bit sum reads back as the
// same 64-bit value.
extern "C" {
using Op = std::int64_t (*)(std::int64_t, std::int64_t);
}

constexpr const char *kLibrary = "libvelk.so";
// Immediate binding, local scope: a library with an unresolvable reference
// fails here rather than in the middle of the run.
constexpr int kOpenMode = RTLD_NOW | RTLD_LOCAL;
static_assert(kOpenMode == 2);

constexpr std::int64_t kA = 10;
constexpr std::int64_t kB = 5;
constexpr std::string_view kNames[] = {"Add", "Subtract", "Multiply", "Divide"};

constexpr std::string_view kOpenFailed = "无法加载动态链接库: ";
constexpr std::string_view kNotFound = "无法找到函数: ";

// Longest name, "(", a, ", ", b, ") = ", a 64-bit result, "\n".
constexpr std::size_t kDigits64 = 20;  // "-9223372036854775808"
constexpr std::size_t kLineMax = 8 + 1 + kDigits64 + 2 + kDigits64 + 4 + kDigits64 + 1;

iovec piece(std::string_view s) {
  // writev only reads through iov_base; the cast drops const for its type.
  return {const_cast<char *>(s.data()), s.size()};
}

// Hands the pieces to standard output in one writev. A short write (a full
// pipe, a signal) is finished by further calls so that no byte is lost; an
// error ends the line, since there is nowhere left to report it.
void put(std::span<iovec> parts) {
  while (!parts.empty()) {
    const ssize_t n = ::writev(STDOUT_FILENO, parts.data(), static_cast<int>(parts.size()));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return;
    }
    auto done = static_cast<std::size_t>(n);
    while (!parts.empty() && done >= parts.front().iov_len) {
      done -= parts.front().iov_len;
      parts = parts.subspan(1);
    }
    if (!parts.empty()) {
      parts.front().iov_base = static_cast<char *>(parts.front().iov_base) + done;
      parts.front().iov_len -= done;
    }
  }
}

// Writes what + the loader's text + "\n" and gives the exit status 1. The
// loader's text is copied as it is, however long.
int fail(std::string_view what, const char *why) {
  iovec line[] = {piece(what), piece(why != nullptr ? why : ""), piece("\n")};
  put(line);
  return 1;
}

char *append(char *out, std::string_view s) {
  std::memcpy(out, s.data(), s.size());
  return out + s.size();
}

void print_result(std::string_view name, std::int64_t result) {
  char line[kLineMax];
  char *p = append(line, name);
  p = append(p, "(");
  p = std::to_chars(p, p + kDigits64, kA).ptr;
  p = append(p, ", ");
  p = std::to_chars(p, p + kDigits64, kB).ptr;
  p = append(p, ") = ");
  p = std::to_chars(p, p + kDigits64, result).ptr;
  p = append(p, "\n");
  iovec whole[] = {{line, static_cast<std::size_t>(p - line)}};
  put(whole);
}

}  // namespace

int main() {
  // A bare name, so the loader's own search path decides which file it is.
  void *const lib = ::dlopen(kLibrary, kOpenMode);
  if (lib == nullptr) {
    return fail(kOpenFailed, ::dlerror());
  }

  // All four are resolved before the first call. A symbol's value may
  // legitimately be null, so success is told by dlerror, not by the pointer.
  Op ops[std::size(kNames)];
  for (std::size_t i = 0; i < std::size(kNames); ++i) {
    ::dlerror();
    void *const sym = ::dlsym(lib, kNames[i].data());
    if (const char *why = ::dlerror(); why != nullptr) {
      return fail(kNotFound, why);
    }
    ops[i] = reinterpret_cast<Op>(sym);
  }

  // One line per call, written before the next call, so the lines already
  // out survive a later function that crashes.
  for (std::size_t i = 0; i < std::size(kNames); ++i) {
    print_result(kNames[i], ops[i](kA, kB));
  }
  // The handle stays open: the process exit releases it.
  return 0;
}
