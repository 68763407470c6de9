// Which trimmed field texts count as numbers.
#include <gtest/gtest.h>

#include <string>

#include "table/table.h"

namespace {

TEST(Number, Syntax) {
  const struct {
    const char* text;
    bool number;
  } cases[] = {
      {"0", true},
      {"42", true},
      {"-1.5", true},
      {"+.5", true},
      {"5.", true},
      {"007", true},
      {"1e10", true},
      {"1E-5", true},
      {"-2.5e+3", true},
      {"0x1p-2", true},
      {"0X1.8P3", true},
      {"-0x.8p1", true},
      {"0x1A", true},
      {"Inf", true},
      {"-inf", true},
      {"+INFINITY", true},
      {"NaN", true},
      {"nan", true},
      {"", false},
      {".", false},
      {"-", false},
      {"e5", false},
      {"1e", false},
      {"1e+", false},
      {"1.2.3", false},
      {"1,000", false},
      {"1_000", false},
      {"--1", false},
      {"0x", false},
      {"0xp1", false},
      {"0x1p", false},
      {"0x1g", false},
      {"0x1e", true},  // "e" is a hexadecimal digit here
      {"infinit", false},
      {"infx", false},
      {"+nan", false},
      {"1 2", false},
      {"12abc", false},
      {"٣", false},  // digits of other scripts are text
  };
  for (const auto& c : cases) EXPECT_EQ(table::isNumber(c.text), c.number) << c.text;
}

TEST(Number, RangeOfADouble) {
  const struct {
    const char* text;
    bool number;
  } cases[] = {
      {"1e308", true},
      {"1.7976931348623157e308", true},
      {"1.7976931348623159e308", false},  // rounds beyond the largest double
      {"1.8e308", false},
      {"1e400", false},
      {"-1e400", false},
      {"0.0000000000000000000000000000000000001e345", true},
      {"1e99999999999999999999", false},
      {"1e-400", true},  // too small rounds to zero: still a number
      {"0e99999", true},
      {"0x1p1023", true},
      {"0x1.fffffffffffffp1023", true},
      {"0x1.fffffffffffff8p1023", false},
      {"0x1p1024", false},
      {"0x1p-2000", true},
  };
  for (const auto& c : cases) EXPECT_EQ(table::isNumber(c.text), c.number) << c.text;
  // The largest double written out in full, and one past it in the 17th digit.
  EXPECT_TRUE(table::isNumber("17976931348623157" + std::string(292, '0')));
  EXPECT_FALSE(table::isNumber("17976931348623159" + std::string(292, '0')));
}

}  // namespace
