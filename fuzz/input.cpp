// Raw terminal input: the decoder is fed the bytes in chunks split where the
// input's seed says, as the reader task would deliver them.
//
// Properties:
// - Split invariance: without a pause between chunks, any split gives the
//   same keys as the whole input in one chunk (escape sequences longer than
//   the decoder holds back excepted: those are decoded as they stand).
// - With the flush timer's pause modelled between some chunks, every key is
//   well formed: a known name carrying the chord of that name (the form the
//   key handlers compare), a "text" value of exactly one printable code
//   point, mouse fields only on mouse keys.
// - Nothing of a swallowed sequence leaks: the input is also read as a
//   recipe of text runs and complete escape sequences of the shapes
//   terminals send; decoded in any chunking, with pauses between pieces, its
//   text keys are exactly the text runs and no Escape key appears.
#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "common/check.h"
#include "terminal/input.h"

namespace {

using terminal::InputDecoder;
using terminal::Key;

std::string describe(const std::vector<Key>& keys) {
  std::string out;
  for (const Key& k : keys) {
    out += k.Name;
    if (!k.Value.empty()) out += "(" + std::to_string(k.Value.size()) + " bytes)";
    out += " ";
  }
  return out;
}

const std::set<std::string, std::less<>>& knownNames() {
  static const std::set<std::string, std::less<>> names = [] {
    std::set<std::string, std::less<>> n = {
        "text", "paste", "mouse", "wheel", "hwheel", "document-start", "document-end",
        "enter", "shift-enter", "ctrl-enter", "tab", "shift-tab", "ctrl-tab", "ctrl-shift-tab",
        "escape", "backspace", "delete", "pageup", "pagedown", "ctrl-h"};
    for (const char* c : {"up", "down", "left", "right", "home", "end"}) {
      n.insert(c);
      n.insert(std::string("shift-") + c);
    }
    for (const char* c : {"left", "right"}) {
      n.insert(std::string("ctrl-") + c);
      n.insert(std::string("ctrl-shift-") + c);
    }
    for (const char* c : {"up", "down", "left", "right"}) n.insert(std::string("ctrl-alt-") + c);
    for (char c = 'a'; c <= 'z'; ++c) n.insert(std::string("ctrl-") + c);
    return n;
  }();
  return names;
}

void checkKey(const Key& k) {
  FUZZ_CHECK(knownNames().count(k.Name) == 1, "unknown key name %s", k.Name.c_str());
  FUZZ_CHECK(k.Chord.Code != terminal::KeyCode::kNone && k.Chord == terminal::ChordOf(k.Name),
             "key %s carries another chord", k.Name.c_str());
  if (k.Name == "text") {
    const base::Decoded d = base::Decode(k.Value);
    FUZZ_CHECK(d.valid && static_cast<size_t>(d.size) == k.Value.size(),
               "text key of %zu bytes is not one valid code point", k.Value.size());
    FUZZ_CHECK(d.rune >= 0x20 && d.rune != 0x7F, "text key holds control U+%04X",
               static_cast<unsigned>(d.rune));
  } else if (k.Name != "paste") {
    FUZZ_CHECK(k.Value.empty(), "%s key carries a value", k.Name.c_str());
  }
  const bool pointer = k.Name == "mouse" || k.Name == "wheel" || k.Name == "hwheel";
  FUZZ_CHECK(pointer || (k.Col == 0 && k.Row == 0 && k.Button == 0 && !k.Pressed),
             "%s key carries mouse fields", k.Name.c_str());
  FUZZ_CHECK(k.Col >= 0 && k.Row >= 0 && k.Button >= 0, "negative mouse field");
  FUZZ_CHECK(k.Direction == 0 || ((k.Name == "wheel" || k.Name == "hwheel") &&
                                  (k.Direction == -1 || k.Direction == 1)),
             "bad direction %lld on %s", static_cast<long long>(k.Direction), k.Name.c_str());
}

// True when some escape sequence runs longer than the decoder holds back
// unfinished, which makes the outcome depend on where the chunks end.
bool hasOverlongEscape(std::string_view data) {
  for (size_t i = 0; i < data.size(); ++i) {
    if (data[i] != '\x1b' || i + 1 >= data.size() || (data[i + 1] != '[' && data[i + 1] != 'O')) {
      continue;
    }
    size_t j = i + 2;
    while (j < data.size() && data[j] >= 0x20 && data[j] <= 0x3F) ++j;
    if (j - i >= InputDecoder::kMaxHeldEscape) return true;
  }
  return false;
}

void append(std::vector<Key>& to, std::vector<Key> keys) {
  for (Key& k : keys) to.push_back(std::move(k));
}

// One piece of a recipe: a complete sequence, or text.
struct Piece {
  std::string bytes;
  bool sequence = false;
};

// Reads data as pieces: a byte with its two high bits set starts a
// sequence whose shape and bytes the next bytes choose; any other byte is
// one printable ASCII character of text.
std::vector<Piece> recipe(std::string_view data) {
  std::vector<Piece> out;
  size_t i = 0;
  auto next = [&]() -> unsigned { return i < data.size() ? static_cast<unsigned char>(data[i++]) : 0u; };
  auto final = [&] {
    // '[' would be the Linux console's prefix instead of a final byte.
    const char c = static_cast<char>(0x40 + next() % 63);
    return c == '[' ? '~' : c;
  };
  while (i < data.size()) {
    const unsigned b = next();
    if ((b & 0xC0) != 0xC0) {
      if (out.empty() || out.back().sequence) out.push_back({});
      out.back().bytes += static_cast<char>(0x20 + b % 95);
      continue;
    }
    Piece p{"", true};
    switch (b % 3) {
      case 0: {
        p.bytes = "\x1b[";
        for (unsigned n = next() % 12; n > 0; --n) p.bytes += static_cast<char>(0x30 + next() % 16);
        // Not '$': ESC [ digits $ is complete as rxvt's Shift with a key.
        if (next() % 4 == 0) p.bytes += "!\"#%&'()*+,-./"[next() % 14];
        p.bytes += final();
        if (p.bytes == "\x1b[200~") continue;  // a paste takes what follows
        break;
      }
      case 1:
        p.bytes = "\x1bO";
        if (next() % 3 == 0) p.bytes += static_cast<char>('1' + next() % 9);
        p.bytes += final();
        break;
      default: p.bytes = std::string("\x1b[[") + final(); break;
    }
    out.push_back(std::move(p));
  }
  return out;
}

// True when a sequence on its own is a way of sending Escape (the keyboard
// protocols' "ESC [ 27 u" and its kin).
bool isEscapeKey(const std::string& sequence) {
  InputDecoder alone;
  std::vector<Key> keys = alone.Push(sequence);
  append(keys, alone.Flush());
  return keys.size() == 1 && keys.front().Name == "escape";
}

void checkNoLeak(std::string_view data, fuzz::Choices& choose) {
  std::string plain;
  std::string all;
  InputDecoder d;
  std::vector<Key> keys;
  size_t escapes = 0;
  for (const Piece& p : recipe(data)) {
    if (!p.sequence) plain += p.bytes;
    if (p.sequence && isEscapeKey(p.bytes)) ++escapes;
    all += p.bytes;
    for (size_t at = 0; at < p.bytes.size();) {
      const size_t n = std::min<size_t>(choose.Between(1, 8), p.bytes.size() - at);
      append(keys, d.Push(std::string_view(p.bytes).substr(at, n)));
      at += n;
    }
    if (choose.OneIn(3)) append(keys, d.Flush());
  }
  append(keys, d.Flush());
  std::string typed;
  size_t escapesSeen = 0;
  for (const Key& k : keys) {
    if (k.Name == "escape") ++escapesSeen;
    if (k.Name == "text") typed += k.Value;
  }
  FUZZ_CHECK(escapesSeen == escapes, "%zu sequences became Escape in %zu bytes, %zu of them say Escape",
             escapesSeen, all.size(), escapes);
  FUZZ_CHECK(typed == plain, "typed text differs from the text between sequences:\n typed: %s\n plain: %s",
             typed.c_str(), plain.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const fuzz::Split in = fuzz::SplitSeed(bytes, size);
  const std::string_view data = in.data;

  std::vector<Key> whole;
  {
    InputDecoder d;
    append(whole, d.Push(data));
    append(whole, d.Flush());
    FUZZ_CHECK(!d.Pending(), "bytes held back after the final flush");
  }

  fuzz::Choices choose(in.seed);
  const uint64_t maxChunk = choose.Between(1, 64);
  std::vector<Key> split;
  std::vector<Key> paused;
  {
    InputDecoder quiet;
    // A tiny paste limit drives the long-paste pieces with short inputs.
    InputDecoder pausing(choose.Between(1, 48));
    for (size_t at = 0; at < data.size();) {
      const size_t n = std::min<size_t>(choose.Between(1, maxChunk), data.size() - at);
      append(split, quiet.Push(data.substr(at, n)));
      append(paused, pausing.Push(data.substr(at, n)));
      if (pausing.Pending() && choose.OneIn(3)) append(paused, pausing.Flush());
      at += n;
    }
    append(split, quiet.Flush());
    append(paused, pausing.Flush());
    FUZZ_CHECK(!pausing.Pending(), "bytes held back after the final flush");
  }

  for (const Key& k : whole) checkKey(k);
  for (const Key& k : paused) checkKey(k);
  checkNoLeak(data, choose);
  if (!hasOverlongEscape(data)) {
    FUZZ_CHECK(split == whole, "split input decoded differently:\n whole: %s\n split: %s",
               describe(whole).c_str(), describe(split).c_str());
  }
  return 0;
}
