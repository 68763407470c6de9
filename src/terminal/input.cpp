#include "terminal/input.h"

#include <re2/re2.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/utf8.h"

namespace terminal {
namespace {

constexpr std::string_view kPasteStart = "\033[200~";
constexpr std::string_view kPasteEnd = "\033[201~";

// The sequences recognised by pattern, tried in this order at an ESC. The
// input is bytes, so the patterns run in Latin-1 mode: every byte is one
// character and invalid UTF-8 cannot upset matching.
struct Patterns {
  RE2 mouse{R"(^\x1b\[<(\d+);(\d+);(\d+)([Mm]))", RE2::Latin1};
  RE2 cursor{R"(^\x1b\[>?([0-9]*)(?:;(\d+)(?::[123])?)?([ABCDHF]))", RE2::Latin1};
  RE2 ss3{R"(^\x1bO(\d*)([ABCDHF]))", RE2::Latin1};
  RE2 kitty{R"(^\x1b\[(\d+)(?::[0-9:]+)?(?:;(\d+)(?::([123]))?(?:;[0-9:]*)?)?u)", RE2::Latin1};
  RE2 modified{R"(^\x1b\[27;(\d+);(\d+)~)", RE2::Latin1};
  // vt220 and its heirs (tmux, screen, the Linux console) send Home and End
  // as ESC [ 1 ~ and ESC [ 4 ~, rxvt as ESC [ 7 ~ and ESC [ 8 ~; modifiers
  // come as a second parameter, or in rxvt as the final byte instead of ~
  // ($ shift, ^ ctrl, @ both).
  RE2 tilde{R"(^\x1b\[(\d+)(?:;(\d+)(?::[123])?)?~)", RE2::Latin1};
  RE2 rxvt{R"(^\x1b\[(\d+)([$^@]))", RE2::Latin1};
};

const Patterns& patterns() {
  static const Patterns p;
  return p;
}

struct Fixed {
  std::string_view bytes;
  std::string_view name;
};

constexpr std::array<Fixed, 10> kFixed = {{
    {"\033[1;5I", "ctrl-tab"},
    {"\033[1;6I", "ctrl-shift-tab"},
    {"\033[a", "shift-up"},
    {"\033[b", "shift-down"},
    {"\033[c", "shift-right"},
    {"\033[d", "shift-left"},
    {"\033[3~", "delete"},
    {"\033[5~", "pageup"},
    {"\033[6~", "pagedown"},
    {"\033[Z", "shift-tab"},
}};

// The decimal number in s, or def when s is empty, not a number, or too
// large to hold.
int64_t atoiOr(std::string_view s, int64_t def) {
  if (s.empty()) return def;
  int64_t v = 0;
  for (char ch : s) {
    if (ch < '0' || ch > '9') return def;
    if (v > (std::numeric_limits<int64_t>::max() - (ch - '0')) / 10) return def;
    v = v * 10 + (ch - '0');
  }
  return v;
}

std::string_view cursorLetterName(char letter) {
  switch (letter) {
    case 'A': return "up";
    case 'B': return "down";
    case 'C': return "right";
    case 'D': return "left";
    case 'H': return "home";
    default: return "end";  // 'F'
  }
}

// modifier is the terminal's parameter: 1 + (shift 1, alt 2, ctrl 4, meta 8).
std::string cursorName(std::string_view name, int64_t modifier) {
  const std::string n(name);
  const bool vertical = n == "up" || n == "down";
  const bool horizontal = n == "left" || n == "right";
  if ((modifier == 6 || modifier == 9) && vertical) return n == "up" ? "document-start" : "document-end";
  if (modifier == 7 && vertical) return "ctrl-alt-" + n;
  if (horizontal) {
    if (modifier == 5) return "ctrl-" + n;
    if (modifier == 6) return "ctrl-shift-" + n;
    if (modifier == 7) return "ctrl-alt-" + n;
  }
  if (((modifier - 1) & 1) != 0) return "shift-" + n;
  return n;
}

// The modifier parameter that an rxvt final byte stands for.
int64_t rxvtModifier(char final) {
  switch (final) {
    case '$': return 2;  // shift
    case '^': return 5;  // ctrl
    case '@': return 6;  // ctrl + shift
    default: return 1;
  }
}

// The key of a tilde sequence's first parameter, when it is Home or End.
std::optional<std::string_view> tildeKey(int64_t code) {
  switch (code) {
    case 1:
    case 7: return "home";
    case 4:
    case 8: return "end";
    default: return std::nullopt;
  }
}

bool isParamOrIntermediate(unsigned char b) { return b >= 0x20 && b <= 0x3F; }
bool isFinalByte(unsigned char b) { return b >= 0x40 && b <= 0x7E; }
bool isDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// rxvt's modified keys end in '$', which is not a final byte: ESC [ digits $
// is complete as it stands.
bool isRxvtShifted(std::string_view text) {
  return text.size() >= 4 && text.back() == '$' && isDigits(text.substr(2, text.size() - 3));
}

// Length of the complete escape sequence at the start of text, for one that
// names no key: it is dropped whole, so the bytes of a key the editor has no
// use for (Insert, F1 to F12, a modified Delete) never reach the text. 0 when
// text does not start with a whole sequence; such bytes are decoded one by
// one (ESC, then text), as a lone Escape followed by typing is. A sequence
// longer than the decoder ever holds is not one, so the outcome never
// depends on how the input was cut into chunks.
size_t unmappedSequence(std::string_view text) {
  if (text.size() < 3 || text[0] != '\x1b') return 0;
  const size_t limit = std::min(text.size(), InputDecoder::kMaxHeldEscape);
  if (text[1] == '[') {
    // The Linux console's F1 to F5: ESC [ [ and a letter.
    if (text[2] == '[' && text.size() >= 4 && isFinalByte(static_cast<unsigned char>(text[3]))) return 4;
    size_t i = 2;
    while (i < limit && isParamOrIntermediate(static_cast<unsigned char>(text[i]))) ++i;
    if (i < limit && isFinalByte(static_cast<unsigned char>(text[i]))) return i + 1;
    return 0;
  }
  if (text[1] == 'O') {
    size_t i = 2;
    while (i < limit && ((text[i] >= '0' && text[i] <= '9') || text[i] == ';')) ++i;
    if (i < limit && isFinalByte(static_cast<unsigned char>(text[i]))) return i + 1;
  }
  return 0;
}

// bits: 1 shift, 4 ctrl. Returns nothing for a code without a key name.
std::optional<std::string> modifiedKey(int64_t code, int64_t bits) {
  const bool shift = (bits & 1) != 0;
  if ((bits & 4) != 0) {
    if (code == 13) return "ctrl-enter";
    if (code >= 'a' && code <= 'z') return "ctrl-" + std::string(1, static_cast<char>(code));
    if (code >= 'A' && code <= 'Z') return "ctrl-" + std::string(1, static_cast<char>(code - 'A' + 'a'));
  }
  if (code == 9) return shift ? "shift-tab" : "tab";
  if (code == 13) return shift ? "shift-enter" : "enter";
  if (code == 27) return "escape";
  if (code == 127) return "backspace";
  return std::nullopt;
}

Key named(std::string name) {
  return NamedKey(std::move(name));
}

// True when text (all of it) is the start of an escape sequence that may
// still be completed: ESC alone, ESC [ with parameter and intermediate bytes
// so far, ESC [ [ (the Linux console's function keys), or ESC O with a
// modifier so far. Any other byte ends or breaks the sequence. Bounded, so
// a stream of parameter bytes cannot be held forever.
bool incompleteEscape(std::string_view text) {
  if (text == "\x1b") return true;
  if (text.size() < 2 || text[0] != '\x1b' || (text[1] != '[' && text[1] != 'O')) return false;
  if (text.size() > InputDecoder::kMaxHeldEscape) return false;
  if (text[1] == '[') {
    if (text == "\x1b[[") return true;
    for (size_t i = 2; i < text.size(); ++i) {
      if (!isParamOrIntermediate(static_cast<unsigned char>(text[i]))) return false;
    }
    return !isRxvtShifted(text);
  }
  for (size_t i = 2; i < text.size(); ++i) {
    if (!((text[i] >= '0' && text[i] <= '9') || text[i] == ';')) return false;
  }
  return true;
}

// True when text (all of it) is the valid start of one UTF-8 character whose
// remaining bytes have not arrived yet.
bool incompleteUtf8(std::string_view text) {
  if (text.empty() || text.size() >= 4) return false;
  const auto b0 = static_cast<unsigned char>(text[0]);
  size_t need;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 3;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 4;
  } else {
    return false;
  }
  if (text.size() >= need) return false;
  for (size_t i = 1; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    unsigned lo = 0x80, hi = 0xBF;
    if (i == 1) {
      if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
      if (b0 == 0xED) hi = 0x9F;  // no surrogates
      if (b0 == 0xF0) lo = 0x90;
      if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    }
    if (b < lo || b > hi) return false;
  }
  return true;
}

// Tries the patterns at an ESC. Returns the bytes consumed (0: no pattern
// matched); a key is appended only when the sequence names one.
size_t matchPattern(std::string_view text, std::vector<Key>& keys) {
  const Patterns& p = patterns();
  re2::StringPiece g[5];
  auto sv = [](const re2::StringPiece& s) { return std::string_view(s.data(), s.size()); };

  if (p.mouse.Match(text, 0, text.size(), RE2::ANCHOR_START, g, 5)) {
    const int64_t b = atoiOr(sv(g[1]), 0);
    const bool press = g[4][0] == 'M';
    const bool wheel = press && (b & 64) != 0;
    const int64_t low = b & 3;
    Key k = named(!wheel ? "mouse" : low <= 1 ? "wheel" : "hwheel");
    k.Col = atoiOr(sv(g[2]), 0);
    k.Row = atoiOr(sv(g[3]), 0);
    if (wheel) {
      k.Direction = (low == 0 || low == 2) ? -1 : 1;
    } else {
      k.Button = b;
      k.Pressed = press;
    }
    keys.push_back(std::move(k));
    return g[0].size();
  }
  if (p.cursor.Match(text, 0, text.size(), RE2::ANCHOR_START, g, 4)) {
    const int64_t modifier = atoiOr(sv(g[2]), atoiOr(sv(g[1]), 1));
    keys.push_back(named(cursorName(cursorLetterName(g[3][0]), modifier)));
    return g[0].size();
  }
  if (p.ss3.Match(text, 0, text.size(), RE2::ANCHOR_START, g, 3)) {
    const int64_t modifier = atoiOr(sv(g[1]), 1);
    keys.push_back(named(cursorName(cursorLetterName(g[2][0]), modifier)));
    return g[0].size();
  }
  if (p.kitty.Match(text, 0, text.size(), RE2::ANCHOR_START, g, 4)) {
    if (sv(g[3]) != "3") {  // event type 3 is a key release
      if (auto name = modifiedKey(atoiOr(sv(g[1]), 0), atoiOr(sv(g[2]), 1) - 1)) {
        keys.push_back(named(std::move(*name)));
      }
    }
    return g[0].size();
  }
  if (p.modified.Match(text, 0, text.size(), RE2::ANCHOR_START, g, 3)) {
    if (auto name = modifiedKey(atoiOr(sv(g[2]), 0), atoiOr(sv(g[1]), 1) - 1)) {
      keys.push_back(named(std::move(*name)));
    }
    return g[0].size();
  }
  // Other tilde keys are fixed sequences (Delete, Page Up and Down) or none.
  if (p.tilde.Match(text, 0, text.size(), RE2::ANCHOR_START, g, 3)) {
    if (const auto key = tildeKey(atoiOr(sv(g[1]), 0))) {
      keys.push_back(named(cursorName(*key, atoiOr(sv(g[2]), 1))));
      return g[0].size();
    }
  }
  if (p.rxvt.Match(text, 0, text.size(), RE2::ANCHOR_START, g, 3)) {
    if (const auto key = tildeKey(atoiOr(sv(g[1]), 0))) keys.push_back(named(cursorName(*key, rxvtModifier(g[2][0]))));
    return g[0].size();
  }
  return 0;
}

// One event (or none) from the start of text; returns the bytes consumed.
size_t tokenizePlainInput(std::string_view text, std::vector<Key>& keys) {
  const auto b = static_cast<unsigned char>(text[0]);
  if (b >= 0x20 && b < 0x7F) {  // typed ASCII, the common case
    Key k = named("text");
    k.Value.assign(1, static_cast<char>(b));
    keys.push_back(std::move(k));
    return 1;
  }
  if (b == 0x1B) {
    if (const size_t n = matchPattern(text, keys)) return n;
    for (const Fixed& f : kFixed) {
      if (text.substr(0, f.bytes.size()) == f.bytes) {
        keys.push_back(named(std::string(f.name)));
        return f.bytes.size();
      }
    }
    if (const size_t n = unmappedSequence(text)) return n;
  }
  const base::Decoded d = base::Decode(text);
  const char32_t c = d.rune;
  const auto size = static_cast<size_t>(d.size);
  switch (c) {
    case 27: keys.push_back(named("escape")); return size;
    case 13:
    case 10: keys.push_back(named("enter")); return size;
    case 127: keys.push_back(named("backspace")); return size;
    case 8: keys.push_back(named("ctrl-h")); return size;
    case 9: keys.push_back(named("tab")); return size;
    default: break;
  }
  if (c >= 1 && c <= 26) {
    keys.push_back(named("ctrl-" + std::string(1, static_cast<char>(c + 96))));
  } else if (c != 0 && !(c >= 28 && c <= 31)) {
    Key k = named("text");
    if (d.valid) {
      k.Value.assign(text.substr(0, size));
    } else {
      k.Value = base::EncodeUtf8(base::kReplacementChar);
    }
    keys.push_back(std::move(k));
  }
  return size;
}

// Decodes text into keys. In holding mode it stops at an unfinished escape
// or character at the very end and returns where it stopped; otherwise it
// consumes everything.
size_t parsePlainInput(std::string_view text, bool holding, std::vector<Key>& keys) {
  size_t pos = 0;
  while (pos < text.size()) {
    const std::string_view rest = text.substr(pos);
    const auto b = static_cast<unsigned char>(rest[0]);
    if (holding && (b == 0x1B || b >= 0x80) && (incompleteEscape(rest) || incompleteUtf8(rest))) break;
    pos += tokenizePlainInput(rest, keys);
  }
  return pos;
}

// Length of the longest end of text that is a proper start of the end marker.
size_t partialEndMarker(std::string_view text) {
  for (size_t n = std::min(text.size(), kPasteEnd.size() - 1); n > 0; --n) {
    if (text.substr(text.size() - n) == kPasteEnd.substr(0, n)) return n;
  }
  return 0;
}

}  // namespace

InputDecoder::InputDecoder(size_t maxPasteBytes) : maxPaste_(maxPasteBytes == 0 ? 1 : maxPasteBytes) {}

InputDecoder NewInputDecoder() { return InputDecoder(); }

std::vector<Key> InputDecoder::Push(std::string_view chunk) {
  std::vector<Key> keys;
  std::string joined;
  std::string_view text = chunk;
  if (!pending_.empty()) {
    joined = std::move(pending_);
    pending_.clear();
    joined.append(chunk);
    text = joined;
  }
  while (!text.empty()) {
    if (pasting_) {
      consumePaste(text, keys);
      break;
    }
    const size_t start = text.find(kPasteStart);
    if (start == std::string_view::npos) {
      const size_t used = parsePlainInput(text, true, keys);
      pending_.assign(text.substr(used));
      break;
    }
    // Whatever came before the marker is complete: a held-back escape right
    // before a paste is a real Escape key.
    parsePlainInput(text.substr(0, start), false, keys);
    pasting_ = true;
    text.remove_prefix(start + kPasteStart.size());
  }
  return keys;
}

void InputDecoder::consumePaste(std::string_view chunk, std::vector<Key>& keys) {
  std::string joined;
  std::string_view text = chunk;
  if (!markerCarry_.empty()) {
    joined = std::move(markerCarry_);
    markerCarry_.clear();
    joined.append(chunk);
    text = joined;
  }
  size_t pos = 0;
  for (size_t at; (at = text.find(kPasteEnd, pos)) != std::string_view::npos; pos = at + kPasteEnd.size()) {
    const std::string_view before = text.substr(pos, at - pos);
    if (pasteEndSeen_) {
      // The earlier marker was followed by more input: it was pasted text.
      if (!tailMarkerSent_) pasted_.append(kPasteEnd);
      pasted_.append(pasteTail_);
    }
    pasted_.append(before);
    pasteEndSeen_ = true;
    pasteTail_.clear();
    tailMarkerSent_ = false;
  }
  std::string_view after = text.substr(pos);
  const size_t carry = partialEndMarker(after);
  markerCarry_.assign(after.substr(after.size() - carry));
  after.remove_suffix(carry);
  (pasteEndSeen_ ? pasteTail_ : pasted_).append(after);
  splitLongPaste(keys);
}

// Keeps memory bounded under a paste that never ends: past the limit, what
// has been collected goes out as a piece. Joined, the pieces and the final
// paste give exactly the text one unlimited paste would have.
void InputDecoder::splitLongPaste(std::vector<Key>& keys) {
  if (pasted_.size() + pasteTail_.size() < maxPaste_) return;
  Key piece = named("paste");
  piece.Value = std::move(pasted_);
  pasted_.clear();
  if (pasteEndSeen_ && !pasteTail_.empty()) {
    // Bytes after an end marker always end up in the paste together with
    // that marker, so both can go out now.
    if (!tailMarkerSent_) piece.Value.append(kPasteEnd);
    piece.Value.append(pasteTail_);
    pasteTail_.clear();
    tailMarkerSent_ = true;
  }
  pasteSplit_ = true;
  keys.push_back(std::move(piece));
}

std::vector<Key> InputDecoder::Flush() {
  std::vector<Key> keys;
  if (pasting_ && pasteEndSeen_) {
    Key k = named("paste");
    k.Value = std::move(pasted_);
    pasteTail_.append(markerCarry_);
    if (!pasteTail_.empty()) {
      if (!tailMarkerSent_) k.Value.append(kPasteEnd);
      k.Value.append(pasteTail_);
    }
    const bool emptyRest = pasteSplit_ && k.Value.empty();
    pasting_ = false;
    pasteEndSeen_ = false;
    pasteSplit_ = false;
    tailMarkerSent_ = false;
    pasted_.clear();
    pasteTail_.clear();
    markerCarry_.clear();
    if (!emptyRest) keys.push_back(std::move(k));
    return keys;
  }
  if (pending_.empty()) return keys;
  parsePlainInput(pending_, false, keys);
  pending_.clear();
  return keys;
}

bool InputDecoder::Pending() const { return !pending_.empty() || (pasting_ && pasteEndSeen_); }

KeyChord ChordOf(std::string_view name) {
  static const std::unordered_map<std::string_view, KeyCode> kCodes = {
      {"text", KeyCode::kText},
      {"paste", KeyCode::kPaste},
      {"mouse", KeyCode::kMouse},
      {"wheel", KeyCode::kWheel},
      {"hwheel", KeyCode::kHWheel},
      {"up", KeyCode::kUp},
      {"down", KeyCode::kDown},
      {"left", KeyCode::kLeft},
      {"right", KeyCode::kRight},
      {"home", KeyCode::kHome},
      {"end", KeyCode::kEnd},
      {"pageup", KeyCode::kPageUp},
      {"pagedown", KeyCode::kPageDown},
      {"document-start", KeyCode::kDocumentStart},
      {"document-end", KeyCode::kDocumentEnd},
      {"enter", KeyCode::kEnter},
      {"escape", KeyCode::kEscape},
      {"tab", KeyCode::kTab},
      {"backspace", KeyCode::kBackspace},
      {"delete", KeyCode::kDelete},
  };
  uint8_t mods = 0;
  // Modifier prefixes come in the order the decoder writes them.
  for (const auto& [prefix, flag] :
       {std::pair<std::string_view, uint8_t>{"ctrl-", kCtrl}, {"alt-", kAlt}, {"shift-", kShift}}) {
    if (name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix) {
      mods |= flag;
      name.remove_prefix(prefix.size());
    }
  }
  if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z' && (mods & kCtrl) != 0) {
    return {static_cast<KeyCode>(static_cast<int>(KeyCode::kA) + (name[0] - 'a')), mods};
  }
  const auto it = kCodes.find(name);
  if (it == kCodes.end()) return {};
  return {it->second, mods};
}

Key NamedKey(std::string name) {
  Key k;
  k.Chord = ChordOf(name);
  k.Name = std::move(name);
  return k;
}

}  // namespace terminal
