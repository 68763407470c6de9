#include "editor/lines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace editor {
namespace {

using Lines = std::vector<std::string>;

// Lines come without their endings, and the text comes back byte for byte
// with the ending of its first line break as its own.
TEST(SplitLines, LineEndsAreKeptWithEachLine) {
  using E = LineEnding;
  struct Case {
    std::string text;
    Lines want;
    E ending;
  };
  const std::vector<Case> cases = {
      {"", {""}, E::kLF},
      {"a", {"a"}, E::kLF},
      {"a\n", {"a", ""}, E::kLF},
      {"a\r\nb\r\n", {"a", "b", ""}, E::kCRLF},
      {"a\rb\r", {"a", "b", ""}, E::kCR},
      {"a\r\nb\rc\n", {"a", "b", "c", ""}, E::kCRLF},
      {"a\nb\r\nc\rd", {"a", "b", "c", "d"}, E::kLF},
      {"a\r\r\nb", {"a", "", "b"}, E::kCR},
      {"\r", {"", ""}, E::kCR},
      {"\r\n\r\n", {"", "", ""}, E::kCRLF},
      {"x\ny\r\n", {"x", "y", ""}, E::kLF},
      // A zero byte early makes the text binary: only "\n" splits.
      {std::string("a\r\nb\0\r", 6), {"a\r", std::string("b\0\r", 3)}, E::kLF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    const LineList lines = SplitLines(SharedText(c.text));
    EXPECT_EQ(lines.ToVector(), c.want);
    EXPECT_EQ(lines.Ending(), c.ending);
    EXPECT_EQ(lines.Text(), c.text);
    EXPECT_EQ(lines.TextSize(), static_cast<int64_t>(c.text.size()));
    EXPECT_TRUE(lines.EqualsText(c.text));
    // Told the ending, the text still comes back as it was.
    EXPECT_EQ(SplitLines(SharedText(c.text), E::kCRLF).Text(), c.text);
    EXPECT_EQ(SplitLines(SharedText(c.text), E::kCRLF).Ending(), E::kCRLF);
  }
}

// The sixteen-bytes-at-a-time newline scan must cut where a plain one does,
// whatever the alignment and however long the lines.
TEST(SplitLines, AgreesWithAPlainScan) {
  std::mt19937 rng(4);
  for (int round = 0; round < 200; ++round) {
    std::string text;
    const int n = static_cast<int>(rng() % 300);
    for (int i = 0; i < n; ++i) {
      const unsigned r = rng() % 40;
      text += r < 4 ? '\n' : r == 4 && round % 3 == 0 ? '\r' : static_cast<char>('a' + r % 26);
    }
    Lines want{""};
    for (size_t i = 0; i < text.size(); ++i) {
      const bool cr = text[i] == '\r';
      if (text[i] == '\n' || cr) {
        if (cr && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        want.emplace_back();
      } else {
        want.back() += text[i];
      }
    }
    const SharedText shared(text);
    ASSERT_EQ(SplitLines(shared).ToVector(), want) << testing::PrintToString(text);
  }
}

TEST(SplitLines, BinaryOnlyWhenZeroInFirst8192Bytes) {
  std::string late(8192, 'x');
  late += '\0';
  late += "\r\n";
  EXPECT_FALSE(IsBinaryText(late));
  std::string early(8191, 'x');
  early += '\0';
  EXPECT_TRUE(IsBinaryText(early));
  EXPECT_EQ(SplitLines(SharedText(late)).size(), 2u);
}

TEST(SplitLines, LinesShareTheTextBytes) {
  const SharedText text("one\r\ntwo\nthree");
  const LineList lines = SplitLines(text);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].data(), text.data() + 5);
  EXPECT_EQ(lines.ByteSize(), 11);
}

TEST(LineList, ChunkSpanCoversAFilesLinesAndNothingElse) {
  const SharedText text("\nab\r\ncd\n\n");
  const LineList lines = SplitLines(text);
  ASSERT_EQ(lines.GroupCount(), 1u);
  EXPECT_EQ(lines.ChunkSpan(0, 0), "ab\r\ncd") << "from the first non-empty line to the end of the last";
  LineList edited = lines;
  edited.Set(2, "new");  // a second block: the bytes between are not the chunk's
  EXPECT_EQ(edited.ChunkSpan(0, 0), "");
  EXPECT_EQ(LineList({"", ""}).ChunkSpan(0, 0), "");
}

TEST(LineList, JoinAndEqualsTextRoundTrip) {
  const std::string text = "alpha\nbeta\n\ngamma\xff\n";
  const SharedText shared(text);
  const LineList lines = SplitLines(shared);
  EXPECT_EQ(lines.Join("\n"), text);
  EXPECT_TRUE(lines.EqualsText(text));
  EXPECT_FALSE(lines.EqualsText("alpha\nbeta\n\ngamma\xfe\n"));
  EXPECT_TRUE(SplitLines(SharedText("a\r\nb")).EqualsText("a\r\nb"));
  EXPECT_FALSE(SplitLines(SharedText("a\r\nb")).EqualsText("a\nb"));
  EXPECT_FALSE(SplitLines(SharedText("a\nb\rc")).EqualsText("a\nb\nc"));
}

// Random edits against a plain vector: the tree must hold the same lines and
// byte total through splits, merges and regrouping.
// The lines as the per-chunk loops read them (search, layout, the table).
Lines byChunk(const LineList& list) {
  Lines out;
  for (size_t g = 0; g < list.GroupCount(); ++g) {
    for (size_t c = 0; c < list.ChunkCount(g); ++c) {
      const LineList::ChunkLinesView ls = list.ChunkLines(g, c);
      EXPECT_EQ(ls.size(), list.ChunkAt(g, c).lines);
      for (size_t k = 0; k < ls.size(); ++k) out.emplace_back(ls[k]);
    }
  }
  return out;
}

// Chunks change form as they are edited (offsets into one block, views into
// several blocks, and back when a rebuild leaves one owner); every reader
// must see the same lines in every form.
TEST(LineList, RandomEditsMatchVector) {
  std::mt19937 rng(7);
  Lines model;
  for (int i = 0; i < 3000; ++i) model.push_back("line " + std::to_string(i));
  LineList list(model);
  std::vector<LineList> history;
  std::vector<Lines> models;
  for (int step = 0; step < 2000; ++step) {
    const size_t n = model.size();
    const int op = static_cast<int>(rng() % 5);
    if (op == 4 && n > 0) {
      std::vector<std::pair<size_t, std::string>> updates;
      for (size_t i = rng() % 7; i < n; i += 1 + rng() % 300) {
        model[i] = i % 3 ? "many " + std::to_string(step) : "";
        updates.emplace_back(i, model[i]);
      }
      list.SetMany(updates);
    } else if (op == 0 && n > 0) {
      const size_t i = rng() % n;
      model[i] = "set " + std::to_string(step);
      list.Set(i, model[i]);
    } else if (op == 1) {
      const size_t at = rng() % (n + 1);
      const size_t count = rng() % 1200;
      Lines add;
      for (size_t k = 0; k < count; ++k) add.push_back(std::to_string(step) + ":" + std::to_string(k));
      model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), add.begin(), add.end());
      list.Replace(at, at, LineList(add));
    } else if (n > 0) {
      const size_t a = rng() % n;
      const size_t b = std::min(n, a + rng() % (op == 2 ? 5 : 900));
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(a), model.begin() + static_cast<std::ptrdiff_t>(b));
      list.Erase(a, b);
    }
    if (step % 97 == 0) {
      history.push_back(list);
      models.push_back(model);
    }
  }
  ASSERT_EQ(list.ToVector(), model);
  EXPECT_EQ(byChunk(list), model);
  int64_t bytes = 0;
  for (const std::string& s : model) bytes += static_cast<int64_t>(s.size());
  EXPECT_EQ(list.ByteSize(), bytes);
  for (size_t i = 0; i < model.size(); i += 37) EXPECT_EQ(list[i], model[i]);
  // Older versions are untouched by later edits.
  for (size_t h = 0; h < history.size(); ++h) {
    EXPECT_EQ(history[h].ToVector(), models[h]);
    EXPECT_EQ(byChunk(history[h]), models[h]);
  }
}

// The same with line endings: a text of mixed endings, edited at random, is
// always the model's lines each followed by its ending, in Text(), in its
// size, in Locate and in the comparisons. Lines set without an ending keep
// theirs; lines put in without one of their own take the list's.
TEST(LineList, RandomEditsKeepEveryLineEnding) {
  using E = LineEnding;
  const E kinds[] = {E::kLF, E::kCRLF, E::kCR};
  std::mt19937 rng(11);
  std::vector<std::pair<std::string, E>> model;
  std::string text;
  for (int i = 0; i < 2500; ++i) {
    model.emplace_back("l" + std::to_string(i), i % 7 == 3 ? kinds[rng() % 3] : E::kCRLF);
    text += model.back().first + std::string(EndingBytes(model.back().second));
  }
  model.emplace_back("", E::kCRLF);
  LineList list = SplitLines(SharedText(text));
  ASSERT_EQ(list.Ending(), E::kCRLF);
  auto modelText = [&] {
    std::string out;
    for (size_t i = 0; i < model.size(); ++i) {
      out += model[i].first;
      if (i + 1 < model.size()) out += EndingBytes(model[i].second);
    }
    return out;
  };
  for (int step = 0; step < 1500; ++step) {
    const size_t n = model.size();
    const int op = static_cast<int>(rng() % 5);
    if (op == 0) {
      const size_t i = rng() % n;
      model[i].first = "set" + std::to_string(step);
      list.Set(i, model[i].first);
    } else if (op == 1) {
      const size_t i = rng() % n;
      model[i] = {"own" + std::to_string(step), kinds[rng() % 3]};
      list.Set(i, model[i].first, model[i].second);
    } else if (op == 2) {
      const size_t at = rng() % (n + 1);
      LineBuilder b;
      std::vector<std::pair<std::string, E>> add;
      for (size_t k = rng() % 700; k > 0; --k) {
        const bool own = rng() % 4 == 0;
        const E e = own ? kinds[rng() % 3] : E::kDefault;
        add.emplace_back(std::to_string(step) + ":" + std::to_string(k), e == E::kDefault ? E::kCRLF : e);
        b.Add(add.back().first, e);
      }
      model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), add.begin(), add.end());
      list.Replace(at, at, b.Finish());
    } else if (op == 3 && n > 1) {
      const size_t a = rng() % n;
      const size_t b = std::min(n, a + 1 + rng() % 600);
      if (b - a == n) continue;
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(a), model.begin() + static_cast<std::ptrdiff_t>(b));
      list.Erase(a, b);
    } else {
      std::vector<std::pair<size_t, std::string>> updates;
      for (size_t i = rng() % 5; i < n; i += 1 + rng() % 200) {
        model[i].first = "many" + std::to_string(step);
        updates.emplace_back(i, model[i].first);
      }
      list.SetMany(updates);
    }
    if (step % 50 != 0) continue;
    const std::string want = modelText();
    ASSERT_TRUE(list.Text() == want) << "step " << step;
    ASSERT_EQ(list.TextSize(), static_cast<int64_t>(want.size()));
    ASSERT_TRUE(list.EqualsText(want));
    for (size_t i = 0; i + 1 < model.size(); i += 41) ASSERT_EQ(list.EndingOf(i), model[i].second) << i;
    // Locate agrees with a walk over the model, inside lines and endings.
    size_t offset = 0;
    for (size_t i = 0; i < model.size(); ++i) {
      const size_t size = model[i].first.size();
      if (i % 13 == 0) {
        for (size_t within : {size / 2, size}) {
          const LineList::ByteLocation at = list.Locate(static_cast<int64_t>(offset + within));
          ASSERT_EQ(std::make_pair(at.line, at.byte), std::make_pair(i, within)) << "line " << i;
        }
      }
      offset += size + EndingBytes(model[i].second).size();
    }
  }
}

TEST(LineList, EqualsComparesLinesNotStructure) {
  Lines model;
  for (int i = 0; i < 2000; ++i) model.push_back(std::to_string(i));
  LineList a(model);
  LineList b = a;
  EXPECT_TRUE(a.Equals(b));
  b.Set(1500, "changed");
  EXPECT_FALSE(a.Equals(b));
  b.Set(1500, "1500");
  EXPECT_TRUE(a.Equals(b));
  EXPECT_FALSE(a.SameAs(b));
  EXPECT_TRUE(a.Equals(LineList(model)));
  // Endings count, but not the last line's, which no text holds.
  b.Set(700, "700", LineEnding::kCRLF);
  EXPECT_FALSE(a.Equals(b));
  b.Set(700, "700", LineEnding::kLF);
  EXPECT_TRUE(a.Equals(b));
  b.Set(1999, "1999", LineEnding::kCR);
  EXPECT_TRUE(a.Equals(b));
  EXPECT_TRUE(SplitLines(SharedText("a\r\nb")).Equals(SplitLines(SharedText("a\r\nb"))));
  EXPECT_FALSE(SplitLines(SharedText("a\r\nb")).Equals(SplitLines(SharedText("a\nb"))));
}

TEST(LineList, ReplaceEverythingAndEmpty) {
  LineList list{"a", "b", "c"};
  list.Erase(0, 3);
  EXPECT_TRUE(list.empty());
  list.Replace(0, 0, LineList{"x"});
  EXPECT_EQ(list.ToVector(), (Lines{"x"}));
  list.PushBack("y");
  list.Insert(0, "w");
  EXPECT_EQ(list.ToVector(), (Lines{"w", "x", "y"}));
}

}  // namespace
}  // namespace editor
