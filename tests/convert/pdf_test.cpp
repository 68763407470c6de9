/*
 * Checks the PDF converter at two levels. The layout tests pass invented text runs to the steps
 * that group runs into rows, join a row's text, find the body size and assemble pages into
 * Markdown. Three of them compare the converter's own code with plain reference versions kept
 * here, on random input from fixed seeds, so that a failure repeats. The remaining tests convert
 * whole files, generated or stored, and cover passwords, damaged input, unusual font maps and
 * several threads at once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <thread>

#include "convert/builders.h"
#include "convert/pdf/pdf.h"
#include "convert/text.h"

namespace convert::testing {
namespace {

using pdf::PageContent;
using pdf::TextRun;

// A negative w asks for the default width, which leaves 0 free to mean an unknown width. Size 10
// with "ab" gives 0.5 * 10 * 2 = 10. The length is counted in bytes, so the default suits ASCII
// text.
TextRun run(double size, double x, double y, const std::string& text, double w = -1) {
  // Without an explicit width, a run is as wide as its text at half the size per character.
  return TextRun{size, x, y, w >= 0 ? w : 0.5 * size * static_cast<double>(text.size()), text};
}

// The true marks the page as readable; a page that could not be read is built by hand with false.
PageContent page(const std::vector<TextRun>& runs) {
  return PageContent{true, pdf::groupRows(runs)};
}

std::string assembled(const std::vector<PageContent>& pages) {
  base::Result<std::string> out = pdf::assemble(pages);
  EXPECT_TRUE(out.ok()) << out.error().message();
  return out.value_or("");
}

TEST(PdfLayout, HeadingsByRatioToTheBodySize) {
  // Size 10 carries 41 characters, far more than any other, and becomes the body size. The ratios
  // are then 2.0 for "#", 1.4 for "##" and 1.2 for "###", while 1.1 is still plain text. The three
  // body lines lie 14 apart and flow into one paragraph.
  std::vector<TextRun> runs = {
      run(20, 72, 700, "Big"),           run(12, 72, 650, "Twelve"),
      run(11, 72, 600, "Eleven"),        run(10, 72, 550, "body text one"),
      run(10, 72, 536, "body text two"), run(10, 72, 522, "body text three"),
      run(14, 72, 450, "Fourteen"),
  };
  EXPECT_EQ(assembled({page(runs)}),
            "# Big\n\n### Twelve\n\nEleven\n\nbody text one body text two body text three\n\n## "
            "Fourteen\n");
}

TEST(PdfLayout, BodySizeIsTheSizeCarryingMostText) {
  std::vector<TextRun> runs = {run(12, 72, 700, "abcdef"),
                               run(10, 72, 680, "abcd")};  // 60 % / 40 %
  // Six characters at size 12 outweigh four at size 10.
  EXPECT_EQ(pdf::bodySize({page(runs)}), 12);
  // Sizes are rounded to the nearest half before they are counted, so 12.3 becomes 12.5 and 11.7
  // becomes 11.5. Both carry two characters, and the tie goes to 11.5.
  EXPECT_EQ(pdf::bodySize({page({run(12.3, 0, 0, "ab"), run(11.7, 0, 100, "ab")})}),
            11.5);                                                  // tie: smaller
  EXPECT_EQ(pdf::bodySize({page({run(12.25, 0, 0, "x")})}), 12.5);  // halves away from zero
  // Without any text the result is 0, so code that divides by the body size has to expect it.
  EXPECT_EQ(pdf::bodySize({}), 0);
}

TEST(PdfLayout, JoinsRunsByGap) {
  // At size 10 a gap must exceed max(1, 0.15 * 10) = 1.5 to count as a blank. The first run ends
  // at 20, so a start at 20.5 continues the word and one at 23 begins a new one.
  EXPECT_EQ(pdf::rowText({run(10, 0, 0, "Hel", 20), run(10, 20.5, 0, "lo", 10)}), "Hello");
  EXPECT_EQ(pdf::rowText({run(10, 0, 0, "Hel", 20), run(10, 23, 0, "lo", 10)}), "Hel lo");
  // The gap of 10 is wide, but the text already ends in a blank, so no second one is added.
  EXPECT_EQ(pdf::rowText({run(10, 0, 0, "a ", 20), run(10, 30, 0, "b", 10)}), "a b");
  // U+FFFD counts as a blank, runs of blanks shrink to one, and the trailing tab is trimmed.
  EXPECT_EQ(pdf::rowText({run(10, 0, 0, "x\uFFFDy  z\t", 20)}), "x y z");
}

TEST(PdfLayout, GroupsRowsTopFirstAndOrdersRunsByX) {
  // "right" opens a row at y 100, and "left" at 101.5 joins it because the tolerance is max(2, 0.3
  // * 10) = 3. The row keeps the y of its first run, and sorting by x then puts "left" in front.
  // The run without text at y 50 must not open a row.
  std::vector<pdf::Row> rows = pdf::groupRows(
      {run(10, 200, 100, "right"), run(10, 0, 101.5, "left"), run(10, 0, 200, "top"),
       run(10, 0, 50, ""), run(10, 50, 80, "second", 0), run(10, 10, 80, "first", 0)});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(pdf::rowText(rows[0].texts), "top");
  EXPECT_EQ(pdf::rowText(rows[1].texts), "left right");
  EXPECT_EQ(rows[1].y, 100);
  // A row with an unknown width keeps the reader's order (and its gaps mean nothing).
  EXPECT_EQ(pdf::rowText(rows[2].texts), "secondfirst");
}

// The grouping and joining rules in their plainest form: every run tries each
// row in creation order; the row's text is joined, U+FFFD replaced, then
// collapsed. The converter's faster versions must agree with these exactly.
std::vector<pdf::Row> plainGroupRows(const std::vector<TextRun>& runs) {
  std::vector<pdf::Row> rows;
  for (const TextRun& run : runs) {
    if (run.text.empty()) continue;
    pdf::Row* home = nullptr;
    for (pdf::Row& row : rows) {
      // The first row that fits wins, even if a later one lies closer. The tolerance follows the
      // row's size, which can grow as runs join, so a run refused early on might fit the same row
      // later.
      if (std::fabs(row.y - run.y) <= std::max(2.0, 0.3 * row.size)) {
        home = &row;
        break;
      }
    }
    if (home == nullptr) {
      rows.push_back(pdf::Row{run.y, run.size, {}});
      // The pointer is used only within this turn of the loop, because a later push_back may move
      // the rows in memory.
      home = &rows.back();
    }
    // The order of the arguments matters for NaN: std::max returns the first one when the
    // comparison is false, so a run of size NaN cannot replace the row's size. In the same way a
    // row whose size is NaN keeps a tolerance of 2.
    home->size = std::max(home->size, run.size);
    home->texts.push_back(run);
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const pdf::Row& a, const pdf::Row& b) { return a.y > b.y; });
  for (pdf::Row& row : rows) {
    // One run without a positive width is enough to leave the whole row in the order it was read.
    // Otherwise runs are sorted by x, and those with equal x keep their order.
    if (std::all_of(row.texts.begin(), row.texts.end(), [](const TextRun& r) { return r.w > 0; })) {
      std::stable_sort(row.texts.begin(), row.texts.end(),
                       [](const TextRun& a, const TextRun& b) { return a.x < b.x; });
    }
  }
  return rows;
}

std::string plainRowText(const std::vector<TextRun>& runs) {
  std::string text;
  for (size_t i = 0; i < runs.size(); ++i) {
    if (i > 0) {
      double gap = runs[i].x - (runs[i - 1].x + runs[i - 1].w);
      // The gap runs from the end of the previous run to the start of this one, and the threshold
      // depends on the size of this one.
      if (gap > std::max(1.0, 0.15 * runs[i].size) && (text.empty() || text.back() != ' '))
        text += ' ';
    }
    text += runs[i].text;
  }
  std::string spaced;
  for (size_t i = 0; i < text.size();) {
    // Replacing only after the join also catches a U+FFFD whose three bytes are spread over two
    // runs, such as EF at the end of one and BF BD at the start of the next.
    if (text.compare(i, 3, "\xEF\xBF\xBD") == 0) {
      spaced += ' ';
      i += 3;
    } else {
      spaced += text[i++];
    }
  }
  return CollapseSpace(spaced);
}

// Compares the bits, so 0 and -0 count as different, and treats any two NaN as equal, which ==
// would not do.
bool same(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

TEST(PdfLayout, GroupingAgreesWithThePlainRuleOnRandomPages) {
  std::mt19937 rng(7);
  // Yields 0 to n - 1, so n must be positive. The plain remainder gives the same pages with every
  // standard library, which the library's own distributions do not promise.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Mostly ordinary lines; now and then sizes and places no real page has.
  const std::vector<double> odd = {0, -4, 1e-300, 1e300, -1e300, inf, -inf, nan};
  for (int page = 0; page < 3000; ++page) {
    std::vector<TextRun> runs;
    int n = pick(60);
    // A spread of 2 crowds nearly all runs into a few overlapping rows, while 1e6 leaves most of
    // them alone.
    double spread = std::vector<double>{2, 20, 800, 1e6}[pick(4)];
    for (int i = 0; i < n; ++i) {
      TextRun r;
      r.size = pick(20) == 0 ? odd[pick(static_cast<int>(odd.size()))]
                             : std::vector<double>{10, 12, 14.4, 24, 300}[pick(5)];
      // The small offsets, up to 2.22 or 4, place many runs just inside or just outside a
      // tolerance, such as 3 at size 10 or 3.6 at size 12.
      r.y = pick(30) == 0 ? odd[pick(static_cast<int>(odd.size()))]
                          : std::floor(spread * pick(1000) / 1000) +
                                (pick(2) ? pick(7) * 0.37 : pick(9) * 0.5);
      r.x = pick(40) == 0 ? odd[pick(static_cast<int>(odd.size()))] : pick(500);
      // One run in fifteen gets a width of 0 or -1, which switches off sorting for its row.
      r.w = pick(15) == 0 ? -pick(2) : pick(80);
      r.text = pick(12) == 0 ? "" : std::string(1, static_cast<char>('a' + pick(26)));
      runs.push_back(r);
    }
    std::vector<pdf::Row> want = plainGroupRows(runs);
    std::vector<pdf::Row> got = pdf::groupRows(runs);
    ASSERT_EQ(got.size(), want.size()) << "page " << page;
    for (size_t i = 0; i < want.size(); ++i) {
      // ASSERT ends the test at the first difference, so one fault does not fill the log for
      // thousands of pages. With the fixed seed, the page number is enough to find the case again.
      ASSERT_TRUE(same(got[i].y, want[i].y) && same(got[i].size, want[i].size))
          << "page " << page << " row " << i;
      ASSERT_EQ(got[i].texts.size(), want[i].texts.size()) << "page " << page << " row " << i;
      for (size_t j = 0; j < want[i].texts.size(); ++j) {
        ASSERT_TRUE(got[i].texts[j].text == want[i].texts[j].text &&
                    same(got[i].texts[j].x, want[i].texts[j].x) &&
                    same(got[i].texts[j].y, want[i].texts[j].y))
            << "page " << page << " row " << i << " run " << j;
      }
    }
  }
}

TEST(PdfLayout, RowTextAgreesWithThePlainRuleOnOddBytes) {
  // Pieces that split or join UTF-8 sequences, U+FFFD and Unicode spaces
  // across run boundaries.
  const std::vector<std::string> pieces = {"a",
                                           "b c",
                                           " ",
                                           "\t",
                                           "\r\n",
                                           "\xEF",
                                           "\xBF\xBD",
                                           "\xEF\xBF",
                                           "\xBD",
                                           "\xEF\xBF\xBD",
                                           "\xC2\xA0",
                                           "\xC2",
                                           "\xE3\x80\x80",
                                           "\xE2\x80",
                                           "\x80",
                                           "\xE2",
                                           "\xC3\xA9",
                                           "\xF0\x9F\x98\x80",
                                           "\xF0\x9F",
                                           "\xFF",
                                           "\x85",
                                           "\xC2\x85"};
  std::mt19937 rng(11);
  auto pick = [&](size_t n) { return rng() % n; };
  for (int round = 0; round < 5000; ++round) {
    std::vector<TextRun> runs;
    size_t n = 1 + pick(6);
    double x = 0;
    for (size_t i = 0; i < n; ++i) {
      std::string text;
      // One to three pieces per run, so a sequence can be broken or completed within a run as well
      // as between two runs.
      for (size_t k = 1 + pick(3); k > 0; --k) text += pieces[pick(pieces.size())];
      double w = static_cast<double>(pick(20));
      runs.push_back(TextRun{10, x, 0, w, text});
      x += w + static_cast<double>(pick(4));  // gaps of 0 to 3 around the threshold of 1.5
    }
    ASSERT_EQ(pdf::rowText(runs), plainRowText(runs)) << "round " << round;
  }
}

TEST(PdfLayout, PageWordsMakeTheLinesTheirRunsMake) {
  // The converter's own path from a page's words to lines must give what the
  // plain rules give for the same words as runs; words are valid UTF-8, with
  // white space, U+FFFD and control characters inside them.
  const std::vector<std::string> pieces = {"a",
                                           "bc",
                                           " ",
                                           "\t",
                                           "\xEF\xBF\xBD",
                                           "\xC2\xA0",
                                           "\xE3\x80\x80",
                                           "\xC3\xA9",
                                           "\xF0\x9F\x98\x80",
                                           "\x01",
                                           "\xC2\x85",
                                           "d e"};
  std::mt19937 rng(5);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  for (int round = 0; round < 2000; ++round) {
    std::vector<TextRun> runs;
    // Holds the same words as runs, but with the text of the whole page in one string and each
    // word as a range in it.
    pdf::PageWords words;
    for (int i = pick(40); i > 0; --i) {
      TextRun r;
      r.size = std::vector<double>{10, 12, 24}[pick(3)];
      // Four bands 100 apart, with offsets from 0 to 3.5 in each. At size 10 the tolerance is 3,
      // so a band may come out as one row or as several.
      r.y = 100.0 * pick(4) + 0.5 * pick(8);
      r.x = pick(300);
      r.w = pick(12) == 0 ? 0 : pick(40);
      for (int k = pick(4); k > 0; --k) r.text += pieces[pick(static_cast<int>(pieces.size()))];
      // The range has to be taken before the text is appended: with 5 bytes stored and a word of
      // 3, it is 5 to 8. A word that drew no pieces has an empty range.
      words.words.push_back(
          {r.size, r.x, r.y, r.w, words.text.size(), words.text.size() + r.text.size()});
      words.text += r.text;
      runs.push_back(r);
    }
    // The two overloads of addPage are set against each other: this one takes finished rows, the
    // one below the raw words.
    pdf::DocumentLines want;
    want.addPage(plainGroupRows(runs));
    pdf::DocumentLines got;
    got.addPage(words);
    // Compared before the lines, because their begin and end can only be matched up when the text
    // is the same.
    ASSERT_EQ(got.text, want.text) << "round " << round;
    ASSERT_EQ(got.lines.size(), want.lines.size()) << "round " << round;
    for (size_t i = 0; i < want.lines.size(); ++i) {
      EXPECT_TRUE(
          same(got.lines[i].y, want.lines[i].y) && same(got.lines[i].size, want.lines[i].size) &&
          got.lines[i].begin == want.lines[i].begin && got.lines[i].end == want.lines[i].end)
          << "round " << round << " line " << i;
    }
  }
}

TEST(PdfLayout, ParagraphsByVerticalGap) {
  // At size 10 a step of 14 continues the paragraph and a step of 20 starts a new one.
  std::vector<TextRun> runs = {run(10, 72, 700, "one"), run(10, 72, 686, "two"),
                               run(10, 72, 666, "three")};
  EXPECT_EQ(assembled({page(runs)}), "one two\n\nthree\n");
}

TEST(PdfLayout, UnreadablePagesAreCountedAndNoted) {
  PageContent broken{false, {}};
  // The unreadable page leaves no gap between its neighbours and shows up only in the note at the
  // end.
  EXPECT_EQ(assembled({page({run(10, 0, 0, "one")}), broken, page({run(10, 0, 0, "three")})}),
            "one\n\n---\n\nthree\n\n---\n\n*1 page(s) could not be read*\n");
  // With no text at all, unreadable pages outweigh the empty one: the error counts the two that
  // failed and does not claim that the document has no text.
  base::Result<std::string> none = pdf::assemble({broken, page({}), broken});
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().message(), "malformed PDF: 2 unreadable page(s)");
  // Every page was readable here and held at most a blank, so this is the plain no-text error.
  base::Result<std::string> empty = pdf::assemble({page({}), page({run(10, 0, 0, " ")})});
  ASSERT_FALSE(empty.ok());
  EXPECT_TRUE(empty.error() == ErrNoExtractableText);
}

TEST(PdfLayout, TextIsNotEscaped) {
  // Unlike text from a DOCX, which has its punctuation escaped, a leading "#" passes through
  // unchanged.
  EXPECT_EQ(assembled({page({run(10, 0, 0, "# not a heading")})}), "# not a heading\n");
}

base::Result<std::string> convertPdf(const std::string& data, const std::string& password = "") {
  return pdf::NewConverter()->Convert(data, password);
}

TEST(Pdf, ReadsHeadingsAndParagraphsFromARealFile) {
  // Each line gives size, x, y and text. 24 against a body size of 12 makes the title, the step of
  // 36 down to y 610 starts a new paragraph, and the two pieces at y 610 form one row. The empty
  // middle page adds no rule of its own. Parentheses delimit strings inside a PDF, so the last
  // page also checks that they survive.
  std::string doc = makePdf({
      {{24, 72, 700, "Report"},
       {12, 72, 660, "First line of body"},
       {12, 72, 646, "continues here."},
       {12, 72, 610, "A new paragraph"},
       {12, 300, 610, "on one row."}},
      {},
      {{12, 72, 700, "Last page (c) 100%"}},
  });
  base::Result<std::string> md = convertPdf(doc);
  ASSERT_TRUE(md.ok()) << md.error().message();
  EXPECT_EQ(
      *md,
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
  // An empty password is treated like any wrong one, and "Secret" shows that case matters.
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
  // Adds an encryption dictionary with an unknown filter to the trailer. The trailer comes after
  // the objects and their offset table, so making it longer moves none of the recorded offsets.
  doc.replace(doc.rfind(root), root.size(),
              "/Root 1 0 R /Encrypt << /Filter /Unknown /V 1 /R 1 >> /ID [<00> <00>] >>");
  base::Result<std::string> md = convertPdf(doc);
  ASSERT_FALSE(md.ok());
  // Reporting ErrPasswordProtected here would lead the caller to ask for a password that could not
  // help. The message names the filter instead.
  EXPECT_EQ(md.error().message().rfind("unsupported PDF encryption: ", 0), 0u)
      << md.error().message();
  EXPECT_NE(md.error().message().find("Unknown"), std::string::npos);
}

TEST(Pdf, MalformedFilesNameTheProblem) {
  base::Result<std::string> md = convertPdf("%PDF-1.4\nnothing else");
  ASSERT_FALSE(md.ok());
  EXPECT_EQ(md.error().message().rfind("malformed PDF: ", 0), 0u) << md.error().message();
  // The details are the library's wording, so the test asks only that something follows the
  // prefix.
  EXPECT_GT(md.error().message().size(), std::string("malformed PDF: ").size());
}

TEST(Pdf, CodePointsTheFontMapMakes) {
  // The font maps A to "x" and a NUL, which ends its word's text; B to a lone
  // surrogate, which the reader turns into U+FFFD, read as a space; C to a
  // surrogate pair (one emoji) and E to é.
  std::string doc = makePdfWithCodes(
      "zAz zBz xCx xEx", {{'A', "00780000"}, {'B', "D800"}, {'C', "D83DDE00"}, {'E', "00E9"}});
  base::Result<std::string> md = convertPdf(doc);
  ASSERT_TRUE(md.ok()) << md.error().message();
  // zAz loses its last z to the NUL and leaves "zx", while zBz falls apart into "z z".
  EXPECT_EQ(*md, "zx z z x\xF0\x9F\x98\x80x x\xC3\xA9x\n");
}

TEST(Pdf, ConversionsOnSeveralThreadsKeepTheirOwnResults) {
  // The library is set up by whichever conversion comes first, and each
  // conversion hears only its own document's complaints.
  const std::string text = makePdf({{{24, 72, 700, "Title"}, {12, 72, 660, "Body text."}}});
  const std::string encrypted = readFixture("encrypted.pdf");
  const std::string broken = "%PDF-1.4\nnothing else";
  // Taken before any thread starts, so the threads compare their message with one from an
  // undisturbed conversion.
  const std::string broken_error = convertPdf(broken).error().message();
  // One entry per thread, created up front: each thread appends only to its own, and the vector is
  // never resized, so no lock is needed.
  std::vector<std::string> failures(8);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < failures.size(); ++t) {
    // t is copied because the loop goes on changing it. The other captures are references, which
    // stay valid since every thread is joined before the test ends.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 5; ++i) {
        base::Result<std::string> a = convertPdf(text);
        // Even threads use the right password and odd ones a wrong one, so a result or an error
        // that strayed between threads would show up as the opposite outcome.
        base::Result<std::string> b = convertPdf(encrypted, t % 2 == 0 ? "secret" : "wrong");
        base::Result<std::string> c = convertPdf(broken);
        if (!a.ok() || *a != "# Title\n\nBody text.\n") failures[t] += "text;";
        if (t % 2 == 0 ? !b.ok() || *b != "# Locked\n\nThe secret text.\n"
                       : b.ok() || !(b.error() == ErrPasswordProtected)) {
          failures[t] += "encrypted;";
        }
        if (c.ok() || c.error().message() != broken_error) failures[t] += "broken;";
      }
    });
  }
  // The entries may be read only after all threads have finished writing them.
  for (std::thread& thread : threads) thread.join();
  for (size_t t = 0; t < failures.size(); ++t) EXPECT_EQ(failures[t], "") << "thread " << t;
}

}  // namespace
}  // namespace convert::testing
