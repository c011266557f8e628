// A header of the plugin's own, named in VELK_SOURCES as a prerequisite.
#pragma once

#include <cstdint>

constexpr std::int64_t kNoDivisor = 0;
