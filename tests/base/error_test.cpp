/*
 * Pins how errors wrap, compare and travel in a Result: a wrapped error keeps the text of its
 * cause and still matches it through Is, which goes by identity and not by message.
 */
#include "base/error.h"

#include <gtest/gtest.h>

namespace base {
namespace {

const Error kSentinel = Error::New("password required");

TEST(Error, IsFindsSentinelThroughWrapsButNotByText) {
  // The cause is the first argument and fills %w, so 7 is left for %d.
  Error wrapped = Wrapf(Wrapf(kSentinel, "inner: %w"), "outer %d: %w", 7);
  EXPECT_EQ(wrapped.message(), "outer 7: inner: password required");
  EXPECT_TRUE(wrapped.Is(kSentinel));
  EXPECT_FALSE(Error::New("password required").Is(kSentinel));
  EXPECT_FALSE(kSentinel.Is(wrapped));
}

TEST(Error, WrapfKeepsLiteralPercent) {
  EXPECT_EQ(Wrapf(Error::New("x"), "100%% %w").message(), "100% x");
}

TEST(Result, CarriesValueOrError) {
  Result<int> good = 3;
  Result<int> bad = Errorf("bad %s", "input");
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(*good, 3);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message(), "bad input");
  EXPECT_EQ(bad.value_or(9), 9);
  Status fine = Ok();
  Status failed = Error::New("no");
  EXPECT_TRUE(fine.ok());
  EXPECT_EQ(failed.error().message(), "no");
}

}  // namespace
}  // namespace base
