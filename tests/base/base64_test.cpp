/*
 * Checks encoding against known vectors, decoding with strict refusal of malformed text, and the
 * streaming writer, whose sink must receive the same text as the one-shot call however the input
 * is split.
 */
#include "base/base64.h"

#include <gtest/gtest.h>

TEST(Base64, PaddingTable) {
  // The RFC 4648 test vectors.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(base::Base64(in), out) << in;
  // The six-bit groups are 63, 63 and 56, and both bytes are negative where char is signed.
  EXPECT_EQ(base::Base64("\xff\xfe"), "//4=");
}

TEST(Base64, DecodeRoundTripsAndRefusesWhatIsNotBase64) {
  std::string every;
  for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  for (std::string s : {std::string(), std::string("f"), std::string("fo"), std::string("foo"),
                        every, every + "x", every + "xy"}) {
    EXPECT_EQ(base::Base64Decode(base::Base64(s)), s) << s.size();
  }
  for (const char* bad : {"Zg=", "Zg", "Z===", "Zm9v!A==", "Zg==Zg==", "Zm=v", "Zm9\n"}) {
    EXPECT_FALSE(base::Base64Decode(bad).has_value()) << bad;
  }
}

TEST(Base64, WriterGivesTheSameTextForAnySplit) {
  std::string data;
  for (int i = 0; i < 1000; ++i) data += static_cast<char>((i * 37) & 0xFF);
  for (size_t step : {1u, 2u, 3u, 4u, 5u, 7u, 64u, 999u, 1000u}) {
    std::string out;
    base::Base64Writer w([&out](std::string_view piece) { out.append(piece); });
    for (size_t i = 0; i < data.size(); i += step) w.Put(std::string_view(data).substr(i, step));
    // 1000 bytes are 333 triples and one byte over, so the last padded group can only be settled
    // once the writer knows that no more input follows.
    w.Finish();
    EXPECT_EQ(out, base::Base64(data)) << step;
  }
}
