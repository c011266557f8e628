// The default libvelk.so, loaded as the driver loads it.
#include <dlfcn.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "build_paths.h"

namespace {

using Op = std::int64_t (*)(std::int64_t, std::int64_t);
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Opens the library once per suite and shares the handle among its tests. Arithmetic inherits the
// set-up and tear-down, so that suite opens and closes the library for itself.
class DefaultLibrary : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    lib_ = ::dlopen((std::string(build::kDefaultLibraryDir) + "/libvelk.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib_, nullptr) << ::dlerror();
  }
  static void TearDownTestSuite() { ::dlclose(lib_); }
  static Op op(const char *name) {
    void *const sym = ::dlsym(lib_, name);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and op has to return one.
    EXPECT_NE(sym, nullptr) << ::dlerror();
    return reinterpret_cast<Op>(sym);
  }
  static inline void *lib_ = nullptr;
};

TEST_F(DefaultLibrary, AddIsTheGreetingLibrarys) {
  Dl_info where{};
  // dlsym on a handle also searches the library's dependencies, so the address may lie outside
  // libvelk.so; dladdr tells which loaded object holds it.
  ASSERT_NE(::dladdr(reinterpret_cast<void *>(op("Add")), &where), 0);
  EXPECT_EQ(std::string(where.dli_fname).substr(std::string(where.dli_fname).rfind('/') + 1),
            "libgreeting.so.1");
  EXPECT_EQ(op("Add")(10, 5), 15);
}

struct Case {
  const char *op;
  std::int64_t a, b, result;
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.op << "(" << c.a << ", " << c.b << ")"; }

// "Divide_minus7_2", "Subtract_min_1": the operation and its operands.
std::string case_name(const Case &c) {
  // Test names may hold only letters, digits and underscores, so -7 becomes "minus7". kMin is
  // handled first because negating it would overflow.
  const auto number = [](std::int64_t v) {
    if (v == kMin) {
      return std::string("min");
    }
    if (v == kMax) {
      return std::string("max");
    }
    return v < 0 ? "minus" + std::to_string(-v) : std::to_string(v);
  };
  return std::string(c.op) + "_" + number(c.a) + "_" + number(c.b);
}

class Arithmetic : public DefaultLibrary, public ::testing::WithParamInterface<Case> {};

TEST_P(Arithmetic, WrapsAndNeverTraps) {
  const Case &c = GetParam();
  EXPECT_EQ(op(c.op)(c.a, c.b), c.result);
}

// Wrapping is modulo 2^64: kMax * 2 is 2^64 - 2, which reads as -2, and kMin - 1 comes round to
// kMax. Division truncates toward zero, so -7 / 2 is -3 and not -4. A zero divisor is expected to
// give 0, and kMin / -1, whose true quotient does not fit, to give kMin.
INSTANTIATE_TEST_SUITE_P(Cases, Arithmetic,
                         ::testing::Values(Case{"Subtract", 10, 5, 5}, Case{"Subtract", kMin, 1, kMax},
                                           Case{"Subtract", kMax, -1, kMin}, Case{"Multiply", 10, 5, 50},
                                           Case{"Multiply", kMax, 2, -2}, Case{"Multiply", kMin, -1, kMin},
                                           Case{"Divide", 10, 5, 2}, Case{"Divide", -7, 2, -3},
                                           Case{"Divide", 7, -2, -3}, Case{"Divide", 10, 0, 0},
                                           Case{"Divide", kMin, -1, kMin}, Case{"Divide", kMin, 1, kMin},
                                           Case{"Divide", 9, -1, -9}),
                         [](const auto &info) { return case_name(info.param); });

}  // namespace
