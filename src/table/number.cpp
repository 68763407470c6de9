// Whether a field is a number: the syntax is checked here, and the value is
// only computed where it could be too large for a double.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string_view>
#include <system_error>

#include "base/utf8.h"
#include "table/table.h"

namespace table {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The digits of a mantissa: how many stand before the point, and the index
// (over all digits) of the first that is not zero, -1 when all are zero.
struct Mantissa {
  int64_t intDigits = 0;
  int64_t digits = 0;
  int64_t lead = -1;
  int leadValue = 0;
};

// Reads digits, an optional point and more digits from s[i]; false without
// any digit.
template <class Value>
bool readMantissa(std::string_view s, size_t& i, Value value, Mantissa& m) {
  bool point = false;
  for (; i < s.size(); ++i) {
    if (s[i] == '.' && !point) {
      point = true;
      continue;
    }
    const int v = value(s[i]);
    if (v < 0) break;
    if (v != 0 && m.lead < 0) {
      m.lead = m.digits;
      m.leadValue = v;
    }
    ++m.digits;
    if (!point) ++m.intDigits;
  }
  return m.digits > 0;
}

// Reads an exponent's optional sign and decimal digits from s[i] to the end,
// saturating far beyond any double; false when malformed.
bool readExponent(std::string_view s, size_t i, int64_t& exp) {
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  if (i >= s.size()) return false;
  int64_t e = 0;
  for (; i < s.size(); ++i) {
    if (!isDigit(s[i])) return false;
    e = std::min<int64_t>(e * 10 + (s[i] - '0'), 1'000'000'000);
  }
  exp = neg ? -e : e;
  return true;
}

// True when the number (syntax already checked) overflows a double; only
// values close to the largest double are converted to find out.
bool overflows(std::string_view digits, std::chars_format format, int64_t order, int64_t limit) {
  if (order < limit) return false;
  if (order > limit) return true;
  double v = 0;
  const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v, format);
  return r.ec == std::errc::result_out_of_range;
}

int bitLength(int v) {
  int n = 0;
  for (; v > 0; v >>= 1) ++n;
  return n;
}

// Plain decimals of up to 15 digits, the bulk of any numeric column, need
// neither the full syntax nor a range check.
bool isShortDecimal(std::string_view s) {
  if (s.empty() || s.size() > 16) return false;
  size_t i = s[0] == '-' || s[0] == '+' ? 1 : 0;
  bool point = false, digit = false;
  for (; i < s.size(); ++i) {
    if (isDigit(s[i])) {
      digit = true;
    } else if (s[i] == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digit;
}

}  // namespace

bool isNumber(std::string_view s) {
  if (isShortDecimal(s)) return true;
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  const std::string_view rest = s.substr(i);
  if (base::EqualFoldAscii(rest, "inf") || base::EqualFoldAscii(rest, "infinity")) return true;
  if (i == 0 && base::EqualFoldAscii(rest, "nan")) return true;

  Mantissa m;
  int64_t exp = 0;
  if (rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
    size_t j = 2;
    if (!readMantissa(rest, j, hexValue, m)) return false;
    if (j < rest.size()) {
      if (rest[j] != 'p' && rest[j] != 'P') return false;
      if (!readExponent(rest, j + 1, exp)) return false;
    }
    if (m.lead < 0) return true;
    // Binary order of the leading digit's top bit; doubles stop below 2^1024.
    const int64_t order = 4 * (m.intDigits - 1 - m.lead) + bitLength(m.leadValue) - 1 + exp;
    return !overflows(rest.substr(2), std::chars_format::hex, order, 1023);
  }

  size_t j = 0;
  if (!readMantissa(rest, j, [](char c) { return isDigit(c) ? c - '0' : -1; }, m)) return false;
  if (j < rest.size()) {
    if (rest[j] != 'e' && rest[j] != 'E') return false;
    if (!readExponent(rest, j + 1, exp)) return false;
  }
  if (m.lead < 0) return true;
  // Decimal order of the leading digit; the largest double is 1.8e308.
  const int64_t order = m.intDigits - 1 - m.lead + exp;
  return !overflows(rest, std::chars_format::general, order, 308);
}

}  // namespace table
