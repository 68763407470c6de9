// Raw terminal input to key events.
//
// The event loop pushes every chunk it reads and gets back the keys that are
// complete; it calls Flush when the input has been quiet for the flush
// interval (20 ms, or 100 ms while Pasting()), which it arms after a Push
// whenever Pending() is true. That pause is what tells a lone Escape key from
// the start of an escape sequence, and what ends a bracketed paste: a paste
// ends only at an end marker followed by quiet, because a pasted text may
// itself contain the end marker.
//
// Decisions the rules leave open, and the bounds that keep hostile input
// harmless:
// - A UTF-8 character whose bytes are split between two chunks is held back
//   until the rest arrives (or Flush turns each byte into U+FFFD).
// - Home and End arrive in every form terminals send: CSI H / F, SS3 H / F,
//   CSI 1 ~ / 4 ~ (vt220, tmux, screen, the Linux console) and CSI 7 ~ / 8 ~
//   (rxvt), with modifiers as the arrows take them.
// - A complete escape sequence that names no key (Insert, the function keys,
//   a modified Delete or Page Up, a report nobody asked for) is dropped
//   whole: CSI with its parameter and intermediate bytes up to the final
//   byte, SS3 with its modifier and one final byte, and the Linux console's
//   ESC [ [ letter. Pressing F5 never types "[15~". ESC followed by anything
//   that is not such a sequence stays "escape" and then that input, so
//   Alt+letter and a lone Escape work as before.
// - An unfinished escape is held back only up to kMaxHeldEscape bytes; a
//   longer one is decoded as it stands (ESC, then its bytes as keys), and so
//   is a complete one of that length, whatever the chunks.
// - Paste markers split between chunks are recognised.
// - A paste longer than the paste limit is delivered in pieces of at most
//   the limit as it arrives; the pieces concatenate to the whole paste.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace terminal {

// What a key is, apart from its modifiers. Letters come only with Ctrl (a
// plain letter is text).
enum class KeyCode : uint8_t {
  kNone,  // a name the decoder never produces
  kText,
  kPaste,
  kMouse,
  kWheel,
  kHWheel,
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kDocumentStart,
  kDocumentEnd,
  kEnter,
  kEscape,
  kTab,
  kBackspace,
  kDelete,
  kA,
  kB,
  kC,
  kD,
  kE,
  kF,
  kG,
  kH,
  kI,
  kJ,
  kK,
  kL,
  kM,
  kN,
  kO,
  kP,
  kQ,
  kR,
  kS,
  kT,
  kU,
  kV,
  kW,
  kX,
  kY,
  kZ,
};

// Modifier flags of a KeyChord.
inline constexpr uint8_t kShift = 1, kAlt = 2, kCtrl = 4;

// A key with its modifiers, the form key handlers compare: a misspelt key
// fails to compile where a misspelt name would silently match nothing.
struct KeyChord {
  KeyCode Code = KeyCode::kNone;
  uint8_t Mods = 0;

  constexpr KeyChord() = default;
  constexpr KeyChord(KeyCode code, uint8_t mods = 0)
      : Code(code), Mods(mods) {}  // NOLINT: implicit
  bool operator==(const KeyChord&) const = default;
};

constexpr KeyChord ctrl(KeyCode c) {
  return {c, kCtrl};
}
constexpr KeyChord shift(KeyCode c) {
  return {c, kShift};
}
constexpr KeyChord ctrlShift(KeyCode c) {
  return {c, static_cast<uint8_t>(kCtrl | kShift)};
}
constexpr KeyChord ctrlAlt(KeyCode c) {
  return {c, static_cast<uint8_t>(kCtrl | kAlt)};
}

// The chord of a key name ("ctrl-alt-up" is Up with Ctrl and Alt); kNone for
// a name the decoder never produces.
KeyChord ChordOf(std::string_view name);

// What key handlers spell keys with: `using namespace terminal::keys;`.
namespace keys {
using enum KeyCode;
using terminal::ctrl;
using terminal::ctrlAlt;
using terminal::ctrlShift;
using terminal::kAlt;
using terminal::kCtrl;
using terminal::kShift;
using terminal::shift;
}  // namespace keys

// One decoded input event.
struct Key {
  std::string Name;   // "text", "paste", "mouse", "wheel", "hwheel", "up", "ctrl-s", ...
  KeyChord Chord;     // Name decoded: what handlers compare
  std::string Value;  // "text": one code point; "paste": the pasted bytes
  int64_t Button = 0;     // "mouse": SGR button code as sent (bits: 4 shift, 8 alt, 16 ctrl, 32 motion, 64 wheel)
  int64_t Col = 0;        // "mouse", "wheel", "hwheel": 1-based column as sent
  int64_t Row = 0;        // same for the row
  bool Pressed = false;   // "mouse": press or motion (true), release (false)
  int64_t Direction = 0;  // "wheel": -1 up, +1 down; "hwheel": -1 left, +1 right

  bool operator==(const Key&) const = default;
};

// A key as the decoder makes it: the name with its chord.
Key NamedKey(std::string name);

class InputDecoder {
 public:
  static constexpr size_t kMaxHeldEscape = 256;
  static constexpr size_t kDefaultMaxPaste = size_t{64} << 20;

  explicit InputDecoder(size_t maxPasteBytes = kDefaultMaxPaste);

  // Adds a chunk of raw input; returns the keys that are complete. Inside a
  // paste it returns nothing (except pieces of a paste over the limit).
  std::vector<Key> Push(std::string_view chunk);

  // Delivers what is held back: a paste whose end marker was seen, or the
  // held bytes decoded as they stand (a lone ESC becomes "escape").
  std::vector<Key> Flush();

  // True when bytes are held back, or a paste saw its end marker and waits
  // for the quiet period: the loop should arm its flush timer.
  bool Pending() const;

  // True from a paste start marker until the paste is delivered.
  bool Pasting() const { return pasting_; }

  // True when the paste in progress has seen an end marker.
  bool PasteEndSeen() const { return pasteEndSeen_; }

 private:
  void consumePaste(std::string_view chunk, std::vector<Key>& keys);
  void splitLongPaste(std::vector<Key>& keys);

  bool pasting_ = false;
  std::string pasted_;     // the paste collected so far
  std::string pasteTail_;  // bytes after the most recent end marker
  bool pasteEndSeen_ = false;
  std::string pending_;      // an unfinished escape or UTF-8 character
  std::string markerCarry_;  // paste input that may be the start of a split end marker
  bool pasteSplit_ = false;  // pieces of the current paste were already delivered
  bool tailMarkerSent_ = false;  // the end marker before pasteTail_ went out in a piece
  size_t maxPaste_;
};

InputDecoder NewInputDecoder();

}  // namespace terminal
