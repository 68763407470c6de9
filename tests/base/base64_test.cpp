#include "base/base64.h"

#include <gtest/gtest.h>

TEST(Base64, PaddingTable) {
  // The RFC 4648 test vectors.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(base::Base64(in), out) << in;
  EXPECT_EQ(base::Base64("\xff\xfe"), "//4=");
}
