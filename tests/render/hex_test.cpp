// The hex dump lines: layout, colours of the cursor cell, and the column
// geometry that clicks rely on.
#include "render/hex.h"

#include <gtest/gtest.h>

#include "show.h"
#include "terminal/terminal.h"

namespace render {
namespace {

using rendertest::Show;

// The line as the terminal shows it, one byte per column ("│" as "|", "·" as ".").
std::string cells(const std::string& line) {
  std::string out = terminal::StripANSI(line);
  for (const auto& [wide, narrow] : {std::pair<std::string, std::string>{"│", "|"}, {"·", "."}}) {
    // Each mark takes several bytes but one column, so swapping it for one byte makes string
    // indexes equal screen columns. The search can restart from the front because the replacement
    // never contains the mark.
    for (size_t at; (at = out.find(wide)) != std::string::npos;) out.replace(at, wide.size(), narrow);
  }
  return out;
}

TEST(HexLine, TwentyBytesMakeAFullLineAndAShortOneWithAlignedBars) {
  rendertest::UseMidnight();
  auto b = rendertest::MakeBuffer("", "ABCDEFGHIJKLMNOPQR\nS");
  ASSERT_EQ(HexLineCount(b->ByteLength()), 2);
  // The requested range reaches far past the end; only the two lines that exist come back.
  const std::vector<std::string> lines = buildHexLines(*b, 0, 99, rendertest::Midnight());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(Show(lines[0]),
            " <Muted>00000000<Ink>  41 42 43 44 45 46 47 48  49 4a 4b 4c 4d 4e 4f 50  "
            "<Muted>│<Cyan>ABCDEFGHIJKLMNOP<Muted>│<Ink>");
  // Four bytes leave 12 empty cells of three columns, plus the extra gap between the two groups of
  // eight: 37 spaces. The newline is drawn as a dot.
  EXPECT_EQ(Show(lines[1]),
            " <Muted>00000010<Ink>  51 52 0a 53 " + std::string(12 * 3 + 1, ' ') +
                " <Muted>│<Cyan>QR·S            <Muted>│<Ink>");
  for (const std::string& l : lines) {
    const std::string c = cells(l);
    EXPECT_EQ(c.size(), 79u);
    EXPECT_EQ(c.find('|'), 61u);
    EXPECT_EQ(c.rfind('|'), 78u);
  }
  EXPECT_EQ(buildHexLines(*b, 1, 5, rendertest::Midnight()).size(), 1u);
  // An empty buffer still gets one line, with its offset and blank cells.
  EXPECT_EQ(Show(buildHexLines(*rendertest::MakeBuffer("", ""), 0, 3, rendertest::Midnight()).at(0)),
            " <Muted>00000000<Ink>  " + std::string(16 * 3 + 1, ' ') + " <Muted>│<Cyan>" +
                std::string(16, ' ') + "<Muted>│<Ink>");
}

TEST(HexLine, CursorCellShowsThePendingDigit) {
  rendertest::UseMidnight();
  // The cursor byte is marked in both the digits and the character column. With 4 pending, the
  // cell reads 4_ instead of 41. The reset ending the mark also clears the line's colours, so they
  // are set again after it.
  EXPECT_EQ(Show(hexLine("A\n", 32, 0, 4, rendertest::Midnight())),
            " <Muted>00000020<Ink>  [Cyan]<Ink>4_~[Canvas]<Ink> 0a " + std::string(14 * 3 + 1, ' ') +
                " <Muted>│<Cyan>[Cyan]<Ink>A~[Canvas]<Cyan>·" + std::string(14, ' ') + "<Muted>│<Ink>");
  EXPECT_NE(Show(hexLine("A", 0, 0, -1, rendertest::Midnight())).find("[Cyan]<Ink>41~[Canvas]<Ink> "), std::string::npos);
}

TEST(HexLine, ColumnsMapToBytes) {
  // Columns count from 0 here. The gaps between cells, such as 13, and the wider one at 34 and 35
  // belong to no byte.
  const std::vector<std::pair<int64_t, int64_t>> cases = {
      {10, -1}, {11, 0}, {12, 0}, {13, -1}, {14, 1}, {33, 7}, {34, -1}, {35, -1},
      {36, 8},  {37, 8}, {57, 15}, {58, 15}, {59, -1}, {61, -1}, {62, 0}, {77, 15}, {78, -1}, {0, -1}};
  for (const auto& [x, t] : cases) EXPECT_EQ(HexByteAtColumn(x), t) << "column " << x;
  // The geometry agrees with the drawn line: each byte's digits and character sit where it says.
  const std::string bytes = "0123456789abcdef";
  const std::string plain = cells(hexLine(bytes, 0, -1, -1, rendertest::Midnight()));
  for (int64_t x = 0; x < static_cast<int64_t>(plain.size()); ++x) {
    const int64_t t = HexByteAtColumn(x);
    if (t < 0) continue;
    const char b = bytes[static_cast<size_t>(t)];
    const char digits[] = {"0123456789abcdef"[(b >> 4) & 15], "0123456789abcdef"[b & 15]};
    // Bytes from 8 on sit one column further right: byte 8 starts at 11 + 24 + 1 = 36.
    const int64_t cellStart = 11 + 3 * t + (t >= 8 ? 1 : 0);
    // Column 14 maps to byte 1, the character 1 (0x31), and is its cell's first column, so a 3 is
    // expected there.
    const char want = x >= 62 ? b : digits[x - cellStart];
    EXPECT_EQ(plain[static_cast<size_t>(x)], want) << "column " << x;
  }
}

}  // namespace
}  // namespace render
