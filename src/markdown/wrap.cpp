// Styled runs to words, and words to lines of a given display width.
#include <algorithm>

#include "base/utf8.h"
#include "markdown/internal.h"
#include "textwidth/textwidth.h"

namespace markdown {
namespace {

// Text goes through two stages here: styled runs become words, then words fill lines. A word is a
// span of one or more fragments, because a style change inside a word does not end it, so `words`
// keeps each fragment's style and width beside the span's total. `wrapPrefixed` fills lines
// greedily from those spans and cuts a span with `splitAtWidth` only when it is wider than a whole
// line. Fragments are views into the text of the runs, which must stay alive until the lines are
// built.
constexpr std::string_view kSpaceToken = " ";

// Each styled piece ends with `restore`, so a line break after it cannot carry its style into the
// next prefix or line.
void appendPiece(std::string& buf, std::string_view text, std::string_view style,
                 const std::string& restore) {
  if (style.empty()) {
    buf += text;
    return;
  }
  buf += style;
  buf += text;
  buf += restore;
}

}  // namespace

namespace {

// Only U+0020 and U+0009 separate words; a UTF-8 sequence never contains
// their bytes, so testing bytes is testing code points.
template <class OnWord, class OnSpace>
void tokens(std::string_view text, OnWord onWord, OnSpace onSpace) {
  size_t start = std::string_view::npos;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ' || text[i] == '\t') {
      if (start != std::string_view::npos) onWord(text.substr(start, i - start));
      start = std::string_view::npos;
      onSpace();
    } else if (start == std::string_view::npos) {
      start = i;
    }
  }
  if (start != std::string_view::npos) onWord(text.substr(start));
}

}  // namespace

// Every blank gives its own token and a tab comes out as a space: "a\t b" yields "a", " ", " ",
// "b".
std::vector<std::string_view> splitWords(std::string_view text) {
  std::vector<std::string_view> out;
  tokens(
      text, [&](std::string_view w) { out.push_back(w); }, [&] { out.push_back(kSpaceToken); });
  return out;
}

Words words(const std::vector<Run>& runs) {
  Words w;
  size_t bytes = 0;
  for (const Run& run : runs) bytes += run.text.size();
  w.fragments.reserve(bytes / 4 + 1);
  w.spans.reserve(bytes / 4 + 1);
  size_t begin = 0;
  int64_t width = 0;
  // Runs at a blank and once after the last run, not between runs. Blanks in a row close nothing
  // new, so they collapse and leading ones vanish.
  const auto close = [&] {
    if (w.fragments.size() > begin) w.spans.push_back({begin, w.fragments.size(), width});
    begin = w.fragments.size();
    width = 0;
  };
  for (const Run& run : runs) {
    tokens(
        run.text,
        [&](std::string_view tok) {
          const int64_t tw = displayWidth(tok);
          w.fragments.push_back({tok, run.style, tw});
          width += tw;
        },
        close);
  }
  close();
  return w;
}

// The head never exceeds `w` columns: a character that would cross the limit starts the tail,
// while zero-width marks after a full head stay with it.
SplitText splitAtWidth(std::string_view text, int64_t w) {
  int64_t sum = 0;
  size_t i = 0;
  while (i < text.size()) {
    const base::Decoded d = base::Decode(text.substr(i));
    sum += textwidth::RuneWidth(d.rune);
    if (sum > w) return {text.substr(0, i), text.substr(i)};
    i += static_cast<size_t>(d.size);
  }
  return {text, std::string_view()};
}

std::vector<std::string> wrapPrefixed(const Styles& st, const std::vector<Run>& runs, int64_t width,
                                      std::string_view first, std::string_view other,
                                      int64_t reserved, size_t maxLines) {
  // One text width serves all lines, so the wider of the two prefix allowances is taken off: width
  // 20, reserved 2 and a 4-column `other` leave 16.
  const int64_t a = std::max<int64_t>(1, width - std::max(reserved, displayWidth(other)));
  Words ws = words(runs);
  std::vector<std::string> lines;
  std::string buf;
  std::string_view prefix = first;
  // Columns of text on the current line, prefix not counted.
  int64_t u = 0;
  const auto emit = [&] {
    std::string line;
    line.reserve(prefix.size() + buf.size());
    line += prefix;
    line += buf;
    lines.push_back(std::move(line));
    buf.clear();
    prefix = other;
    u = 0;
  };

  for (const Words::Span& span : ws.spans) {
    int64_t w = span.width;
    size_t b = span.begin;  // first fragment not yet drawn; fragments shrink from the front
    if (u > 0) {
      // The 1 is the joining space. With `a` = 10 and `u` = 6, a 3-column word still fits and a
      // 4-column one moves down.
      if (u + 1 + w > a) {
        emit();
        if (lines.size() >= maxLines) return lines;
      } else {
        buf += ' ';
        u += 1;
      }
    }
    // An over-long word is cut into pieces of `a` columns, one per line.
    while (w > a) {
      // `u` is 0 here, since a word wider than `a` has already pushed any earlier text out.
      const int64_t cut = a - u;
      int64_t filled = 0;  // columns the cut has reached
      int64_t head = 0;    // columns really taken (a wide character may not fit)
      while (b < span.end && filled < cut) {
        Fragment& f = ws.fragments[b];
        if (filled + f.width <= cut) {
          appendPiece(buf, f.text, f.style, st.restore);
          filled += f.width;
          head += f.width;
          ++b;
          continue;
        }
        const SplitText s = splitAtWidth(f.text, cut - filled);
        const int64_t hw = displayWidth(s.head);
        if (!s.head.empty()) appendPiece(buf, s.head, f.style, st.restore);
        f.text = s.tail;
        f.width -= hw;
        head += hw;
        // Ends the fill even if a column stays free: with `a` = 5 and double-width characters,
        // `head` is 4 and `filled` is 5.
        filled = cut;
      }
      // A double-width character cannot be cut to one column: it goes alone on
      // its line, so the loop always makes progress.
      while (head == 0 && b < span.end) {
        Fragment& f = ws.fragments[b];
        if (f.text.empty()) {
          ++b;
          continue;
        }
        // Takes one whole character even if it is wider than the cut. Zero-width ones leave `head`
        // at 0, so the loop goes on to the next.
        const auto size = static_cast<size_t>(base::Decode(f.text).size);
        const std::string_view piece = f.text.substr(0, size);
        const int64_t pw = displayWidth(piece);
        appendPiece(buf, piece, f.style, st.restore);
        f.text.remove_prefix(size);
        f.width -= pw;
        head += pw;
        if (f.text.empty()) ++b;
      }
      w -= head;
      emit();
      if (lines.size() >= maxLines) return lines;
    }
    for (; b < span.end; ++b) {
      const Fragment& f = ws.fragments[b];
      if (!f.text.empty()) appendPiece(buf, f.text, f.style, st.restore);
    }
    // The remainder of a cut word stays on the open line, so the next word can follow it.
    u += w;
  }
  // Empty input still gives one line holding `first`, which callers taking `front()` rely on.
  if (!buf.empty() || lines.empty()) emit();
  return lines;
}

std::vector<std::string> wrap(const Styles& st, const std::vector<Run>& runs, int64_t width,
                              std::string_view first, std::string_view other) {
  return wrapPrefixed(st, runs, width, first, other, displayWidth(first));
}

}  // namespace markdown
