#include <gtest/gtest.h>


#include "convert/builders.h"
#include "convert/pdf/pdf.h"

namespace convert::testing {
namespace {

using pdf::PageContent;
using pdf::TextRun;

TextRun run(double size, double x, double y, const std::string& text, double w = -1) {
  // Without an explicit width, a run is as wide as its text at half the size per character.
  return TextRun{size, x, y, w >= 0 ? w : 0.5 * size * static_cast<double>(text.size()), text};
}

PageContent page(const std::vector<TextRun>& runs) { return PageContent{true, pdf::groupRows(runs)}; }

std::string assembled(const std::vector<PageContent>& pages) {
  base::Result<std::string> out = pdf::assemble(pages);
  EXPECT_TRUE(out.ok()) << out.error().message();
  return out.value_or("");
}

TEST(PdfLayout, HeadingsByRatioToTheBodySize) {
  std::vector<TextRun> runs = {
      run(20, 72, 700, "Big"),        run(12, 72, 650, "Twelve"),     run(11, 72, 600, "Eleven"),
      run(10, 72, 550, "body text one"), run(10, 72, 536, "body text two"), run(10, 72, 522, "body text three"),
      run(14, 72, 450, "Fourteen"),
  };
  EXPECT_EQ(assembled({page(runs)}),
            "# Big\n\n### Twelve\n\nEleven\n\nbody text one body text two body text three\n\n## Fourteen\n");
}

TEST(PdfLayout, BodySizeIsTheSizeCarryingMostText) {
  std::vector<TextRun> runs = {run(12, 72, 700, "abcdef"), run(10, 72, 680, "abcd")};  // 60 % / 40 %
  EXPECT_EQ(pdf::bodySize({page(runs)}), 12);
  EXPECT_EQ(pdf::bodySize({page({run(12.3, 0, 0, "ab"), run(11.7, 0, 100, "ab")})}), 11.5);  // tie: smaller
  EXPECT_EQ(pdf::bodySize({page({run(12.25, 0, 0, "x")})}), 12.5);  // halves away from zero
  EXPECT_EQ(pdf::bodySize({}), 0);
}

TEST(PdfLayout, JoinsRunsByGap) {
  EXPECT_EQ(pdf::rowText({run(10, 0, 0, "Hel", 20), run(10, 20.5, 0, "lo", 10)}), "Hello");
  EXPECT_EQ(pdf::rowText({run(10, 0, 0, "Hel", 20), run(10, 23, 0, "lo", 10)}), "Hel lo");
  EXPECT_EQ(pdf::rowText({run(10, 0, 0, "a ", 20), run(10, 30, 0, "b", 10)}), "a b");
  EXPECT_EQ(pdf::rowText({run(10, 0, 0, "x\uFFFDy  z\t", 20)}), "x y z");
}

TEST(PdfLayout, GroupsRowsTopFirstAndOrdersRunsByX) {
  std::vector<pdf::Row> rows = pdf::groupRows(
      {run(10, 200, 100, "right"), run(10, 0, 101.5, "left"), run(10, 0, 200, "top"), run(10, 0, 50, ""),
       run(10, 50, 80, "second", 0), run(10, 10, 80, "first", 0)});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(pdf::rowText(rows[0].texts), "top");
  EXPECT_EQ(pdf::rowText(rows[1].texts), "left right");
  EXPECT_EQ(rows[1].y, 100);
  // A row with an unknown width keeps the reader's order (and its gaps mean nothing).
  EXPECT_EQ(pdf::rowText(rows[2].texts), "secondfirst");
}

TEST(PdfLayout, ParagraphsByVerticalGap) {
  std::vector<TextRun> runs = {run(10, 72, 700, "one"), run(10, 72, 686, "two"), run(10, 72, 666, "three")};
  EXPECT_EQ(assembled({page(runs)}), "one two\n\nthree\n");
}

TEST(PdfLayout, UnreadablePagesAreCountedAndNoted) {
  PageContent broken{false, {}};
  EXPECT_EQ(assembled({page({run(10, 0, 0, "one")}), broken, page({run(10, 0, 0, "three")})}),
            "one\n\n---\n\nthree\n\n---\n\n*1 page(s) could not be read*\n");
  base::Result<std::string> none = pdf::assemble({broken, page({}), broken});
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().message(), "malformed PDF: 2 unreadable page(s)");
  base::Result<std::string> empty = pdf::assemble({page({}), page({run(10, 0, 0, " ")})});
  ASSERT_FALSE(empty.ok());
  EXPECT_TRUE(empty.error() == ErrNoExtractableText);
}

TEST(PdfLayout, TextIsNotEscaped) {
  EXPECT_EQ(assembled({page({run(10, 0, 0, "# not a heading")})}), "# not a heading\n");
}

base::Result<std::string> convertPdf(const std::string& data, const std::string& password = "") {
  return pdf::NewConverter()->Convert(data, password);
}

TEST(Pdf, ReadsHeadingsAndParagraphsFromARealFile) {
  std::string doc = makePdf({
      {{24, 72, 700, "Report"}, {12, 72, 660, "First line of body"}, {12, 72, 646, "continues here."},
       {12, 72, 610, "A new paragraph"}, {12, 300, 610, "on one row."}},
      {},
      {{12, 72, 700, "Last page (c) 100%"}},
  });
  base::Result<std::string> md = convertPdf(doc);
  ASSERT_TRUE(md.ok()) << md.error().message();
  EXPECT_EQ(*md,
            "# Report\n\nFirst line of body continues here.\n\nA new paragraph on one row.\n\n---\n\n"
            "Last page (c) 100%\n");
}

TEST(Pdf, ImageOnlyHasNoText) {
  base::Result<std::string> md = convertPdf(makeImageOnlyPdf());
  ASSERT_FALSE(md.ok());
  EXPECT_TRUE(md.error() == ErrNoExtractableText);
}

TEST(Pdf, PasswordsOpenOnlyWithTheRightOne) {
  // Encrypted (AES-256) with the user password "secret" and another owner password.
  std::string doc = readFixture("encrypted.pdf");
  ASSERT_FALSE(doc.empty());
  for (const char* wrong : {"", "wrong", "Secret"}) {
    base::Result<std::string> md = convertPdf(doc, wrong);
    ASSERT_FALSE(md.ok()) << wrong;
    EXPECT_TRUE(md.error() == ErrPasswordProtected) << wrong << ": " << md.error().message();
  }
  base::Result<std::string> md = convertPdf(doc, "secret");
  ASSERT_TRUE(md.ok()) << md.error().message();
  EXPECT_EQ(*md, "# Locked\n\nThe secret text.\n");
}

TEST(Pdf, UnsupportedEncryptionIsNotAPasswordQuestion) {
  std::string doc = makePdf({{{12, 72, 700, "text"}}});
  const std::string root = "/Root 1 0 R >>";
  doc.replace(doc.rfind(root), root.size(), "/Root 1 0 R /Encrypt << /Filter /Unknown /V 1 /R 1 >> /ID [<00> <00>] >>");
  base::Result<std::string> md = convertPdf(doc);
  ASSERT_FALSE(md.ok());
  EXPECT_EQ(md.error().message().rfind("unsupported PDF encryption: ", 0), 0u) << md.error().message();
  EXPECT_NE(md.error().message().find("Unknown"), std::string::npos);
}

TEST(Pdf, MalformedFilesNameTheProblem) {
  base::Result<std::string> md = convertPdf("%PDF-1.4\nnothing else");
  ASSERT_FALSE(md.ok());
  EXPECT_EQ(md.error().message().rfind("malformed PDF: ", 0), 0u) << md.error().message();
  EXPECT_GT(md.error().message().size(), std::string("malformed PDF: ").size());
}

}  // namespace
}  // namespace convert::testing
