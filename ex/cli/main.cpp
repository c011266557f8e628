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
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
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
// perror adds ": " and the text for errno.
constexpr const char *kWriteFailed = "无法写入标准输出";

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

// Standard output's two system calls, writev and poll, go through
// syscall(2): one import serves both, where their wrappers would be two,
// each bound before main on every run under -z now. Each fails as its
// wrapper does, returning -1 with errno set.
ssize_t write_out(std::span<const iovec> parts) {
  return ::syscall(SYS_writev, STDOUT_FILENO, parts.data(), static_cast<int>(parts.size()));
}

// Waits until standard output, non-blocking and full, takes bytes again.
bool wait_writable() {
  pollfd out{STDOUT_FILENO, POLLOUT, 0};
  while (::syscall(SYS_poll, &out, 1, -1) < 0) {
    if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

// Hands every byte of parts to standard output, in order: a short write
// goes on with the rest, an interrupted one is retried, and one that would
// block waits for room. In the ordinary case this is one writev. On a
// failure, errno says why.
bool write_all(std::span<iovec> parts) {
  static_assert(EAGAIN == EWOULDBLOCK);
  for (;;) {
    while (!parts.empty() && parts.front().iov_len == 0) {
      parts = parts.subspan(1);
    }
    if (parts.empty()) {
      return true;
    }
    const ssize_t n = write_out(parts);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      if (errno != EAGAIN || !wait_writable()) {
        return false;
      }
      continue;
    }
    // Nothing taken from a non-empty write: treated as a full device, as
    // the usual tools do, rather than spinning on it.
    if (n == 0) {
      errno = ENOSPC;
      return false;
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
// not take them: perror gives "<kWriteFailed>: <errno's text>\n". Whether
// that line gets out is not looked at: there is nowhere left to report it.
bool put(std::span<iovec> parts) {
  if (write_all(parts)) {
    return true;
  }
  // perror is needed only here, so it is looked up now rather than bound at
  // every start. The lookup ends the life of the loader's last text, which
  // is no longer read; errno is kept across it.
  const int why = errno;
  auto *const report = reinterpret_cast<decltype(&::perror)>(::dlsym(RTLD_DEFAULT, "perror"));
  errno = why;
  if (report != nullptr) {
    report(kWriteFailed);
  }
  return false;
}

// The loader's text, measured here: an imported strlen would cost a symbol
// binding at every start for a text that is read only on a failure.
std::string_view text_of(const char *s) {
  if (s == nullptr) {
    return {};
  }
  std::size_t n = 0;
  while (s[n] != '\0') {
    ++n;
  }
  return {s, n};
}

// Writes what + the loader's text + "\n" and gives the exit status 1. The
// loader's text is copied as it is, however long.
int fail(std::string_view what, const char *why) {
  iovec line[] = {piece(what), piece(text_of(why)), piece("\n")};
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
  // One clearing call serves all four: each check that finds no error
  // leaves none behind.
  Op ops[std::size(kTable)];
  ::dlerror();
  for (std::size_t i = 0; i < std::size(kTable); ++i) {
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
