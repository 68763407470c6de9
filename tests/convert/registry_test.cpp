/*
 * Checks how format names are normalised, how a registry accepts or refuses a converter, and how
 * lookups find it again. A stub converter supplies arbitrary format lists, so bad names and
 * clashes can be tried without real documents. The last tests turn to the built-in registry and
 * the texts of the shared errors.
 */
#include <gtest/gtest.h>

#include "convert/convert.h"

namespace convert {
namespace {

// Hands its formats over exactly as given; cleaning and checking them is left to the registry.
class Named : public Converter {
 public:
  explicit Named(std::vector<std::string> formats) : formats_(std::move(formats)) {}
  base::Result<std::string> Convert(std::string_view, std::string_view) const override {
    return std::string();
  }
  std::vector<std::string> Formats() const override { return formats_; }

 private:
  std::vector<std::string> formats_;
};

std::shared_ptr<const Converter> named(std::vector<std::string> formats) {
  return std::make_shared<Named>(std::move(formats));
}

// An empty result means the name was refused. Surrounding spaces and capitals are repaired, but a
// missing dot, a second dot or a path separator is not.
TEST(NormalizeFormat, AcceptsOnlySingleDotExtensions) {
  const std::pair<const char*, const char*> cases[] = {
      {".PDF ", ".pdf"}, {" .Docx", ".docx"}, {"pdf", ""},   {".", ""},
      {".tar.gz", ""},   {"./x", ""},         {".a\\b", ""}, {"", ""},
  };
  for (auto [in, want] : cases) EXPECT_EQ(normalizeFormat(in), want) << in;
}

TEST(Registry, RegistersAllFormatsOrNone) {
  struct Case {
    std::vector<std::string> formats;
    std::string error;
  };
  // Names are compared after normalising, so .x and .X clash. A refused name is quoted with its
  // quotes and newline escaped, which keeps the message on one line.
  const Case cases[] = {
      {{}, "convert: converter has no formats"},
      {{".x", ".X"}, "convert: converter repeats format .x"},
      {{".ok", "pdf"}, "convert: invalid format \"pdf\" (want an extension such as .pdf)"},
      {{".ok", "a\"b\n"}, "convert: invalid format \"a\\\"b\\n\" (want an extension such as .pdf)"},
      {{".ok", ".taken"}, "convert: format .taken is already registered"},
  };
  for (const Case& c : cases) {
    Registry r;
    // Each case gets a fresh registry with .taken already in it, so no case can affect the next.
    ASSERT_TRUE(r.registerConverter(named({".taken"})).ok());
    base::Status st = r.registerConverter(named(c.formats));
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().message(), c.error);
    // All-or-nothing: the formats before the bad one were not entered.
    EXPECT_FALSE(r.supported(".ok"));
    EXPECT_FALSE(r.supported(".x"));
  }
  Registry r;
  EXPECT_EQ(r.registerConverter(nullptr).error().message(), "convert: cannot register a nil converter");
}

// Lookup returns the very object that was registered, not a copy.
TEST(Registry, LooksUpLowerCased) {
  Registry r;
  auto c = named({".PDF ", ".Text"});
  ASSERT_TRUE(r.registerConverter(c).ok());
  EXPECT_EQ(r.lookup(".pdf"), c.get());
  EXPECT_EQ(r.lookup(".PDF"), c.get());
  EXPECT_TRUE(r.supported(".TEXT"));
  EXPECT_FALSE(r.supported("pdf"));
  EXPECT_EQ(r.lookup(".doc"), nullptr);
}

TEST(Registry, BuiltInConvertersCoverTheThreeFormats) {
  const Registry& r = Converters();
  for (const char* f : {".docx", ".pptx", ".pdf", ".DOCX"}) EXPECT_TRUE(r.supported(f)) << f;
  EXPECT_FALSE(r.supported(".doc"));
  // Different pointers show that the two formats do not share one converter.
  EXPECT_NE(r.lookup(".docx"), r.lookup(".pptx"));
}

TEST(SharedErrors, HaveTheirTexts) {
  EXPECT_EQ(ErrPasswordProtected.message(), "password-protected document");
  EXPECT_EQ(ErrNoExtractableText.message(), "no extractable text");
  EXPECT_FALSE(ErrPasswordProtected == ErrNoExtractableText);
}

}  // namespace
}  // namespace convert
