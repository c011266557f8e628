// What cli prints with a library whose four functions compute what their
// names say, the default libvelk.so among them.
#pragma once

#include <string_view>

namespace test {

inline constexpr std::string_view kFourLines =
    "Add(10, 5) = 15\n"
    "Subtract(10, 5) = 5\n"
    "Multiply(10, 5) = 50\n"
    "Divide(10, 5) = 2\n";

}  // namespace test
