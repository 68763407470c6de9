/*
 * Runs small Word documents through the DOCX converter and compares the Markdown it returns with
 * exact expected text. Builder functions wrap text in paragraph, run, list and cell markup, and
 * makeDocx or makeZip packs that into an archive held in memory. Styles, numbering and
 * relationships take part only where a test passes the matching part as an extra entry. Failures
 * are compared by message, except for a document without text, which is compared as an error
 * value. A few tests call the converter's helper functions directly.
 */
#include <gtest/gtest.h>

#include "convert/builders.h"
#include "convert/docx/docx.h"
#include "convert/text.h"

namespace convert::testing {
namespace {

// inner is pasted in as finished markup. The properties element is left out when ppr is empty, so
// p("") is a paragraph with nothing in it at all.
std::string p(const std::string& inner, const std::string& ppr = "") {
  return "<w:p>" + (ppr.empty() ? "" : "<w:pPr>" + ppr + "</w:pPr>") + inner + "</w:p>";
}
// The text goes into the XML as is, so a caller would have to escape & and < itself. xml:space
// marks blanks at the ends as part of the text, as in "The " followed by "new".
std::string r(const std::string& text, const std::string& rpr = "") {
  return "<w:r>" + (rpr.empty() ? "" : "<w:rPr>" + rpr + "</w:rPr>") + "<w:t xml:space=\"preserve\">" + text +
         "</w:t></w:r>";
}

// Hands back the whole result so that a test can look at the error; md is the variant for
// documents expected to convert.
base::Result<std::string> docx(const std::string& body, const Entries& extra = {}) {
  return docx::NewConverter()->Convert(makeDocx(body, extra), "");
}

std::string md(const std::string& body, const Entries& extra = {}) {
  base::Result<std::string> out = docx(body, extra);
  // A fatal ASSERT is not possible in a function that returns a value. The failure is recorded
  // here, and the empty string returned below then fails the caller's comparison as well.
  EXPECT_TRUE(out.ok()) << out.error().message();
  return out.value_or("");
}

// Each style offers a different source for a heading level: Custom only an outline level, where 0
// is the top, X1 only its name, and Heading7 an outline level on the wrong type of style.
const Entries kStyles = {{"word/styles.xml", wordXml("styles",
    "<w:style w:type=\"paragraph\" w:styleId=\"Custom\"><w:name w:val=\"Big\"/>"
    "<w:pPr><w:outlineLvl w:val=\"0\"/></w:pPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"X1\"><w:name w:val=\"heading 3\"/></w:style>"
    "<w:style w:type=\"character\" w:styleId=\"Heading7\"><w:pPr><w:outlineLvl w:val=\"0\"/></w:pPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Title\"><w:name w:val=\"Title\"/></w:style>")}};

TEST(Docx, HeadingsFromStylesAndOutlineLevels) {
  const std::pair<std::string, std::string> cases[] = {
      {"Heading2", "## Intro\n"},   // no styles part needed
      {"Custom", "# Intro\n"},      // outline level 0
      {"X1", "### Intro\n"},        // style name
      {"Title", "Intro\n"},         // not a heading
      {"Heading9", "###### Intro\n"},  // capped at 6
      {"Heading7", "###### Intro\n"},  // a character style's outline level is not read
  };
  for (const auto& [style, want] : cases) {
    // Heading2 and Heading9 are not defined in kStyles, so their levels can come only from the
    // style id itself.
    EXPECT_EQ(md(p(r("Intro"), "<w:pStyle w:val=\"" + style + "\"/>"), kStyles), want) << style;
  }
}

TEST(Docx, HeadingLevelOfStyleNames) {
  // Letter case, blanks around the name and a blank, underscore or hyphen before the digit make no
  // difference. The result 0 means no heading, which also covers a missing number, 0 and the
  // two-digit 10.
  const std::pair<const char*, int> cases[] = {{"Heading1", 1}, {"heading 2", 2}, {"Heading_3", 3},
                                               {"HEADING-4", 4}, {" Heading 5 ", 5}, {"Heading10", 0},
                                               {"Title", 0},     {"Heading", 0},   {"Heading0", 0}};
  for (auto [text, level] : cases) EXPECT_EQ(docx::headingLevel(text), level) << text;
}

// Paragraphs refer to the w:num ids 5 and 6, which lead to the abstract definitions 0 and 1. List
// 5 starts at 3 on its first level and gives no start for its second. List 6 defines only levels 0
// and 8, so the output shows which of the two an odd level ended up on.
const Entries kNumbering = {{"word/numbering.xml", wordXml("numbering",
    "<w:abstractNum w:abstractNumId=\"0\">"
    "<w:lvl w:ilvl=\"0\"><w:start w:val=\"3\"/><w:numFmt w:val=\"decimal\"/></w:lvl>"
    "<w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"lowerRoman\"/></w:lvl></w:abstractNum>"
    "<w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/></w:lvl>"
    "<w:lvl w:ilvl=\"8\"><w:numFmt w:val=\"decimal\"/></w:lvl></w:abstractNum>"
    "<w:num w:numId=\"5\"><w:abstractNumId w:val=\"0\"/></w:num>"
    "<w:num w:numId=\"6\"><w:abstractNumId w:val=\"1\"/></w:num>")}};

// ilvl is a string so that a test can pass a level that is not a number.
std::string item(const std::string& text, int num, const std::string& ilvl = "0") {
  return p(r(text), "<w:numPr><w:ilvl w:val=\"" + ilvl + "\"/><w:numId w:val=\"" + std::to_string(num) +
                        "\"/></w:numPr>");
}

TEST(Docx, NumberedListsCountAcrossAnEmptyParagraph) {
  // a and b take 3 and 4. The empty paragraph leaves a blank line but does not reset the counter,
  // so c is 5. The second level counts from 1 and prints plain digits although its format is
  // lowerRoman.
  std::string body = item("a", 5) + item("b", 5) + p("") + item("c", 5) + item("i", 5, "1") + item("ii", 5, "1");
  EXPECT_EQ(md(body, kNumbering), "3. a\n4. b\n\n5. c\n  1. i\n  2. ii\n");
}

TEST(Docx, BulletsAndOddLevels) {
  // An unknown list id gives a bullet, and the levels -3 and "x" are read as 0. The huge level is
  // held at 8, the decimal level of list 6, which gives 8 * 2 = 16 blanks and "1." in place of a
  // dash.
  std::string body = item("dot", 6) + item("unknown list", 99) + item("negative", 6, "-3") +
                     item("huge", 6, "1000000000") + item("text level", 6, "x");
  EXPECT_EQ(md(body, kNumbering),
            "- dot\n- unknown list\n- negative\n                1. huge\n- text level\n");
}

TEST(Docx, RunMarkers) {
  // The markers nest in a fixed order, with strikethrough innermost even where w:strike comes
  // first in the properties. A page break splits its paragraph in two around a rule, while a plain
  // break only adds two blanks and a newline.
  const std::pair<std::string, std::string> cases[] = {
      {r("x*y", "<w:b/><w:i/>"), "***x\\*y***\n"},
      {r("gone", "<w:strike/><w:b/><w:i/>"), "***~~gone~~***\n"},
      {r("cs", "<w:bCs/><w:dstrike/>"), "**~~cs~~**\n"},
      {r("seen") + r("hidden", "<w:vanish/>"), "seen\n"},
      {"<w:r><w:t>a</w:t><w:br/><w:t>b</w:t><w:tab/><w:t>c</w:t></w:r>", "a  \nb    c\n"},
      {"<w:r><w:t>up</w:t><w:br w:type=\"page\"/><w:t>down</w:t></w:r>", "up\n\n---\n\ndown\n"},
      {"<w:r><w:t>co</w:t><w:softHyphen/><w:t>op</w:t><w:noBreakHyphen/></w:r>", "co\u00ADop\u2011\n"},
  };
  for (const auto& [inner, want] : cases) EXPECT_EQ(md(p(inner)), want) << inner;
}

// rId1 spells its mode in capitals and must still count as external. rId2 has no TargetMode, which
// makes it a part inside the package that a reader of the Markdown could not follow.
const Entries kRels = {{"word/_rels/document.xml.rels",
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Target=\"docs/c d(1).html\" TargetMode=\"EXTERNAL\"/>"
    "<Relationship Id=\"rId2\" Target=\"media/image1.png\"/></Relationships>"}};

TEST(Docx, Hyperlinks) {
  // Blanks and parentheses in a target are percent-encoded because they could end a Markdown link
  // early. An internal target keeps its text without a link, and a link without text leaves
  // nothing behind.
  const std::pair<std::string, std::string> cases[] = {
      {"<w:hyperlink r:id=\"rId1\">" + r("see") + "</w:hyperlink>", "[see](docs/c%20d%281%29.html)\n"},
      {"<w:hyperlink w:anchor=\"top\">" + r("text") + "</w:hyperlink>", "[text](#top)\n"},
      {"<w:hyperlink r:id=\"rId2\">" + r("internal") + "</w:hyperlink>", "internal\n"},
      {"<w:hyperlink r:id=\"rId1\"></w:hyperlink>" + r("after"), "after\n"},
  };
  for (const auto& [inner, want] : cases) EXPECT_EQ(md(p(inner), kRels), want) << inner;
  EXPECT_EQ(docx::escapeLinkTarget("a b(c)d"), "a%20b%28c%29d");
}

TEST(Docx, ImagePlaceholders) {
  auto drawing = [](const std::string& attrs) {
    return "<w:r><w:drawing><wp:inline><wp:docPr id=\"1\" " + attrs + "/></wp:inline></w:drawing></w:r>";
  };
  // A description or title is preferred to the name. A name like "Picture 3" says nothing about
  // the image and gives way to "Image", while "Logo" is kept. The description is trimmed and its
  // asterisks are escaped.
  const std::pair<std::string, std::string> cases[] = {
      {drawing("name=\"Picture 3\""), "*[Image]*\n"},
      {drawing("name=\"Picture 3\" descr=\" A *cat* \""), "*[A \\*cat\\*]*\n"},
      {drawing("name=\"Chart\" title=\"Sales\""), "*[Sales]*\n"},
      {drawing("name=\"Logo\""), "*[Logo]*\n"},
      {"<w:r><w:pict/></w:r>", "*[Image]*\n"},
  };
  for (const auto& [inner, want] : cases) EXPECT_EQ(md(p(inner)), want) << inner;
}

std::string tc(const std::string& inner) { return "<w:tc>" + inner + "</w:tc>"; }

TEST(Docx, TablesPadShortRowsAndJoinCellParagraphs) {
  // The first row has two cells and sets the width, so the row holding only x and y gets an empty
  // second cell. The row without cells produces no line. Paragraphs in a cell are joined with
  // <br>, because a Markdown table row has to stay on one line.
  std::string table = "<w:tbl><w:tblPr/>"
                      "<w:tr>" + tc(p(r("a"))) + tc(p(r("b|c"))) + "</w:tr>"
                      "<w:tr>" + tc(p(r("x")) + p(r("y"))) + "</w:tr>"
                      "<w:tr></w:tr>"
                      "<w:tr>" + tc(item("one", 6) + item("two", 6)) + tc("") + "</w:tr></w:tbl>";
  EXPECT_EQ(md(p(r("Before")) + table, kNumbering),
            "Before\n\n| a | b\\|c |\n| --- | --- |\n| x<br>y |  |\n| - one<br>- two |  |\n");
}

TEST(Docx, TrackedChangesReadAsAccepted) {
  // Deletions appear inside a paragraph, around a whole one and inside a link, and each must
  // vanish without leaving a blank paragraph. Text moved away counts as deleted and text moved
  // here as inserted. The sdt and smartTag wrappers are looked through.
  std::string body =
      p(r("The ") + "<w:del><w:r><w:delText>old</w:delText></w:r></w:del>" + "<w:ins>" + r("new") + "</w:ins>" +
        r(" text")) +
      "<w:del>" + p(r("deleted paragraph")) + "</w:del>" + "<w:moveFrom>" + p(r("moved away")) + "</w:moveFrom>" +
      "<w:moveTo>" + p(r("moved here")) + "</w:moveTo>" +
      p("<w:hyperlink w:anchor=\"a\"><w:del><w:r><w:delText>was </w:delText></w:r></w:del>" + r("link") +
        "</w:hyperlink>") +
      "<w:sdt><w:sdtContent>" + p("<w:smartTag>" + r("wrapped") + "</w:smartTag>") + "</w:sdtContent></w:sdt>";
  EXPECT_EQ(md(body), "The new text\n\nmoved here\n\n[link](#a)\n\nwrapped\n");
}

TEST(Docx, DocumentLevelErrors) {
  struct Case {
    const char* name;
    std::string data;
    // Empty when the case should end in ErrNoExtractableText instead of a message.
    std::string error;
  };
  // The zeros come from the count constructor, since a string built from a plain literal would
  // stop at the first NUL. Together the two pieces make 512 bytes.
  const std::string compound = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0');
  // An error in the styles part names that part in its prefix, while one in the main document does
  // not. The last case has an empty body, so reaching the no-text error shows that
  // "./word/../word/document.xml" was found as word/document.xml.
  const Case cases[] = {
      {"compound file", compound, "encrypted or legacy binary Word documents are not supported"},
      {"no document part", makeZip({{"word/other.xml", "<x/>"}}), "malformed DOCX: word/document.xml is missing"},
      {"no body", makeZip({{"word/document.xml", "<w:document xmlns:w=\"w\"/>"}}),
       "malformed DOCX: document body is missing"},
      {"broken document", makeZip({{"word/document.xml", "<a><b></a>"}}),
       "malformed DOCX: XML syntax error on line 1: mismatched tag"},
      {"broken styles", makeDocx(p(r("x")), {{"word/styles.xml", "<styles>"}}),
       "malformed DOCX word/styles.xml: XML syntax error on line 1: no element found"},
      {"cleaned names", makeZip({{"./word/../word/document.xml", wordXml("document", "<w:body/>")}}), ""},
  };
  for (const Case& c : cases) {
    base::Result<std::string> out = docx::NewConverter()->Convert(c.data, "");
    ASSERT_FALSE(out.ok()) << c.name;
    if (c.error.empty()) {
      EXPECT_TRUE(out.error() == ErrNoExtractableText) << c.name << ": " << out.error().message();
    } else {
      EXPECT_EQ(out.error().message(), c.error) << c.name;
    }
  }
}

TEST(Docx, NoTextIsItsOwnError) {
  // No paragraph, an empty one, one of blanks and one of hidden text all count as having no text,
  // so the caller gets an error and not an empty success.
  for (const std::string& body : {std::string(), p(""), p(r("   ")), p(r("hidden", "<w:vanish/>"))}) {
    base::Result<std::string> out = docx(body);
    ASSERT_FALSE(out.ok()) << body;
    EXPECT_TRUE(out.error() == ErrNoExtractableText) << out.error().message();
  }
}

TEST(EscapeMarkdown, EscapesPunctuationAndReplacesUnprintables) {
  // The explicit length 5 keeps the NUL and the x after it in the input. A carriage return before
  // a newline is dropped and tabs stay, while a no-break space, a control character or an invalid
  // byte each becomes U+FFFD. Dots, parentheses, & and $ pass unescaped.
  const std::pair<std::string, std::string> cases[] = {
      {"\\`*_{}[]<>#+-|!", "\\\\\\`\\*\\_\\{\\}\\[\\]\\<\\>\\#\\+\\-\\|\\!"},
      {"a\r\nb\tc", "a\nb\tc"},
      {std::string("nul\0x", 5), "nul\uFFFDx"},
      {"nb\u00A0sp", "nb\uFFFDsp"},
      {"caf\u00E9 \u65E5\u672C 1.5 (ok) & $", "caf\u00E9 \u65E5\u672C 1.5 (ok) & $"},
      {"\x1b[31m", "\uFFFD\\[31m"},
      {"\xff", "\uFFFD"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(escapeMarkdown(in), want) << in;
}

}  // namespace
}  // namespace convert::testing
