// Block structure: splitting the source into blocks, drawing each kind, the
// blank lines between blocks and the heading list.
#include "markdown/markdown.h"


#include <algorithm>

#include "base/utf8.h"
#include "markdown/internal.h"
#include "terminal/text.h"

namespace markdown {
namespace {

constexpr size_t npos = std::string_view::npos;
// Far wider than any terminal; keeps the arithmetic on widths small and a
// caller's mistake from turning into a gigantic rule line.
constexpr int64_t kMaxWidth = 1 << 16;

// One drawn line: `depth` quote bars go in front of `body` when the result is
// assembled. Keeping the depth apart means a nested quote never copies the
// lines of its content to prefix them, whatever the nesting.
struct OutLine {
  int64_t depth;
  std::string body;
};

bool anchoredMatch(const RE2& re, std::string_view s, re2::StringPiece* groups, int n) {
  return re.Match(s, 0, s.size(), RE2::ANCHOR_START, groups, n);
}

// Index after at most three leading spaces.
size_t afterIndent(std::string_view line) {
  size_t k = 0;
  while (k < 3 && k < line.size() && line[k] == ' ') ++k;
  return k;
}

bool matchHeading(std::string_view line, std::string_view& hashes, std::string_view& text) {
  const size_t k = afterIndent(line);
  if (k >= line.size() || line[k] != '#') return false;
  re2::StringPiece g[3];
  if (!anchoredMatch(patterns().heading, line, g, 3)) return false;
  hashes = g[1];
  text = g[2];
  return true;
}

bool matchFence(std::string_view line, std::string_view& fence, std::string_view& info) {
  const size_t k = afterIndent(line);
  const std::string_view rest = line.substr(k);
  if (rest.substr(0, 3) != "```" && rest.substr(0, 3) != "~~~") return false;
  re2::StringPiece g[3];
  if (!anchoredMatch(patterns().fence, line, g, 3)) return false;
  fence = g[1];
  info = g[2];
  return true;
}

}  // namespace

// Length of the quote marker at the start of the line, or npos. The quote
// pattern is short enough to follow by hand, and this runs once per line per
// nesting level, where a regular-expression call would dominate.
size_t quoteLength(std::string_view line) {
  const size_t k = afterIndent(line);
  if (k >= line.size() || line[k] != '>') return npos;
  return k + 1 + (k + 1 < line.size() && line[k + 1] == ' ' ? 1 : 0);
}

// The list pattern, followed by hand: it runs on every line of every
// paragraph and list, and its trailing "(.*)$" would make the regular
// expression walk each whole line.
bool matchList(std::string_view line, ListItem* item) {
  size_t k = 0;
  while (k < line.size() && (line[k] == ' ' || line[k] == '\t')) ++k;
  if (k >= line.size()) return false;
  size_t m = k;
  if (line[m] == '-' || line[m] == '*' || line[m] == '+') {
    ++m;
  } else {
    while (m < line.size() && line[m] >= '0' && line[m] <= '9') ++m;
    // One to nine digits, then "." or ")". More digits cannot match either.
    if (m == k || m - k > 9 || m >= line.size() || (line[m] != '.' && line[m] != ')')) return false;
    ++m;
  }
  size_t t = m;
  while (t < line.size() && (line[t] == ' ' || line[t] == '\t')) ++t;
  if (t == m) return false;
  if (item != nullptr) *item = {line.substr(0, k), line.substr(k, m - k), line.substr(t)};
  return true;
}

namespace {

std::string repeat(std::string_view s, int64_t n) {
  std::string out;
  out.reserve(s.size() * static_cast<size_t>(std::max<int64_t>(n, 0)));
  for (int64_t k = 0; k < n; ++k) out += s;
  return out;
}

std::string rule(const Renderer& r) {
  return r.styles->muted + repeat("─", r.width) + r.styles->restore;
}

std::vector<std::string> heading(const Renderer& r, size_t level, std::string_view text) {
  const Styles& st = *r.styles;
  const std::string_view style =
      level <= 2 ? st.combine(kBold, st.cyan) : std::string_view(st.cyan);
  std::vector<std::string> lines = wrap(st, renderInline(st, text, style), r.width, "", "");
  if (level == 1) {
    const int64_t n = std::min(r.width, displayWidth(lines.back()));
    lines.push_back(st.muted + repeat("─", n) + st.restore);
  }
  return lines;
}

// Moves a cut that falls inside a character to the character's end.
size_t charStart(std::string_view text, size_t at) {
  while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  return at;
}

// A piece of code made printable as Clip shows it: controls replaced, tabs
// as two spaces.
std::string printable(std::string_view piece) {
  std::string out;
  for (char c : terminal::SanitizeControls(piece)) {
    if (c == '\t') {
      out += "  ";
    } else {
      out += c;
    }
  }
  return out;
}

// One code line with its colours, cut to `width` cells as Clip would.
std::string colouredCode(std::string_view text, const std::vector<CodeColour>& colours, int64_t width) {
  std::string out;
  size_t at = 0;
  for (const CodeColour& c : colours) {
    const size_t b = charStart(text, std::max(c.Begin, at));
    const size_t e = charStart(text, std::min(c.End, text.size()));
    if (e <= b) continue;
    out += printable(text.substr(at, b - at));
    out += c.Start;
    out += printable(text.substr(b, e - b));
    out += c.Stop;
    at = e;
  }
  out += printable(text.substr(std::min(at, text.size())));
  if (displayWidth(out) > width) out = terminal::CutStyled(out, width - 1) + "…";
  return out;
}

std::vector<std::string> code(const Renderer& r, const std::vector<std::string_view>& codeLines,
                              std::string_view extension) {
  const Styles& st = *r.styles;
  std::vector<std::string_view> trimmed;
  trimmed.reserve(codeLines.size());
  for (std::string_view text : codeLines) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    trimmed.push_back(text);
  }
  std::optional<std::vector<std::vector<CodeColour>>> colours;
  if (r.highlight != nullptr && *r.highlight && !extension.empty()) {
    colours = (*r.highlight)(trimmed, extension);
    if (colours && colours->size() != trimmed.size()) colours.reset();
  }
  const int64_t width = std::max<int64_t>(r.width - 2, 1);
  std::vector<std::string> out;
  out.reserve(trimmed.size());
  for (size_t k = 0; k < trimmed.size(); ++k) {
    std::string line = "  ";
    if (colours) {
      line += colouredCode(trimmed[k], (*colours)[k], width);
    } else {
      // Clip sanitises before it measures, so the text goes to it directly.
      line += st.muted;
      line += terminal::Clip(trimmed[k], static_cast<int>(width));
    }
    line += st.restore;
    out.push_back(std::move(line));
  }
  return out;
}

Block fencedCode(const Renderer& r, const Lines& lines, size_t i) {
  std::string_view fence, info;
  matchFence(lines[i], fence, info);
  const std::string extension = languageExtension(info);
  std::vector<std::string_view> body;
  size_t j = i + 1;
  for (; j < lines.size(); ++j) {
    std::string_view f, word;
    if (matchFence(lines[j], f, word) && f.front() == fence.front() && word.empty()) break;
    body.push_back(lines[j]);
  }
  return {code(r, body, extension), j < lines.size() ? j + 1 : j};
}

Block indentedCode(const Renderer& r, const Lines& lines, size_t i) {
  std::vector<std::string_view> body;
  size_t j = i;
  for (; j < lines.size(); ++j) {
    const std::string_view line = lines[j];
    if (isIndentedCode(line)) {
      body.push_back(line.substr(0, 4) == "    " ? line.substr(4) : line);
    } else if (isBlank(line) && j + 1 < lines.size() && isIndentedCode(lines[j + 1])) {
      body.push_back(std::string_view());
    } else {
      break;
    }
  }
  return {code(r, body, ""), j};
}

Block list(const Renderer& r, const Lines& lines, size_t i) {
  const Styles& st = *r.styles;
  Block b;
  size_t j = i;
  while (j < lines.size()) {
    ListItem item;
    if (!matchList(lines[j], &item)) {
      // A single blank line between items keeps the list going.
      if (isBlank(lines[j]) && j + 1 < lines.size() && matchList(lines[j + 1])) {
        b.lines.emplace_back();
        ++j;
        continue;
      }
      break;
    }
    int64_t indent = 0;
    for (const char c : item.indent) indent += c == '\t' ? 2 : 1;
    const std::string pad = repeat("  ", std::min<int64_t>(indent / 2, 6));
    const char m = item.marker.front();
    const std::string marker =
        (m == '-' || m == '*' || m == '+') ? "• " : std::string(item.marker) + " ";
    std::string text(item.text);
    for (++j; j < lines.size() && !isBlank(lines[j]) && !matchList(lines[j]) &&
              !isIndentedCode(lines[j]);
         ++j) {
      text += ' ';
      text += base::TrimSpace(lines[j]);
    }
    const int64_t markerWidth = displayWidth(marker);
    const std::string first = pad + st.cyan + marker + st.restore;
    const std::string other = pad + std::string(static_cast<size_t>(markerWidth), ' ');
    for (std::string& line : wrapPrefixed(st, renderInline(st, text, {}), r.width, first, other,
                                          static_cast<int64_t>(pad.size()) + markerWidth)) {
      b.lines.push_back(std::move(line));
    }
  }
  b.next = j;
  return b;
}

bool endsParagraph(const Lines& lines, size_t j) {
  const std::string_view line = lines[j];
  std::string_view a, b;
  return isBlank(line) || isThematicBreak(line) || matchHeading(line, a, b) ||
         matchFence(line, a, b) || quoteLength(line) != npos || matchList(line) ||
         isTableStart(lines, j);
}

Block paragraph(const Renderer& r, const Lines& lines, size_t i) {
  std::string text(base::TrimSpace(lines[i]));
  size_t j = i + 1;
  for (; j < lines.size() && !endsParagraph(lines, j); ++j) {
    text += ' ';
    text += base::TrimSpace(lines[j]);
  }
  const Styles& st = *r.styles;
  return {wrap(st, renderInline(st, text, {}), r.width, "", ""), j};
}

// Renders `lines` into `out`. Block quotes render their content with the same
// rules at a narrower width; that nesting runs on an explicit stack of passes
// rather than by recursion, so any depth of ">" fits in the call stack.
void blocks(const Renderer& top, Lines lines, std::vector<OutLine>& out,
            std::vector<Heading>& headings) {
  struct Pass {
    Lines lines;
    size_t index;
    Renderer r;
    int64_t depth;
    size_t firstOut;  // this pass's output starts here in `out`
  };
  std::vector<Pass> stack;
  stack.push_back({std::move(lines), 0, top, 0, out.size()});
  while (!stack.empty()) {
    Pass& p = stack.back();
    if (p.index >= p.lines.size()) {
      stack.pop_back();
      continue;
    }
    const std::string_view line = p.lines[p.index];
    const auto separate = [&] {
      if (out.size() <= p.firstOut) return;
      const OutLine& last = out.back();
      // A line of a nested quote carries a bar, so it is never blank here.
      if (last.depth == p.depth && isVisiblyBlank(last.body)) return;
      out.push_back({p.depth, std::string()});
    };
    const auto append = [&](std::vector<std::string> drawn) {
      for (std::string& s : drawn) out.push_back({p.depth, std::move(s)});
    };
    const auto appendBlock = [&](Block b) {
      append(std::move(b.lines));
      p.index = b.next;
    };

    std::string_view g1, g2;
    if (isBlank(line)) {
      separate();
      ++p.index;
    } else if (isThematicBreak(line)) {
      separate();
      out.push_back({p.depth, rule(p.r)});
      ++p.index;
    } else if (matchHeading(line, g1, g2)) {
      separate();
      if (p.r.collectHeadings) {
        headings.push_back({static_cast<int64_t>(g1.size()), plainInline(*p.r.styles, g2),
                            static_cast<int64_t>(out.size())});
      }
      append(heading(p.r, g1.size(), g2));
      ++p.index;
    } else if (matchFence(line, g1, g2)) {
      separate();
      appendBlock(fencedCode(p.r, p.lines, p.index));
    } else if (isIndentedCode(line)) {
      separate();
      appendBlock(indentedCode(p.r, p.lines, p.index));
    } else if (quoteLength(line) != npos) {
      separate();
      Lines inner;
      size_t j = p.index;
      for (size_t len; j < p.lines.size() && (len = quoteLength(p.lines[j])) != npos; ++j) {
        inner.push_back(p.lines[j].substr(len));
      }
      p.index = j;
      Renderer nested = p.r;
      nested.width = std::max<int64_t>(p.r.width - 2, 8);
      nested.collectHeadings = false;
      const int64_t depth = p.depth + 1;
      const size_t first = out.size();
      stack.push_back({std::move(inner), 0, nested, depth, first});  // p is invalid from here
    } else if (isTableStart(p.lines, p.index)) {
      separate();
      appendBlock(table(p.r, p.lines, p.index));
    } else if (matchList(line)) {
      separate();
      appendBlock(list(p.r, p.lines, p.index));
    } else {
      separate();
      appendBlock(paragraph(p.r, p.lines, p.index));
    }
  }
}

Lines splitLines(std::string_view source) {
  Lines lines;
  size_t start = 0;
  while (true) {
    const size_t nl = source.find('\n', start);
    if (nl == npos) {
      lines.push_back(source.substr(start));
      return lines;
    }
    size_t end = nl;
    if (end > start && source[end - 1] == '\r') --end;  // "\r\n" ends a line like "\n"
    lines.push_back(source.substr(start, end - start));
    start = nl + 1;
  }
}

bool blankOutput(const OutLine& line) {
  return line.depth == 0 && isVisiblyBlank(line.body);
}

}  // namespace

bool isThematicBreak(std::string_view line) {
  size_t spaces = 0;
  while (spaces < line.size() && line[spaces] == ' ') ++spaces;
  if (spaces > 3) return false;
  char first = 0;
  size_t count = 0;
  for (const char c : line) {
    if (c == ' ' || c == '\t') continue;
    if (count == 0) {
      if (c != '*' && c != '-' && c != '_') return false;
      first = c;
    } else if (c != first) {
      return false;
    }
    ++count;
  }
  return count >= 3;
}

bool isIndentedCode(std::string_view line) {
  return (line.substr(0, 4) == "    " || line.substr(0, 1) == "\t") && !isBlank(line);
}

std::string languageExtension(std::string_view info) {
  struct Entry {
    std::string_view word, extension;
  };
  static constexpr Entry kTable[] = {
      {"c", ".c"},           {"h", ".c"},        {"cc", ".cpp"},    {"cpp", ".cpp"},
      {"c++", ".cpp"},       {"css", ".css"},    {"go", ".go"},     {"golang", ".go"},
      {"java", ".java"},     {"js", ".js"},      {"jsx", ".js"},    {"node", ".js"},
      {"javascript", ".js"}, {"json", ".json"},  {"html", ".html"}, {"py", ".py"},
      {"python", ".py"},     {"rb", ".rb"},      {"ruby", ".rb"},   {"rs", ".rs"},
      {"rust", ".rs"},       {"sh", ".sh"},      {"zsh", ".sh"},    {"bash", ".sh"},
      {"shell", ".sh"},      {"console", ".sh"}, {"ts", ".ts"},     {"tsx", ".ts"},
      {"typescript", ".ts"}, {"yml", ".yaml"},   {"yaml", ".yaml"},
  };
  const std::string lower = base::LowerCase(base::TrimSpace(info));
  for (const Entry& e : kTable) {
    if (e.word == lower) return std::string(e.extension);
  }
  // Any other word may still name a language the highlighter knows, as an
  // extension does ("lua", "toml"); the highlighter decides.
  const bool wordLike = !lower.empty() && lower.size() <= 16 &&
                        std::all_of(lower.begin(), lower.end(), [](char c) {
                          return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '#' ||
                                 c == '-' || c == '_';
                        });
  return wordLike ? "." + lower : std::string();
}

RenderResult Render(std::string_view source, int64_t width, const Highlighter& highlight) {
  width = std::clamp<int64_t>(width, 8, kMaxWidth);
  // Invalid bytes become U+FFFD up front, as they are drawn, so the patterns
  // see the same code points the screen shows.
  std::string valid;
  if (!base::IsValidUtf8(source)) {
    valid = base::ToValidUtf8(source);
    source = valid;
  }
  const Styles st = Styles::Current();
  const Renderer top{width, &highlight, true, &st};
  std::vector<OutLine> out;
  std::vector<Heading> headings;
  blocks(top, splitLines(source), out, headings);

  size_t begin = 0;
  while (begin < out.size() && blankOutput(out[begin])) ++begin;
  size_t end = out.size();
  while (end > begin && blankOutput(out[end - 1])) --end;

  RenderResult result;
  for (Heading& h : headings) {
    const int64_t line = h.Line - static_cast<int64_t>(begin);
    if (line < 0 || line >= static_cast<int64_t>(end - begin)) continue;
    h.Line = line;
    result.Headings.push_back(std::move(h));
  }
  const std::string bar = st.muted + "│ " + st.restore;
  result.Lines.reserve(end - begin);
  for (size_t k = begin; k < end; ++k) {
    OutLine& o = out[k];
    if (o.depth == 0) {
      result.Lines.push_back(std::move(o.body));
      continue;
    }
    const int64_t bars = std::min<int64_t>(o.depth, kMaxDrawnQuoteBars);
    std::string line;
    line.reserve(bar.size() * static_cast<size_t>(bars) + o.body.size());
    for (int64_t n = 0; n < bars; ++n) line += bar;
    line += o.body;
    result.Lines.push_back(std::move(line));
  }
  if (result.Lines.empty()) result.Lines.emplace_back();
  return result;
}

}  // namespace markdown
