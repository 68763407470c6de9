#include "terminal/input.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/utf8.h"

namespace terminal {
// Readable failure messages.
void PrintTo(const Key& k, std::ostream* os) {
  *os << "{" << k.Name;
  if (!k.Value.empty()) *os << " \"" << k.Value << "\"";
  if (k.Name == "mouse" || k.Name == "wheel" || k.Name == "hwheel") {
    *os << " b=" << k.Button << " c=" << k.Col << " r=" << k.Row << " p=" << k.Pressed << " d=" << k.Direction;
  }
  *os << "}";
}
}  // namespace terminal

namespace {

using terminal::InputDecoder;
using terminal::Key;
using Keys = std::vector<Key>;

const std::string kStart = "\x1b[200~";
const std::string kEnd = "\x1b[201~";

Key K(std::string name) {
  return terminal::NamedKey(std::move(name));
}
Key T(std::string value) {
  Key k = K("text");
  k.Value = std::move(value);
  return k;
}
Key P(std::string value) {
  Key k = K("paste");
  k.Value = std::move(value);
  return k;
}
Key Mouse(int64_t button, int64_t col, int64_t row, bool pressed) {
  Key k = K("mouse");
  k.Button = button, k.Col = col, k.Row = row, k.Pressed = pressed;
  return k;
}
Key Wheel(std::string name, int64_t dir, int64_t col, int64_t row) {
  Key k = K(std::move(name));
  k.Direction = dir, k.Col = col, k.Row = row;
  return k;
}

void append(Keys& to, const Keys& from) { to.insert(to.end(), from.begin(), from.end()); }

// Pushes the chunks in order, then flushes once.
Keys decodeChunks(const std::vector<std::string>& chunks) {
  InputDecoder d;
  Keys out;
  for (const std::string& c : chunks) append(out, d.Push(c));
  append(out, d.Flush());
  return out;
}
Keys decode(const std::string& input) { return decodeChunks({input}); }

struct Case {
  std::string in;
  Keys want;
};

// Handlers compare chords, so every key the decoder reports must carry the
// chord of its name, and the name must read back as that chord.
TEST(InputDecoder, KeysCarryTheChordOfTheirName) {
  using namespace terminal::keys;
  const std::pair<std::string, terminal::KeyChord> cases[] = {
      {"\x1b[A", kUp},
      {"\x1b[1;2D", shift(kLeft)},
      {"\x1b[1;5C", ctrl(kRight)},
      {"\x1b[1;6D", ctrlShift(kLeft)},
      {"\x1b[1;7A", ctrlAlt(kUp)},
      {"\x1b[1;6A", kDocumentStart},
      {"\x1b[Z", shift(kTab)},
      {"\x1b[1;6I", ctrlShift(kTab)},
      {"\x1b[13;5u", ctrl(kEnter)},
      {"\x13", ctrl(kS)},
      {"\x08", ctrl(kH)},
      {"\x7f", kBackspace},
      {"\x1b[6~", kPageDown},
      {"\x1b[<0;3;4M", kMouse},
      {"\x1b[<65;3;4M", kWheel},
      {"é", kText},
      {kStart + "x" + kEnd, kPaste},
  };
  for (const auto& [in, want] : cases) {
    const Keys got = decode(in);
    ASSERT_EQ(got.size(), 1u) << testing::PrintToString(in);
    EXPECT_TRUE(got[0].Chord == want) << got[0].Name;
    EXPECT_TRUE(terminal::ChordOf(got[0].Name) == want) << got[0].Name;
  }
  EXPECT_TRUE(terminal::ChordOf("ctrl-") == terminal::KeyChord{}) << "no key after the modifier";
  EXPECT_TRUE(terminal::ChordOf("s") == terminal::KeyChord{}) << "a letter alone is text";
  EXPECT_TRUE(terminal::ChordOf("hyper-up") == terminal::KeyChord{});
}

TEST(InputDecoder, CursorKeysAndModifiers) {
  const Case cases[] = {
      {"\x1b[A", {K("up")}},
      {"\x1b[B", {K("down")}},
      {"\x1b[C", {K("right")}},
      {"\x1b[D", {K("left")}},
      {"\x1b[H", {K("home")}},
      {"\x1b[F", {K("end")}},
      {"\x1bOA", {K("up")}},
      {"\x1bOH", {K("home")}},
      {"\x1bO5C", {K("ctrl-right")}},
      {"\x1b[1;2A", {K("shift-up")}},
      {"\x1b[1;5A", {K("up")}},  // ctrl+up has no name of its own
      {"\x1b[1;3C", {K("right")}},
      {"\x1b[1;6A", {K("document-start")}},
      {"\x1b[1;9A", {K("document-start")}},
      {"\x1b[1;6B", {K("document-end")}},
      {"\x1b[1;9B", {K("document-end")}},
      {"\x1b[1;7A", {K("ctrl-alt-up")}},
      {"\x1b[1;7B", {K("ctrl-alt-down")}},
      {"\x1b[1;5C", {K("ctrl-right")}},
      {"\x1b[1;5D", {K("ctrl-left")}},
      {"\x1b[1;6C", {K("ctrl-shift-right")}},
      {"\x1b[1;6D", {K("ctrl-shift-left")}},
      {"\x1b[1;7C", {K("ctrl-alt-right")}},
      {"\x1b[1;7D", {K("ctrl-alt-left")}},
      {"\x1b[1;2H", {K("shift-home")}},
      {"\x1b[1;6F", {K("shift-end")}},
      {"\x1b[1;4B", {K("shift-down")}},
      {"\x1b[1;10C", {K("shift-right")}},
      {"\x1b[2C", {K("shift-right")}},       // a lone parameter is the modifier
      {"\x1b[1;2:3A", {K("shift-up")}},      // release reports still count
      {"\x1b[>1;2D", {K("shift-left")}},
      {"\x1b[a", {K("shift-up")}},
      {"\x1b[b", {K("shift-down")}},
      {"\x1b[c", {K("shift-right")}},
      {"\x1b[d", {K("shift-left")}},
  };
  for (const Case& tc : cases) EXPECT_EQ(decode(tc.in), tc.want) << testing::PrintToString(tc.in);
}

TEST(InputDecoder, KeyboardProtocolAndFixedSequences) {
  const Case cases[] = {
      {"\x1b[97;5u", {K("ctrl-a")}},
      {"\x1b[65;5u", {K("ctrl-a")}},
      {"\x1b[122;7u", {K("ctrl-z")}},
      {"\x1b[97;5:1u", {K("ctrl-a")}},
      {"\x1b[97:65;6u", {K("ctrl-a")}},
      {"\x1b[97;5;97u", {K("ctrl-a")}},
      {"\x1b[97;5:3u", {}},  // key release
      {"\x1b[13u", {K("enter")}},
      {"\x1b[13;2u", {K("shift-enter")}},
      {"\x1b[13;5u", {K("ctrl-enter")}},
      {"\x1b[9u", {K("tab")}},
      {"\x1b[9;2u", {K("shift-tab")}},
      {"\x1b[27u", {K("escape")}},
      {"\x1b[127u", {K("backspace")}},
      {"\x1b[120u", {}},       // unknown codes are dropped
      {"\x1b[57441;2u", {}},
      {"\x1b[27;5;13~", {K("ctrl-enter")}},
      {"\x1b[27;2;9~", {K("shift-tab")}},
      {"\x1b[27;5;97~", {K("ctrl-a")}},
      {"\x1b[27;1;120~", {}},
      {"\x1b[1;5I", {K("ctrl-tab")}},
      {"\x1b[1;6I", {K("ctrl-shift-tab")}},
      {"\x1b[3~", {K("delete")}},
      {"\x1b[5~", {K("pageup")}},
      {"\x1b[6~", {K("pagedown")}},
      {"\x1b[Z", {K("shift-tab")}},
      {"\x1b" "a", {K("escape"), T("a")}},
      {"\x1b\x1b", {K("escape"), K("escape")}},
      {"\x1b\x1b[A", {K("escape"), K("up")}},
  };
  for (const Case& tc : cases) EXPECT_EQ(decode(tc.in), tc.want) << testing::PrintToString(tc.in);
}

// Home and End in the form each family of terminals sends, and keys the
// editor has no use for, which vanish whole instead of typing their bytes.
TEST(InputDecoder, KeysAsTerminalsSendThem) {
  const Case cases[] = {
      {"\x1b[H", {K("home")}},
      {"\x1b[F", {K("end")}},
      {"\x1bOH", {K("home")}},
      {"\x1bOF", {K("end")}},
      {"\x1b[1~", {K("home")}},  // vt220, tmux, screen, the Linux console
      {"\x1b[4~", {K("end")}},
      {"\x1b[7~", {K("home")}},  // rxvt
      {"\x1b[8~", {K("end")}},
      {"\x1b[1;2~", {K("shift-home")}},
      {"\x1b[4;2~", {K("shift-end")}},
      {"\x1b[7;6~", {K("shift-home")}},
      {"\x1b[1;5~", {K("home")}},  // ctrl has no name of its own, as on the arrows
      {"\x1b[1;5H", {K("home")}},  // what tmux sends for Ctrl+Home
      {"\x1b[1;5F", {K("end")}},
      {"\x1b[1;2F", {K("shift-end")}},
      {"\x1bO2H", {K("shift-home")}},
      {"\x1b[7$", {K("shift-home")}},  // rxvt's modifiers replace the ~
      {"\x1b[8$", {K("shift-end")}},
      {"\x1b[7^", {K("home")}},
      {"\x1b[8@", {K("shift-end")}},
      // Complete sequences without a key here are dropped whole.
      {"\x1b[2~", {}},       // Insert
      {"\x1bOP", {}},        // F1
      {"\x1bOS", {}},        // F4
      {"\x1b[15~", {}},      // F5
      {"\x1b[24~", {}},      // F12
      {"\x1b[1;2R", {}},     // Shift+F3
      {"\x1b[15;5~", {}},    // Ctrl+F5
      {"\x1bO2P", {}},       // Shift+F1, old xterm
      {"\x1b[[A", {}},       // F1 on the Linux console
      {"\x1b[[E", {}},       // F5 on the Linux console
      {"\x1b[2$", {}},       // rxvt Shift+Insert
      {"\x1b[3;5~", {}},     // Ctrl+Delete
      {"\x1b[5;2~", {}},     // Shift+Page Up
      {"\x1b[?62;22c", {}},  // a device report nobody asked for
      {"\x1b[12;40R", {}},   // a cursor position report
      {"\x1b[201~", {}},     // a paste end marker without its start
      {"\x1b[1 q", {}},      // an intermediate byte before the final one
      {"a\x1b[2~b\x1b[15;5~c\x1bOPd", {T("a"), T("b"), T("c"), T("d")}},
      {"\x1b[2~\x1b[1~x", {K("home"), T("x")}},
      // ESC before anything that is not a whole sequence stays Escape.
      {"\x1b[", {K("escape"), T("[")}},
      {"\x1bO", {K("escape"), T("O")}},
      {"\x1bO!", {K("escape"), T("O"), T("!")}},
      {"\x1b[1\r", {K("escape"), T("["), T("1"), K("enter")}},
      {"\x1b[1\x1b[4~", {K("escape"), T("["), T("1"), K("end")}},
  };
  for (const Case& tc : cases) EXPECT_EQ(decode(tc.in), tc.want) << testing::PrintToString(tc.in);
}

TEST(InputDecoder, MouseAndWheelReports) {
  const Case cases[] = {
      {"\x1b[<0;10;5M", {Mouse(0, 10, 5, true)}},
      {"\x1b[<0;10;5m", {Mouse(0, 10, 5, false)}},
      {"\x1b[<2;1;1M", {Mouse(2, 1, 1, true)}},
      {"\x1b[<35;200;60M", {Mouse(35, 200, 60, true)}},  // motion
      {"\x1b[<20;3;4M", {Mouse(20, 3, 4, true)}},        // ctrl + shift + left
      {"\x1b[<64;3;4M", {Wheel("wheel", -1, 3, 4)}},
      {"\x1b[<65;3;4M", {Wheel("wheel", 1, 3, 4)}},
      {"\x1b[<66;3;4M", {Wheel("hwheel", -1, 3, 4)}},
      {"\x1b[<67;3;4M", {Wheel("hwheel", 1, 3, 4)}},
      {"\x1b[<80;3;4M", {Wheel("wheel", -1, 3, 4)}},
      {"\x1b[<64;3;4m", {Mouse(64, 3, 4, false)}},
      {"\x1b[<99999999999999999999;7;8M", {Mouse(0, 7, 8, true)}},
  };
  for (const Case& tc : cases) EXPECT_EQ(decode(tc.in), tc.want) << testing::PrintToString(tc.in);
}

TEST(InputDecoder, ControlBytesAndText) {
  const Case cases[] = {
      {"\x01\x08\x09\x0a\x0d\x7f", {K("ctrl-a"), K("ctrl-h"), K("tab"), K("enter"), K("enter"), K("backspace")}},
      {"\x03\x11\x13\x1a", {K("ctrl-c"), K("ctrl-q"), K("ctrl-s"), K("ctrl-z")}},
      {std::string("\0\x1c\x1d\x1e\x1f", 5), {}},
      {"h\xC3\xA9llo", {T("h"), T("\xC3\xA9"), T("l"), T("l"), T("o")}},
      {"\xE6\x97\xA5\xF0\x9F\x98\x80", {T("\xE6\x97\xA5"), T("\xF0\x9F\x98\x80")}},
      {"\xC2\x9B", {T("\xC2\x9B")}},
      {"a\xFF" "b", {T("a"), T("\xEF\xBF\xBD"), T("b")}},
      {"\xE6\x97", {T("\xEF\xBF\xBD"), T("\xEF\xBF\xBD")}},  // cut off and flushed
      {"\xC0\x80", {T("\xEF\xBF\xBD"), T("\xEF\xBF\xBD")}},
  };
  for (const Case& tc : cases) EXPECT_EQ(decode(tc.in), tc.want) << testing::PrintToString(tc.in);
}

TEST(InputDecoder, LoneEscapeWaitsForFlush) {
  InputDecoder d;
  EXPECT_EQ(d.Push("\x1b"), Keys{});
  EXPECT_TRUE(d.Pending());
  EXPECT_FALSE(d.Pasting());
  EXPECT_EQ(d.Flush(), Keys{K("escape")});
  EXPECT_FALSE(d.Pending());
  EXPECT_EQ(d.Flush(), Keys{});
}

TEST(InputDecoder, SequencesCompleteAcrossChunks) {
  InputDecoder d;
  EXPECT_EQ(d.Push("a\x1b[1;5"), Keys{T("a")});
  EXPECT_TRUE(d.Pending());
  EXPECT_EQ(d.Push("Cb"), (Keys{K("ctrl-right"), T("b")}));
  EXPECT_FALSE(d.Pending());

  EXPECT_EQ(decodeChunks({"\x1b[<0;1", "0;5M"}), Keys{Mouse(0, 10, 5, true)});
  EXPECT_EQ(decodeChunks({"\x1bO", "H"}), Keys{K("home")});
  EXPECT_EQ(decodeChunks({"x\xC3", "\xA9"}), (Keys{T("x"), T("\xC3\xA9")}));
  EXPECT_EQ(decodeChunks({"\xF0\x9F", "\x98", "\x80"}), Keys{T("\xF0\x9F\x98\x80")});

  // Held bytes that turn out not to be a sequence are decoded as they stand.
  InputDecoder e;
  EXPECT_EQ(e.Push("\x1b[1;5"), Keys{});
  EXPECT_EQ(e.Flush(), (Keys{K("escape"), T("["), T("1"), T(";"), T("5")}));
}

// Every way of cutting the input in two, and cutting it byte by byte, gives
// the keys of the whole input.
TEST(InputDecoder, AnySplitGivesTheSameKeys) {
  const std::string input =
      "a\x1b[1;5C\xC3\xA9\x1b[<64;3;4M\x1b[97;5u\xE6\x97\xA5\x1b[3~\x1bOH\x1b"
      "b\x1b[<0;10;5m\r\x1b[15;5~\x1b[4;2~\x1b[[A\x1b[7$\x1bOPz";
  const Keys whole = decode(input);
  ASSERT_EQ(whole.size(), 15u);
  for (size_t cut = 1; cut < input.size(); ++cut) {
    EXPECT_EQ(decodeChunks({input.substr(0, cut), input.substr(cut)}), whole) << "cut at " << cut;
  }
  std::vector<std::string> bytes;
  for (char c : input) bytes.emplace_back(1, c);
  EXPECT_EQ(decodeChunks(bytes), whole);
}

TEST(InputDecoder, HoldsAnUnfinishedEscapeOnlyUpToTheLimit) {
  InputDecoder d;
  const std::string longParams(InputDecoder::kMaxHeldEscape, ';');
  const Keys keys = d.Push("\x1b[" + longParams);
  EXPECT_FALSE(d.Pending());
  ASSERT_EQ(keys.size(), 2 + longParams.size());
  EXPECT_EQ(keys[0], K("escape"));

  // Short of the limit it is still held, however it is fed.
  InputDecoder e;
  for (int i = 0; i < 100; ++i) EXPECT_EQ(e.Push(i == 0 ? "\x1b[" : "1"), Keys{});
  EXPECT_TRUE(e.Pending());
  EXPECT_EQ(e.Push("A"), Keys{K("up")});  // a modifier too large to read counts as none
}

TEST(InputDecoder, PasteIsCollectedUntilFlush) {
  InputDecoder d;
  EXPECT_EQ(d.Push("ab" + kStart + "line 1\nline\t2\x1b[A" + kEnd), (Keys{T("a"), T("b")}));
  EXPECT_TRUE(d.Pasting());
  EXPECT_TRUE(d.PasteEndSeen());
  EXPECT_TRUE(d.Pending());
  EXPECT_EQ(d.Flush(), Keys{P("line 1\nline\t2\x1b[A")});
  EXPECT_FALSE(d.Pasting());
  EXPECT_FALSE(d.Pending());
  EXPECT_EQ(d.Push("z"), Keys{T("z")});
}

TEST(InputDecoder, PasteCases) {
  const struct {
    const char* what;
    std::vector<std::string> chunks;
    Keys want;
  } cases[] = {
      {"bytes after the end marker within the quiet period", {kStart + "a" + kEnd + "x"}, {P("a" + kEnd + "x")}},
      {"the same across chunks", {kStart + "a" + kEnd, "x"}, {P("a" + kEnd + "x")}},
      {"two end markers: the first was pasted", {kStart + "a" + kEnd + "b" + kEnd}, {P("a" + kEnd + "b")}},
      {"three end markers", {kStart + "a" + kEnd + "b" + kEnd + "c" + kEnd}, {P("a" + kEnd + "b" + kEnd + "c")}},
      {"empty paste", {kStart + kEnd}, {P("")}},
      {"escape right before the start marker", {"\x1b" + kStart + "p" + kEnd}, {K("escape"), P("p")}},
      {"held sequence before the marker", {"\x1b[1;5", kStart + "p" + kEnd}, {K("escape"), T("["), T("1"), T(";"), T("5"), P("p")}},
      {"start marker split", {"\x1b[20", "0~p" + kEnd}, {P("p")}},
      {"end marker split", {kStart + "p\x1b[2", "01~"}, {P("p")}},
      {"partial marker inside the paste", {kStart + "p\x1b[20", "1x" + kEnd}, {P("p\x1b[201x")}},
      {"partial marker after the end marker", {kStart + "p" + kEnd + "\x1b[20"}, {P("p" + kEnd + "\x1b[20")}},
      {"a start marker inside the paste is text", {kStart + "a" + kStart + "b" + kEnd}, {P("a" + kStart + "b")}},
      {"invalid UTF-8 is passed on as is", {kStart + "\xFF\xC3" + kEnd}, {P("\xFF\xC3")}},
  };
  for (const auto& tc : cases) EXPECT_EQ(decodeChunks(tc.chunks), tc.want) << tc.what;
}

TEST(InputDecoder, PasteWithoutEndMarkerKeepsCollecting) {
  InputDecoder d;
  EXPECT_EQ(d.Push(kStart + "abc"), Keys{});
  EXPECT_TRUE(d.Pasting());
  EXPECT_FALSE(d.Pending());  // no timer: the paste waits for its end marker
  EXPECT_EQ(d.Flush(), Keys{});
  EXPECT_EQ(d.Push("\x1b[A"), Keys{});
  EXPECT_EQ(d.Push("def" + kEnd), Keys{});
  EXPECT_EQ(d.Flush(), Keys{P("abc\x1b[Adef")});
}

// A paste over the limit arrives in pieces that join to the whole paste.
TEST(InputDecoder, LongPasteIsDeliveredInPieces) {
  const std::string payload = "0123456789abcdefghijklmnopqrstuvwxyz";
  InputDecoder d(10);
  Keys keys;
  append(keys, d.Push(kStart + payload.substr(0, 15)));
  EXPECT_EQ(keys.size(), 1u);
  append(keys, d.Push(payload.substr(15) + kEnd + "tail"));
  append(keys, d.Flush());
  std::string joined;
  for (const Key& k : keys) {
    ASSERT_EQ(k.Name, "paste");
    EXPECT_LE(k.Value.size(), 10u + payload.size());
    joined += k.Value;
  }
  EXPECT_EQ(joined, payload + kEnd + "tail");
  EXPECT_FALSE(d.Pasting());
  EXPECT_EQ(d.Push("q"), Keys{T("q")});
}

// ---- Randomised: arbitrary bytes in arbitrary chunkings -------------------

const std::string kAtoms[] = {
    "\x1b", "[", "O", "<", "0", "1", "2", "5", "6", "9", "13", "64", "97", ";", ":", ">",
    "A", "B", "C", "H", "M", "m", "u", "~", "I", "Z", "a", "d", "x", " ", "\r", "\t",
    "$", "^", "@", "P", "R", "?", "\x1b[[", "\x1b[15;5", "\x1b[7",
    "\x7f", std::string(1, '\0'), "\x1f", "\x03", "\xC3\xA9", "\xE6\x97\xA5", "\xF0\x9F\x98\x80", "\xC3", "\xE6\x97",
    "\xFF", "\x80", "\x1b[", "\x1b[<", "\x1bO", "\x1b[1;5", "\x1b[2", "\x1b[20", "\x1b[201",
};

// s with every occurrence of marker broken up.
std::string without(std::string s, const std::string& marker) {
  for (size_t at; (at = s.find(marker)) != std::string::npos;) s.erase(at, 1);
  return s;
}

std::string randomBytes(std::mt19937& rng, size_t atoms, bool markers) {
  std::string s;
  for (size_t i = 0; i < atoms; ++i) {
    const unsigned r = rng() % 100;
    if (markers && r == 0) {
      s += kStart;
    } else if (markers && r == 1) {
      s += kEnd;
    } else if (r < 8) {
      s += static_cast<char>(rng() % 256);
    } else {
      s += kAtoms[rng() % std::size(kAtoms)];
    }
  }
  // Atoms can spell a marker by chance.
  return markers ? s : without(without(s, kStart), kEnd);
}

std::vector<std::string> randomChunks(std::mt19937& rng, const std::string& s) {
  std::vector<std::string> chunks;
  for (size_t i = 0; i < s.size();) {
    const size_t most = rng() % 2 ? 4 : 40;
    const size_t n = 1 + rng() % most;
    chunks.push_back(s.substr(i, n));
    i += n;
  }
  return chunks;
}

void expectWellFormed(const Keys& keys) {
  static const std::set<std::string> names = [] {
    std::set<std::string> n = {"text", "paste", "mouse", "wheel", "hwheel", "document-start", "document-end",
                               "enter", "shift-enter", "ctrl-enter", "tab", "shift-tab", "ctrl-tab",
                               "ctrl-shift-tab", "escape", "backspace", "delete", "pageup", "pagedown"};
    for (const char* c : {"up", "down", "left", "right", "home", "end"}) {
      n.insert(c);
      n.insert(std::string("shift-") + c);
    }
    for (const char* c : {"ctrl-left", "ctrl-right", "ctrl-shift-left", "ctrl-shift-right", "ctrl-alt-up",
                          "ctrl-alt-down", "ctrl-alt-left", "ctrl-alt-right"}) {
      n.insert(c);
    }
    for (char c = 'a'; c <= 'z'; ++c) n.insert(std::string("ctrl-") + c);
    return n;
  }();
  for (const Key& k : keys) {
    ASSERT_TRUE(names.count(k.Name)) << k.Name;
    if (k.Name == "text") {
      ASSERT_TRUE(base::IsValidUtf8(k.Value));
      ASSERT_EQ(base::CountRunes(k.Value), 1u);
    }
  }
}

// A complete sequence in one of the shapes terminals send (CSI, SS3, the
// Linux console's ESC [ [), made of random bytes of the right kinds.
std::string randomSequence(std::mt19937& rng) {
  auto pick = [&](unsigned lo, unsigned hi) { return static_cast<char>(lo + rng() % (hi - lo + 1)); };
  auto final = [&] {
    // "[" would be the Linux console's prefix instead of a final byte.
    for (;;) {
      const char c = pick(0x40, 0x7E);
      if (c != '[') return c;
    }
  };
  switch (rng() % 3) {
    case 0: {
      for (;;) {
        std::string s = "\x1b[";
        for (unsigned n = rng() % 8; n > 0; --n) s += pick(0x30, 0x3F);
        // Not '$': ESC [ digits $ is rxvt's Shift with a key, complete there.
        if (rng() % 4 == 0) s += "!\"#%&'()*+,-./"[rng() % 14];
        s += final();
        if (s != kStart) return s;
      }
    }
    case 1: {
      std::string s = "\x1bO";
      if (rng() % 3 == 0) s += pick('1', '9');
      return s + final();
    }
    default: return std::string("\x1b[[") + final();
  }
}

// Whatever a sequence is, none of its bytes becomes typed text and its ESC
// is never an Escape key: the text keys are exactly the text between the
// sequences, in any chunking and with pauses anywhere.
TEST(InputDecoderRandom, SequencesNeverLeakIntoText) {
  std::mt19937 rng(4242);
  for (int iter = 0; iter < 3000; ++iter) {
    std::string input;
    std::string plain;
    InputDecoder d;
    Keys keys;
    for (unsigned n = 1 + rng() % 12; n > 0; --n) {
      std::string piece;
      if (rng() % 2) {
        piece = randomSequence(rng);
      } else {
        for (unsigned k = 1 + rng() % 4; k > 0; --k) {
          piece += rng() % 8 ? std::string(1, static_cast<char>(0x20 + rng() % 95)) : "\xC3\xA9";
        }
        plain += piece;
      }
      input += piece;
      for (const std::string& chunk : randomChunks(rng, piece)) append(keys, d.Push(chunk));
      // A pause may come between two keys, never inside one.
      if (rng() % 3 == 0) append(keys, d.Flush());
    }
    append(keys, d.Flush());
    std::string typed;
    for (const Key& k : keys) {
      ASSERT_NE(k.Name, "escape") << testing::PrintToString(input);
      if (k.Name == "text") typed += k.Value;
    }
    ASSERT_EQ(typed, plain) << testing::PrintToString(input);
  }
}

// Feeding the same bytes in any chunking, with one Flush at the end, gives
// exactly the keys of feeding them whole: nothing is lost, doubled or
// reordered at a chunk boundary.
TEST(InputDecoderRandom, ChunkingDoesNotChangeTheKeys) {
  std::mt19937 rng(20240601);
  for (int iter = 0; iter < 3000; ++iter) {
    const std::string input = randomBytes(rng, 1 + rng() % 60, true);
    const Keys whole = decode(input);
    expectWellFormed(whole);
    const Keys chunked = decodeChunks(randomChunks(rng, input));
    ASSERT_EQ(chunked, whole) << testing::PrintToString(input);
  }
}

// A Flush between chunks delivers what is held as it stands, so the keys are
// those of the pieces between flushes decoded one by one.
TEST(InputDecoderRandom, FlushesSplitTheInputIntoIndependentPieces) {
  std::mt19937 rng(77);
  for (int iter = 0; iter < 3000; ++iter) {
    const std::string input = randomBytes(rng, 1 + rng() % 60, false);
    InputDecoder d;
    Keys got;
    Keys want;
    std::string piece;
    for (const std::string& chunk : randomChunks(rng, input)) {
      append(got, d.Push(chunk));
      piece += chunk;
      if (rng() % 3 == 0) {
        append(got, d.Flush());
        EXPECT_FALSE(d.Pending());
        append(want, decode(piece));
        piece.clear();
      }
    }
    append(got, d.Flush());
    append(want, decode(piece));
    expectWellFormed(got);
    ASSERT_EQ(got, want) << testing::PrintToString(input);
  }
}

// A paste arrives whole, whatever the chunking and whatever came before it,
// even with flushes while it is still waiting for its end marker.
TEST(InputDecoderRandom, PasteIsDeliveredWhole) {
  std::mt19937 rng(99);
  for (int iter = 0; iter < 3000; ++iter) {
    const std::string before = randomBytes(rng, rng() % 20, false);
    const std::string payload = without(randomBytes(rng, rng() % 80, true), kEnd);
    const size_t smallLimit = 1 + rng() % 50;
    InputDecoder d(iter % 2 ? InputDecoder::kDefaultMaxPaste : smallLimit);
    Keys got;
    size_t fed = 0;
    for (const std::string& chunk : randomChunks(rng, before + kStart + payload + kEnd)) {
      append(got, d.Push(chunk));
      fed += chunk.size();
      // Quiet periods can fall anywhere but inside a marker (a terminal
      // writes each marker at once) or after the end marker.
      const bool quietAllowed = fed <= before.size() || (d.Pasting() && !d.PasteEndSeen());
      if (rng() % 4 == 0 && quietAllowed) append(got, d.Flush());
    }
    append(got, d.Flush());
    expectWellFormed(got);
    std::string pasted;
    size_t pastes = 0;
    for (const Key& k : got) {
      if (k.Name == "paste") pasted += k.Value, ++pastes;
    }
    ASSERT_GE(pastes, 1u) << testing::PrintToString(before + kStart + payload + kEnd);
    ASSERT_EQ(pasted, payload) << testing::PrintToString(before + kStart + payload + kEnd);
    ASSERT_EQ(got.back().Name, "paste");
    ASSERT_FALSE(d.Pasting());
    ASSERT_FALSE(d.Pending());
  }
}

}  // namespace
