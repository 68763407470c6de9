/*
 * Cleans document text and formats it for markdown output. The functions share no state; those
 * that handle Unicode walk the input one decoded code point at a time and always step by the
 * decoded size, so invalid bytes are passed too.
 */
#include <utf8proc.h>

#include <algorithm>
#include <charconv>

#include "base/utf8.h"
#include "convert/text.h"

namespace convert {

namespace {

// Letters, marks, numbers, punctuation and symbols; the ASCII space is handled by the caller.
bool isGraphic(char32_t r) {
  // Controls, format characters, separators, private use and unassigned code points reach the
  // default, so a no-break space is not graphic.
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(r))) {
    case UTF8PROC_CATEGORY_LU: case UTF8PROC_CATEGORY_LL: case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM: case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN: case UTF8PROC_CATEGORY_MC: case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND: case UTF8PROC_CATEGORY_NL: case UTF8PROC_CATEGORY_NO:
    case UTF8PROC_CATEGORY_PC: case UTF8PROC_CATEGORY_PD: case UTF8PROC_CATEGORY_PS:
    case UTF8PROC_CATEGORY_PE: case UTF8PROC_CATEGORY_PI: case UTF8PROC_CATEGORY_PF:
    case UTF8PROC_CATEGORY_PO:
    case UTF8PROC_CATEGORY_SM: case UTF8PROC_CATEGORY_SC: case UTF8PROC_CATEGORY_SK:
    case UTF8PROC_CATEGORY_SO:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string escapeMarkdown(std::string_view text) {
  std::string out;
  // An eighth extra leaves room for backslashes without growing in ordinary text.
  out.reserve(text.size() + text.size() / 8);
  while (!text.empty()) {
    if (static_cast<unsigned char>(text[0]) < 0x80) {
      char c = text[0];
      text.remove_prefix(1);
      switch (c) {
        case '\\': case '`': case '*': case '_': case '{': case '}': case '[': case ']':
        case '<': case '>': case '#': case '+': case '-': case '|': case '!':
          out += '\\';
          out += c;
          break;
        case '\r':
          break;
        case '\t': case '\n': case ' ':
          out += c;
          break;
        default:
          // What is left here is printable ASCII, or a control character or DEL, which is
          // replaced.
          if (c > 0x20 && c < 0x7f) {
            out += c;
          } else {
            base::AppendUtf8(out, base::kReplacementChar);
          }
      }
      continue;
    }
    base::Decoded d = base::Decode(text);
    text.remove_prefix(static_cast<size_t>(d.size));
    base::AppendUtf8(out, d.valid && isGraphic(d.rune) ? d.rune : base::kReplacementChar);
  }
  return out;
}

std::string CollapseSpace(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  bool pending = false;
  while (!s.empty()) {
    base::Decoded d = base::Decode(s);
    if (d.valid && base::IsSpace(d.rune)) {
      // Set only once something has been written, so leading space vanishes; trailing space stays
      // pending and is never written. "  a \t b " gives "a b".
      pending = !out.empty();
    } else {
      if (pending) out += ' ';
      pending = false;
      // Invalid bytes are copied unchanged.
      out.append(s.data(), static_cast<size_t>(d.size));
    }
    s.remove_prefix(static_cast<size_t>(d.size));
  }
  return out;
}

std::optional<int64_t> ParseInt(std::string_view s) {
  // from_chars accepts a minus but no plus, so the plus is removed here. The second check stops
  // "+-5" from being read as -5.
  if (!s.empty() && s[0] == '+') {
    s.remove_prefix(1);
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) return std::nullopt;
  }
  int64_t v = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole input must be used: "12a", an empty string and values beyond 64 bits all give no
  // value.
  if (ec != std::errc() || ptr != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

std::string MarkdownTable(const std::vector<std::vector<std::string>>& rows) {
  if (rows.empty()) return "";
  size_t columns = 0;
  for (const auto& cells : rows) columns = std::max(columns, cells.size());
  std::string out;
  // With two columns, a row holding only "a" becomes "| a |  |".
  auto emit = [&](const std::vector<std::string>& cells) {
    out += "|";
    for (size_t i = 0; i < columns; ++i) {
      out += " ";
      if (i < cells.size()) out += cells[i];
      out += " |";
    }
  };
  // The rule under the header is written even when there are no further rows.
  emit(rows[0]);
  out += "\n|";
  for (size_t i = 0; i < columns; ++i) out += " --- |";
  for (size_t r = 1; r < rows.size(); ++r) {
    out += "\n";
    emit(rows[r]);
  }
  return out;
}

}  // namespace convert
