/*
 * Covers how a version text is parsed, printed and ordered, and how Check uses that to place the
 * installed version against a fetched one. No network is needed: serve() and a failing function
 * take the place of the fetch, so the address given to Check is never contacted. Error messages
 * are compared in full, so rewording one means changing it here too.
 */
#include "updatecheck/updatecheck.h"

#include <gtest/gtest.h>

namespace {

using updatecheck::Relation;

TEST(ParseVersion, AcceptedForms) {
  struct Case {
    const char* text;
    uint64_t major, minor, patch;
    bool hasRelease;
    int64_t date;
    const char* revision;
    const char* raw;
  };
  // Blanks around the text, a leading "vok" and the "v" are dropped, and String() gives the text
  // without them. A build without a release has hasRelease false and zeros for the three numbers.
  // The last case is the largest value that fits.
  std::vector<Case> cases = {
      {"0.1.1+20260915A", 0, 1, 1, true, 20260915, "A", "0.1.1+20260915A"},
      {"vok v0.2.0+20261001A\n", 0, 2, 0, true, 20261001, "A", "0.2.0+20261001A"},
      {"  v10.20.30+20270101ZZ ", 10, 20, 30, true, 20270101, "ZZ", "10.20.30+20270101ZZ"},
      {"20270101A", 0, 0, 0, false, 20270101, "A", "20270101A"},
      {"18446744073709551615.0.0+20260101A", UINT64_MAX, 0, 0, true, 20260101, "A",
       "18446744073709551615.0.0+20260101A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto v = updatecheck::parseVersion(c.text);
    ASSERT_TRUE(v.ok()) << v.error().message();
    EXPECT_EQ(v->major, c.major);
    EXPECT_EQ(v->minor, c.minor);
    EXPECT_EQ(v->patch, c.patch);
    EXPECT_EQ(v->hasRelease, c.hasRelease);
    EXPECT_EQ(v->date, c.date);
    EXPECT_EQ(v->revision, c.revision);
    EXPECT_EQ(v->String(), c.raw);
  }
}

TEST(ParseVersion, RefusedForms) {
  struct Case {
    const char* text;
    const char* message;
  };
  // The message quotes only the half that failed. The text is split at the first '+', so
  // "1.2.3+20260101A+B" complains about "20260101A+B". A leading zero, seven digits or a
  // lower-case letter is enough to be refused.
  std::vector<Case> cases = {
      {"01.2.3+20260101A", "\"01.2.3\" (want MAJOR.MINOR.PATCH+YYYYMMDD revision)"},
      {"1.2+20260101A", "\"1.2\" (want MAJOR.MINOR.PATCH+YYYYMMDD revision)"},
      {"1.2.3.4+20260101A", "\"1.2.3.4\" (want MAJOR.MINOR.PATCH+YYYYMMDD revision)"},
      {"1.2.3+2026011A", "\"2026011A\" (want YYYYMMDD plus revision letters)"},
      {"1.2.3+20260101", "\"20260101\" (want YYYYMMDD plus revision letters)"},
      {"1.2.3+20260101a", "\"20260101a\" (want YYYYMMDD plus revision letters)"},
      {"1.2.3+20260101A+B", "\"20260101A+B\" (want YYYYMMDD plus revision letters)"},
      {"", "\"\" (want YYYYMMDD plus revision letters)"},
      {"<html>\"\x01", "\"<html>\\\"\\x01\" (want YYYYMMDD plus revision letters)"},
      {"18446744073709551616.0.0+20260101A",
       "strconv.ParseUint: parsing \"18446744073709551616\": value out of range"},
  };
  for (const Case& c : cases) {
    auto v = updatecheck::parseVersion(c.text);
    ASSERT_FALSE(v.ok()) << c.text;
    EXPECT_EQ(v.error().message(), c.message);
  }
}

// The release decides before the date, so 0.1.2 of 2020 is newer than 0.1.1 of 2026. Numbers
// compare by value, and a longer revision is newer: Z comes before AA, which plain string order
// would reverse.
TEST(CompareVersions, Ordering) {
  // Each text is older than the next.
  std::vector<const char*> ascending = {
      "20270101A",  // a build alone is older than any release
      "0.1.1+20260915A", "0.1.1+20260915B", "0.1.1+20260915Z", "0.1.1+20260915AA",
      "0.1.1+20260915AB", "0.1.1+20260916A", "0.1.2+20200101A", "0.2.0+20200101A",
      "1.0.0+20200101A", "10.0.0+20200101A",
  };
  for (size_t i = 0; i + 1 < ascending.size(); ++i) {
    auto a = updatecheck::parseVersion(ascending[i]);
    auto b = updatecheck::parseVersion(ascending[i + 1]);
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(a->compare(*b), -1) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_EQ(b->compare(*a), 1);
    EXPECT_EQ(a->compare(*a), 0);
  }
}

// Returns a fetch that ignores the address and answers with body, which it holds as its own copy.
updatecheck::FetchFunc serve(std::string body) {
  return [body](const std::string&) -> base::Result<std::string> { return body; };
}

TEST(Check, RelationsAndResults) {
  struct Case {
    std::string manifest;
    Relation relation;
    const char* latest;
  };
  // The installed version is 0.1.1+20260915A throughout. A bare build counts as older despite its
  // later date, hence Ahead. The last text is 100 + 15 + 13 = 128 bytes, the longest accepted; one
  // more line feed in the Errors test is refused.
  std::vector<Case> cases = {
      {"vok v0.2.0+20261001A\n", Relation::UpdateAvailable, "0.2.0+20261001A"},
      {"0.1.1+20260915A", Relation::UpToDate, "0.1.1+20260915A"},
      {"20270101A", Relation::Ahead, "20270101A"},
      {std::string(100, ' ') + "0.1.1+20260915B" + std::string(13, '\n'), Relation::UpdateAvailable,
       "0.1.1+20260915B"},  // exactly 128 bytes
  };
  for (const Case& c : cases) {
    auto r = updatecheck::Check(serve(c.manifest), "https://example.invalid/v", "0.1.1+20260915A");
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(r->Relation, c.relation) << c.manifest;
    EXPECT_EQ(r->Current, "0.1.1+20260915A");
    EXPECT_EQ(r->Latest, c.latest);
  }
}

TEST(Check, Errors) {
  base::Error offline = base::Error::New("curl is not installed — cannot check for updates");
  auto failing = [offline](const std::string&) -> base::Result<std::string> { return offline; };
  struct Case {
    updatecheck::FetchFunc fetch;
    std::string current;
    std::string message;
  };
  // The prefix tells which stage failed: the installed version, the contact with the server or the
  // published version.
  std::vector<Case> cases = {
      {nullptr, "0.1.1+20260915A", "update check has no way to fetch"},
      {serve("0.1.1+20260915A"), "0.1+x",
       "invalid installed version: \"0.1\" (want MAJOR.MINOR.PATCH+YYYYMMDD revision)"},
      {failing, "0.1.1+20260915A", "contact update server: curl is not installed — cannot check for updates"},
      {serve(std::string(100, ' ') + "0.1.1+20260915B" + std::string(14, '\n')), "0.1.1+20260915A",
       "update response is too large"},
      {serve("<html>"), "0.1.1+20260915A",
       "invalid published version: \"<html>\" (want YYYYMMDD plus revision letters)"},
  };
  for (const Case& c : cases) {
    auto r = updatecheck::Check(c.fetch, "https://example.invalid/v", c.current);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), c.message);
  }
  auto r = updatecheck::Check(failing, "https://example.invalid/v", "0.1.1+20260915A");
  // The added prefix must not hide the cause: the original error can still be recognised inside
  // the returned one.
  EXPECT_TRUE(r.error().Is(offline));
}

// Quotes, backslashes, tab and line feed get short escapes and other control characters numeric
// ones. Valid UTF-8 such as é stays as it is, while the stray byte 0xFF becomes \xff.
TEST(Quote, EscapesLikeTheFormatVerb) {
  EXPECT_EQ(updatecheck::Quote("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(updatecheck::Quote("\t\n\x7f"), "\"\\t\\n\\x7f\"");
  EXPECT_EQ(updatecheck::Quote("caf\xc3\xa9 \xff"), "\"caf\xc3\xa9 \\xff\"");
  EXPECT_EQ(updatecheck::Quote("\xc2\x85"), "\"\\u0085\"");
}

}  // namespace
