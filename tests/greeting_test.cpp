// The greeting library as a C caller uses it: loaded by the loader and its
// two functions resolved by name. The types come from the public header, so
// the header is checked against the library too.
#include <dlfcn.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "greeting.h"

namespace {

class GreetingLibrary : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    lib_ = ::dlopen(std::string(build::kGreeting).c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib_, nullptr) << ::dlerror();
    greeting_ = reinterpret_cast<decltype(&::Greeting)>(::dlsym(lib_, "Greeting"));
    add_ = reinterpret_cast<decltype(&::Add)>(::dlsym(lib_, "Add"));
    ASSERT_NE(greeting_, nullptr);
    ASSERT_NE(add_, nullptr);
  }
  static void TearDownTestSuite() { ::dlclose(lib_); }

  static inline void *lib_ = nullptr;
  static inline decltype(&::Greeting) greeting_ = nullptr;
  static inline decltype(&::Add) add_ = nullptr;
};

struct Name {
  const char *label;
  std::string name;
  std::string text;   // the stored greeting
  bool null = false;  // pass a null pointer instead of name
};

// The most of a name that snprintf(buf, 256, "Hello, %s!", name) keeps: the
// 255 bytes before the NUL, less "Hello, ".
constexpr std::size_t kMostRead = 255 - std::string_view("Hello, ").size();

std::string repeat(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s += static_cast<char>('a' + i % 26);
  }
  return s;
}

// "x" then two-byte characters: 255 bytes stop after the first byte of one.
const std::string kTwoByte = [] {
  std::string s = "x";
  for (int i = 0; i < 150; ++i) {
    s += "\xc3\xa9";
  }
  return s;
}();

// Every byte value but NUL, twice over: 510 bytes, cut after kMostRead.
const std::string kAllBytes = [] {
  std::string s;
  for (int round = 0; round < 2; ++round) {
    for (int c = 1; c < 256; ++c) {
      s += static_cast<char>(c);
    }
  }
  return s;
}();

void PrintTo(const Name &n, std::ostream *os) { *os << n.label; }

class Greetings : public GreetingLibrary, public ::testing::WithParamInterface<Name> {};

TEST_P(Greetings, StoresTheTextCutAt255Bytes) {
  const char *text = greeting_(GetParam().null ? nullptr : GetParam().name.c_str());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text), GetParam().text);
  EXPECT_LE(std::strlen(text), 255U);
}

INSTANTIATE_TEST_SUITE_P(
    Names, Greetings,
    ::testing::Values(Name{"World", "World", "Hello, World!"},
                      Name{"FormatDirectives", "%s%n%x%%%99999d", "Hello, %s%n%x%%%99999d!"},
                      Name{"Backslashes", "\\n\\0\\", "Hello, \\n\\0\\!"},
                      Name{"EveryByteButNul", kAllBytes, "Hello, " + kAllBytes.substr(0, kMostRead)},
                      Name{"CutMidCharacter", kTwoByte, "Hello, " + kTwoByte.substr(0, kMostRead)},
                      // What the C library's formatted print gives for a null string.
                      Name{"Null", "", "Hello, (null)!", true}),
    [](const auto &info) { return std::string(info.param.label); });

// For every name length from 0 to 300: the text snprintf gives, cut at 255
// bytes, with the NUL right after it.
TEST_F(GreetingLibrary, MatchesSnprintfForEveryLengthUpTo300) {
  for (std::size_t n = 0; n <= 300; ++n) {
    const std::string name = repeat(n);
    char expected[256];
    static_cast<void>(std::snprintf(expected, sizeof expected, "Hello, %s!", name.c_str()));
    const char *const text = greeting_(name.c_str());
    ASSERT_STREQ(text, expected) << n << "-byte name";
    ASSERT_EQ(std::strlen(text), std::min<std::size_t>(n + 8, 255)) << n << "-byte name";
  }
}

TEST_F(GreetingLibrary, EveryCallSharesOneBuffer) {
  const char *first = greeting_("first");
  const char *second = greeting_("second");
  EXPECT_EQ(first, second);
  EXPECT_STREQ(first, "Hello, second!");
  // A short greeting after a long one is terminated where it ends.
  greeting_(repeat(300).c_str());
  EXPECT_STREQ(greeting_("x"), "Hello, x!");
}

struct Sum {
  std::int32_t a, b, sum;
};

void PrintTo(const Sum &s, std::ostream *os) { *os << "Add(" << s.a << ", " << s.b << ")"; }

// "Add_10_5", "Add_minus3_1": the operands, by value.
std::string sum_name(const Sum &s) {
  const auto number = [](std::int32_t v) {
    return v < 0 ? "minus" + std::to_string(-static_cast<std::int64_t>(v)) : std::to_string(v);
  };
  return "Add_" + number(s.a) + "_" + number(s.b);
}

class Sums : public GreetingLibrary, public ::testing::WithParamInterface<Sum> {};

TEST_P(Sums, WrapsModulo2To32) { EXPECT_EQ(add_(GetParam().a, GetParam().b), GetParam().sum); }

INSTANTIATE_TEST_SUITE_P(Add, Sums,
                         ::testing::Values(Sum{10, 5, 15}, Sum{-3, 1, -2}, Sum{INT32_MAX, 1, INT32_MIN},
                                           Sum{INT32_MIN, -1, INT32_MAX}, Sum{INT32_MIN, INT32_MIN, 0},
                                           Sum{INT32_MAX, INT32_MAX, -2}),
                         [](const auto &info) { return sum_name(info.param); });

}  // namespace
