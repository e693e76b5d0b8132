// Counts written as text, for the title line, the HUD bar and the wall counters.
#pragma once

#include <cstdint>
#include <string>

// A count as the shortest decimal digit string, with a '-' only when negative: no digit
// grouping, no padding, no '+', whatever the locale.
std::string toDecimal(int32_t value);
