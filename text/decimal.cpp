// Counts as decimal text, through std::to_chars, which never looks at the locale.
#include "text/decimal.h"

#include <charconv>

// to_chars never groups digits or pads.
std::string toDecimal(int32_t value) {
  char digits[12];  // "-2147483648" is the longest
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof(digits), value);
  return std::string(digits, end.ptr);
}
