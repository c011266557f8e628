// cli: opens libvelk.so through the dynamic loader, calls Add, Subtract,
// Multiply and Divide with 10 and 5, and prints one line per call.
//
// The whole run is start-up cost, so the program uses only the C library
// and keeps its imports few: each one is a symbol the loader binds before
// main. Every line is built in a stack buffer and handed to standard output
// in one write; nothing is buffered across calls. A line that standard
// output will not take ends the run with status 1 and a line on standard
// error, so a failed write is never reported as success.
#include <dlfcn.h>
#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

constexpr std::string_view kOpenFailed = "无法加载动态链接库: ";
constexpr std::string_view kNotFound = "无法找到函数: ";
constexpr std::string_view kWriteFailed = "无法写入标准输出: ";

constexpr std::size_t kDigits64 = 20;  // "-9223372036854775808"

// One row of the operation table, laid out at compile time: the symbol
// for dlsym and the fixed start of its line, "Name(10, 5) = ". Plain
// arrays, so the table needs no relocation and copying a prefix is a few
// moves of constant size.
struct Entry {
  char symbol[16]{};
  char prefix[48]{};
  std::size_t prefix_size = 0;
};

constexpr Entry entry(std::string_view name) {
  Entry e;
  std::size_t n = 0;
  const auto append = [&](std::string_view s) {
    for (const char c : s) {
      e.prefix[n++] = c;
    }
  };
  const auto put_decimal = [&](std::int64_t v) {
    char digits[kDigits64]{};
    std::size_t count = 0;
    const bool negative = v < 0;
    // Works on the negative value, which also holds INT64_MIN.
    for (std::int64_t rest = negative ? v : -v; count == 0 || rest != 0; rest /= 10) {
      digits[count++] = static_cast<char>('0' - rest % 10);
    }
    if (negative) {
      e.prefix[n++] = '-';
    }
    while (count > 0) {
      e.prefix[n++] = digits[--count];
    }
  };
  for (std::size_t i = 0; i < name.size(); ++i) {
    e.symbol[i] = name[i];
  }
  append(name);
  append("(");
  put_decimal(kA);
  append(", ");
  put_decimal(kB);
  append(") = ");
  e.prefix_size = n;
  return e;
}

// Resolved, called and printed in this order.
constexpr Entry kTable[] = {entry("Add"), entry("Subtract"), entry("Multiply"), entry("Divide")};
static_assert(std::string_view(kTable[1].prefix) == "Subtract(10, 5) = ");

iovec piece(std::string_view s) {
  // writev only reads through iov_base; the cast drops const for its type.
  return {const_cast<char *>(s.data()), s.size()};
}

// Waits until standard output, non-blocking and full, takes bytes again.
// Returns 0, or the errno of a poll that failed.
int wait_writable() {
  pollfd out{STDOUT_FILENO, POLLOUT, 0};
  while (::poll(&out, 1, -1) < 0) {
    if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

// Hands every byte of parts to standard output, in order: a short write
// goes on with the rest, an interrupted one is retried, and one that would
// block waits for room. Returns 0, or the errno of the write that failed.
// In the ordinary case this is one writev.
int write_all(std::span<iovec> parts) {
  static_assert(EAGAIN == EWOULDBLOCK);
  for (;;) {
    while (!parts.empty() && parts.front().iov_len == 0) {
      parts = parts.subspan(1);
    }
    if (parts.empty()) {
      return 0;
    }
    const ssize_t n = ::writev(STDOUT_FILENO, parts.data(), static_cast<int>(parts.size()));
    if (n < 0) {
      const int e = errno;
      if (e == EINTR) {
        continue;
      }
      if (e != EAGAIN) {
        return e;
      }
      if (const int p = wait_writable(); p != 0) {
        return p;
      }
      continue;
    }
    // Nothing taken from a non-empty write: treated as a full device, as
    // the usual tools do, rather than spinning on it.
    if (n == 0) {
      return ENOSPC;
    }
    for (auto done = static_cast<std::size_t>(n); done > 0;) {
      iovec &first = parts.front();
      const std::size_t taken = done < first.iov_len ? done : first.iov_len;
      first.iov_base = static_cast<char *>(first.iov_base) + taken;
      first.iov_len -= taken;
      done -= taken;
      if (first.iov_len == 0) {
        parts = parts.subspan(1);
      }
    }
  }
}

// Writes parts whole, or says on standard error why standard output would
// not take them. Whether that line gets out is not looked at: there is
// nowhere left to report it.
bool put(std::span<iovec> parts) {
  const int e = write_all(parts);
  if (e == 0) {
    return true;
  }
  iovec line[] = {piece(kWriteFailed), piece(::strerror(e)), piece("\n")};
  [[maybe_unused]] const ssize_t written = ::writev(STDERR_FILENO, line, static_cast<int>(std::size(line)));
  return false;
}

// Writes what + the loader's text + "\n" and gives the exit status 1. The
// loader's text is copied as it is, however long.
int fail(std::string_view what, const char *why) {
  iovec line[] = {piece(what), piece(why != nullptr ? why : ""), piece("\n")};
  static_cast<void>(put(line));
  return 1;
}

bool print_result(const Entry &e, std::int64_t result) {
  char line[sizeof e.prefix + kDigits64 + 1];
  std::memcpy(line, e.prefix, sizeof e.prefix);
  char *const digits = line + e.prefix_size;
  char *const end = std::to_chars(digits, digits + kDigits64, result).ptr;
  *end = '\n';
  iovec whole[] = {{line, static_cast<std::size_t>(end + 1 - line)}};
  return put(whole);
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
  Op ops[std::size(kTable)];
  for (std::size_t i = 0; i < std::size(kTable); ++i) {
    ::dlerror();
    void *const sym = ::dlsym(lib, kTable[i].symbol);
    if (const char *why = ::dlerror(); why != nullptr) {
      return fail(kNotFound, why);
    }
    ops[i] = reinterpret_cast<Op>(sym);
  }

  // One line per call, written before the next call, so the lines already
  // out survive a later function that crashes.
  // A line that cannot be written ends the run before the next call.
  for (std::size_t i = 0; i < std::size(kTable); ++i) {
    if (!print_result(kTable[i], ops[i](kA, kB))) {
      return 1;
    }
  }
  // The handle stays open: the process exit releases it.
  return 0;
}
