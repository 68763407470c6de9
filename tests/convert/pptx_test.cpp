/*
 * Builds small slide decks from hand-written XML, converts them and compares the Markdown
 * character by character, so a change in blank lines or the final newline fails too. Paragraphs go
 * into shapes, shapes into slides, and the slides into an archive. Decks that must convert go
 * through md, which fails the test on an error; tests that need their own archive entries or
 * expect an error call pptx and inspect the result.
 */
#include <gtest/gtest.h>

#include "convert/builders.h"
#include "convert/pptx/pptx.h"

namespace convert::testing {
namespace {

// `ppr` goes before the run as raw XML. Neither argument is escaped, so a & or < in the text would
// change the markup.
std::string para(const std::string& text, const std::string& ppr = "") {
  return "<a:p>" + ppr + "<a:r><a:t>" + text + "</a:t></a:r></a:p>";
}

// A shape; `ph` is the placeholder element ("" for a plain text box).
std::string shape(const std::string& ph, const std::string& paragraphs) {
  return "<p:sp><p:nvSpPr><p:cNvPr id=\"1\" name=\"s\"/><p:cNvSpPr/><p:nvPr>" + ph +
         "</p:nvPr></p:nvSpPr><p:txBody><a:bodyPr/>" + paragraphs + "</p:txBody></p:sp>";
}
std::string title(const std::string& text) { return shape("<p:ph type=\"title\"/>", para(text)); }
// The placeholder has an index but no type; its paragraphs come out as bullets, while those of a
// plain text box do not.
std::string body(const std::string& paragraphs) { return shape("<p:ph idx=\"1\"/>", paragraphs); }

// Rows may differ in length and are not padded here, which lets a test hand the converter a ragged
// table.
std::string table(const std::vector<std::vector<std::string>>& rows) {
  std::string t = "<p:graphicFrame><a:graphic><a:graphicData><a:tbl>";
  for (const auto& row : rows) {
    t += "<a:tr>";
    for (const std::string& cell : row) t += "<a:tc><a:txBody>" + para(cell) + "</a:txBody></a:tc>";
    t += "</a:tr>";
  }
  return t + "</a:tbl></a:graphicData></a:graphic></p:graphicFrame>";
}

base::Result<std::string> pptx(const std::string& data) { return pptx::NewConverter()->Convert(data, ""); }

// Uses EXPECT because ASSERT returns without a value and cannot compile here. After an error the
// caller compares with "", so its own check fails as well.
std::string md(const std::vector<std::string>& slides) {
  base::Result<std::string> out = pptx(makePptx(slides));
  EXPECT_TRUE(out.ok()) << out.error().message();
  return out.value_or("");
}

// Level 1 indents a bullet by two spaces. The second slide has no title, so its heading comes from
// its position in the deck.
TEST(Pptx, TitlesBulletsAndSlideSeparators) {
  std::string first = title("Plan") + body(para("a") + para("b", "<a:pPr lvl=\"1\"/>"));
  std::string second = shape("", para("x"));
  EXPECT_EQ(md({first, second}), "## Plan\n\n- a\n  - b\n\n---\n\n## Slide 2\n\nx\n");
}

// Levels are clamped: 42 gives sixteen spaces, the indent of level 8, and -2 gives none. An empty
// title is passed over, the next one becomes the heading, and a further title turns into a bullet.
TEST(Pptx, ShapesInDetail) {
  const std::pair<std::string, std::string> cases[] = {
      {body(para("a*b")), "## Slide 1\n\n- a\\*b\n"},
      {shape("<p:ph type=\"sldNum\"/>", para("7")) + shape("<p:ph type=\"ftr\"/>", para("foot")) +
           shape("<p:ph type=\"dt\"/>", para("today")) + shape("", para("kept")),
       "## Slide 1\n\nkept\n"},
      {body(para("no bullet", "<a:pPr><a:buNone/></a:pPr>") + para("deep", "<a:pPr lvl=\"42\"/>") +
            para("neg", "<a:pPr lvl=\"-2\"/>")),
       "## Slide 1\n\nno bullet\n\n                - deep\n- neg\n"},
      {title("") + title("Late title") + shape("<p:ph type=\"ctrTitle\"/>", para("Second")),
       "## Late title\n\n- Second\n"},
      {shape("", "<a:p><a:r><a:t> spaced\u00A0 out </a:t></a:r><a:br/><a:r><a:t>line</a:t></a:r>"
                 "<a:fld><a:t>9</a:t></a:fld></a:p>"),
       "## Slide 1\n\nspaced out line\n"},
      {"<p:grpSp>" + shape("", para("grouped")) + "</p:grpSp>", "## Slide 1\n\ngrouped\n"},
  };
  for (const auto& [shapes, want] : cases) EXPECT_EQ(md({shapes}), want) << shapes;
}

// The table stands before the text box in the slide but after it in the output. The one-cell row
// is filled up to the two columns of the header.
TEST(Pptx, TablesFollowTheSlideText) {
  std::string s = table({{"h1", "h|2"}, {"only"}}) + shape("", para("text"));
  EXPECT_EQ(md({s}), "## Slide 1\n\ntext\n\n| h1 | h\\|2 |\n| --- | --- |\n| only |  |\n");
}

// The prefix is `rel` instead of the usual `r`, so the id has to be found by its namespace. The
// unresolved id is skipped without using up a number: slide1.xml, third in the list, becomes Slide
// 2.
TEST(Pptx, SlideOrderFromThePresentation) {
  Entries entries = {
      {"ppt/slides/slide1.xml", slideXml(shape("", para("one")))},
      {"ppt/slides/slide3.xml", slideXml(title("Three"))},
      {"ppt/presentation.xml",
       "<p:presentation xmlns:p=\"p\" xmlns:rel=\"http://schemas.openxmlformats.org/officeDocument/2006/"
       "relationships\"><p:sldIdLst><p:sldId rel:id=\"A\"/><p:sldId rel:id=\"missing\"/>"
       "<p:sldId rel:id=\"B\"/></p:sldIdLst></p:presentation>"},
      {"ppt/_rels/presentation.xml.rels",
       "<Relationships><Relationship Id=\"A\" Target=\"slides/slide3.xml\"/>"
       "<Relationship Id=\"B\" Target=\"./slides/../slides/slide1.xml\"/></Relationships>"},
  };
  base::Result<std::string> out = pptx(makeZip(entries));
  ASSERT_TRUE(out.ok()) << out.error().message();
  EXPECT_EQ(*out, "## Three\n\n---\n\n## Slide 2\n\none\n");
}

TEST(Pptx, EnumeratedSlidesWithoutRelationships) {
  Entries entries = {
      {"ppt/slides/slide10.xml", slideXml(shape("", para("ten")))},
      {"ppt/slides/slide2.xml", slideXml(shape("", para("two")))},
      {"ppt/slides/slide1.xml", slideXml(shape("", para("one")))},
      {"ppt/slides/slideX.xml", slideXml(shape("", para("ignored")))},
      {"ppt/slides/_rels/slide1.xml.rels", "<Relationships/>"},
      {"ppt/presentation.xml", "<p:presentation xmlns:p=\"p\"/>"},
  };
  base::Result<std::string> out = pptx(makeZip(entries));
  ASSERT_TRUE(out.ok()) << out.error().message();
  EXPECT_EQ(*out,
            "## Slide 1\n\none\n\n---\n\n## Slide 2\n\ntwo\n\n---\n\n## Slide 3\n\nten\n");
}

TEST(Pptx, Errors) {
  const std::string compound = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0');
  const std::pair<std::string, std::string> cases[] = {
      {compound, "encrypted or legacy binary PowerPoint files are not supported"},
      {makeZip({{"ppt/other.xml", "<x/>"}}), "malformed PPTX: no slides found"},
      {makeZip({{"ppt/slides/slide1.xml", "<p:sld><unclosed>"}}),
       "malformed PPTX ppt/slides/slide1.xml: XML syntax error on line 1: no element found"},
  };
  for (const auto& [data, error] : cases) {
    base::Result<std::string> out = pptx(data);
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error().message(), error);
  }
  // Three slides without text: the generated "Slide N" headings must not count as content.
  base::Result<std::string> empty = pptx(makePptx({"", shape("", para("  ")), title("")}));
  ASSERT_FALSE(empty.ok());
  EXPECT_TRUE(empty.error() == ErrNoExtractableText);
}

}  // namespace
}  // namespace convert::testing
