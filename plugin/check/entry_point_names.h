// The four functions velk-cli resolves, in its order: written once for the
// checker and its helper, which is linked against the C library alone, so
// plain C strings.
#pragma once

namespace check {

inline constexpr const char *kEntryPoints[] = {"Add", "Subtract", "Multiply", "Divide"};

}  // namespace check
