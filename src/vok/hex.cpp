// The hex view: keys, typed digits, clicks and the per-frame cursor rules.
//
// The dump is never built whole. Each frame draws the rows on screen from the
// buffer's bytes, and a typed byte overwrites that byte in the buffer (one
// undo step that writes the old byte back), so moving, typing and drawing
// cost the same on a 100 MB file as on a small one.
#include <algorithm>
#include <cstdio>

#include "base/utf8.h"
#include "render/hex.h"
#include "vok/hex.h"
#include "vok/scroll.h"

namespace vok {

using namespace terminal::keys;

namespace {

constexpr int64_t kHexEnd = 2147483647;  // the cursor offset that stands for "the last byte"

int hexDigitValue(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

}  // namespace

void hexEditor::hexTypeDigit(std::string_view text) {
  std::shared_ptr<editor::Buffer> b = actions_.ActiveBuffer();
  if (!b) return;
  const int64_t length = b->ByteLength();
  while (!text.empty()) {
    const base::Decoded d = base::Decode(text);
    text.remove_prefix(static_cast<size_t>(std::max<int64_t>(d.size, 1)));
    // Only "A" to "F" lower-case into hex digits, so no wider case mapping is needed.
    const int value = hexDigitValue(d.rune);
    if (value < 0) {
      state_.Message = "Hex editor — type 0-9 a-f to edit the byte";
      continue;
    }
    if (hexNibble < 0) {
      hexNibble = value;
      continue;
    }
    const int64_t high = hexNibble;
    hexNibble = -1;
    if (hexSel < 0 || hexSel >= length) continue;  // nothing there to set (an empty text)
    const auto byte = static_cast<unsigned char>(high * 16 + value);
    b->SetByte(hexSel, byte);
    ++hexSel;
    char message[32];
    std::snprintf(message, sizeof message, "Byte set to 0x%02X", byte);
    state_.Message = message;
  }
}

bool hexEditor::hexKey(const terminal::Key& key) {
  const terminal::KeyChord chord = key.Chord;
  if (chord == kText) {
    hexTypeDigit(key.Value);
    return true;
  }
  const int64_t page = render::kHexBytesPerLine * actions_.PageSize();
  if (chord == kLeft || chord == kBackspace) {
    --hexSel;
  } else if (chord == kRight) {
    ++hexSel;
  } else if (chord == kUp || chord == kDown) {
    hexSel += chord == kUp ? -render::kHexBytesPerLine : render::kHexBytesPerLine;
  } else if (chord == kPageUp || chord == kPageDown) {
    hexSel += chord == kPageUp ? -page : page;
  } else if (chord == kHome || chord == kDocumentStart) {
    hexSel = 0;
  } else if (chord == kEnd || chord == kDocumentEnd) {
    hexSel = kHexEnd;
  } else {
    return false;
  }
  // A movement abandons a half-typed byte. The offset is clamped here, not
  // by the next frame: digits typed in the same input chunk as End (or as
  // Left on the first byte) must land on a byte.
  hexNibble = -1;
  std::shared_ptr<editor::Buffer> b = actions_.ActiveBuffer();
  hexSel = std::clamp<int64_t>(hexSel, 0, std::max<int64_t>((b ? b->ByteLength() : 0) - 1, 0));
  return true;
}

bool hexEditor::hexClick(int64_t x, int64_t line) {
  std::shared_ptr<editor::Buffer> b = actions_.ActiveBuffer();
  const int64_t t = render::HexByteAtColumn(x);
  if (!b || t < 0 || line < 0) return false;
  const int64_t offset = line * render::kHexBytesPerLine + t;
  if (offset >= b->ByteLength()) return false;
  hexSel = offset;
  hexNibble = -1;
  state_.TreeFocused = false;
  return true;
}

void hexEditor::toggleHexView(editor::Buffer& buffer) {
  const bool on = !buffer.HexView.value_or(false);
  buffer.HexView = on;
  state_.Message = on ? "Hex editor on" : "Hex editor off";
}

void hexEditor::hexView(const editor::Buffer& b, render::Frame& f) {
  const int64_t length = b.ByteLength();
  const int64_t rows = f.BodyRows;
  hexSel = std::clamp<int64_t>(hexSel, 0, std::max<int64_t>(length - 1, 0));
  if (hexSel != lastHexSel) {
    scrollToShow(scroll_, rows, hexSel / render::kHexBytesPerLine);
    lastHexSel = hexSel;
  }
  const int64_t total = render::HexLineCount(length);
  scroll_ = std::clamp<int64_t>(scroll_, 0, std::max<int64_t>(0, total - rows));
  std::vector<std::string> lines = render::buildHexLines(b, scroll_, rows, f.Theme);
  if (length > 0) {
    const int64_t line = hexSel / render::kHexBytesPerLine;
    if (line >= scroll_ && line < scroll_ + static_cast<int64_t>(lines.size())) {
      const int64_t offset = line * render::kHexBytesPerLine;
      lines[static_cast<size_t>(line - scroll_)] =
          render::hexLine(b.Bytes(offset, render::kHexBytesPerLine), offset,
                          hexSel % render::kHexBytesPerLine, hexNibble, f.Theme);
    }
    char status[64];
    std::snprintf(status, sizeof status, "0x%08llX · byte %lld / %lld ",
                  static_cast<unsigned long long>(hexSel), static_cast<long long>(hexSel + 1),
                  static_cast<long long>(length));
    f.HexStatus = status;
  }
  f.PreviewLines = std::make_shared<const std::vector<std::string>>(std::move(lines));
  f.PreviewScroll = scroll_;
  f.PreviewFirst = scroll_;
}

}  // namespace vok
