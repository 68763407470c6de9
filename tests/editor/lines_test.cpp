#include "editor/lines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace editor {
namespace {

using Lines = std::vector<std::string>;

TEST(SplitLines, LineEnds) {
  struct Case {
    std::string text;
    Lines want;
  };
  const std::vector<Case> cases = {
      {"", {""}},
      {"a", {"a"}},
      {"a\n", {"a", ""}},
      {"a\r\nb\rc\n", {"a", "b", "c", ""}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"\r", {"", ""}},
      {"x\ny\r\n", {"x", "y", ""}},
      // A zero byte early makes the text binary: only "\n" splits.
      {std::string("a\r\nb\0\r", 6), {"a\r", std::string("b\0\r", 3)}},
  };
  for (const Case& c : cases) {
    bool rejoins = false;
    const LineList lines = SplitLines(SharedText(c.text), &rejoins);
    EXPECT_EQ(lines.ToVector(), c.want) << testing::PrintToString(c.text);
    EXPECT_EQ(rejoins, lines.Join("\n") == c.text) << testing::PrintToString(c.text);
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
  EXPECT_FALSE(SplitLines(SharedText("a\r\nb")).EqualsText("a\r\nb"));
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
