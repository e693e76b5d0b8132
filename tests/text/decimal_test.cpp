// Counts as text: the shortest digit string, never grouped or padded, whatever the value.
#include <gtest/gtest.h>

#include <cstdint>

#include "text/decimal.h"

namespace {

TEST(Decimal, ShortestDigitsWithASignOnlyWhenNegative) {
  struct Case {
    int32_t value;
    const char* expected;
  };
  const Case cases[] = {{0, "0"},
                        {7, "7"},
                        {10, "10"},
                        {64, "64"},
                        {1000, "1000"},
                        {-5, "-5"},
                        {INT32_MAX, "2147483647"},
                        {INT32_MIN, "-2147483648"}};
  for (const Case& c : cases) {
    EXPECT_EQ(toDecimal(c.value), c.expected) << "value " << c.value;
  }
}

}  // namespace
