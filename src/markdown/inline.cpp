// Inline markdown (code spans, links, images, autolinks, emphasis, escapes) to styled runs.
//
// The scanner walks the text once. Matching the inline patterns with a regular
// expression at every opener would rescan the rest of the text from each "[",
// "<" or back-quote, so a line of many openers without closers would take
// quadratic time. Instead each matcher asks "where is the next ']' (or ')',
// '>', back-quote...) at or after p?" through a small cache: openers are met in
// increasing order, so every byte is searched at most a few times. The
// matchers accept exactly what the patterns in Patterns accept (the tests
// compare them on random text).
#include <string>

#include "markdown/internal.h"

namespace markdown {
namespace {

constexpr size_t npos = std::string_view::npos;

// The character class \s of the patterns: ASCII white space without \v.
bool isPatternSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

bool isEscapable(char c) {
  static constexpr std::string_view kEscapable = "\\`*_{}[]()#+-.!|~<>\"'";
  return kEscapable.find(c) != npos;
}

bool isSpecial(char c) {
  switch (c) {
    case '\\':
    case '`':
    case '<':
    case '[':
    case '!':
    case '*':
    case '_':
    case '~':
      return true;
    default:
      return false;
  }
}

class Scanner {
 public:
  explicit Scanner(std::string_view t) : t_(t) {}

  // Each matcher is anchored at position i and reports positions relative to i.
  SpanMatch codeSpan(size_t i) {
    const size_t e = runEnd(i);
    const size_t r = e - i;
    const size_t nb = next(backtick_, e, [](char c) { return c == '`'; });
    SpanMatch m;
    if (nb == npos) {
      // Nothing closes the whole run; the pattern then gives back the run's
      // last back-quote as the closing one, leaving an empty content.
      if (r < 2) return m;
      m.matched = true;
      m.end = r;
      m.g1 = t_.substr(i, r - 1);
      m.g2 = t_.substr(e - 1, 0);
      m.g3 = t_.substr(e - 1, 1);
      return m;
    }
    const size_t e2 = runEnd(nb);
    m.matched = true;
    m.end = e2 - i;
    m.g1 = t_.substr(i, r);
    m.g2 = t_.substr(e, nb - e);
    m.g3 = t_.substr(nb, e2 - nb);
    return m;
  }

  SpanMatch link(size_t i) {
    SpanMatch m;
    const bool bang = t_[i] == '!';
    const size_t lb = i + (bang ? 1 : 0);
    if (lb >= t_.size() || t_[lb] != '[') return m;
    const size_t close = next(bracket_, lb + 1, [](char c) { return c == ']'; });
    if (close == npos || close + 1 >= t_.size() || t_[close + 1] != '(') return m;
    const size_t d0 = close + 2;
    const size_t de = next(destEnd_, d0, [](char c) { return c == ')' || isPatternSpace(c); });
    if (de == npos) return m;
    m.g1 = t_.substr(i, bang ? 1 : 0);
    m.g2 = t_.substr(lb + 1, close - lb - 1);
    m.g3 = t_.substr(d0, de - d0);
    if (t_[de] == ')') {
      m.matched = true;
      m.end = de + 1 - i;
      return m;
    }
    // White space after the destination: only a quoted title may follow.
    const size_t we = spaceRunEnd(de);
    if (we >= t_.size() || t_[we] != '"') return SpanMatch{};
    const size_t q = next(quote_, we + 1, [](char c) { return c == '"'; });
    if (q == npos || q + 1 >= t_.size() || t_[q + 1] != ')') return SpanMatch{};
    m.matched = true;
    m.end = q + 2 - i;
    return m;
  }

  SpanMatch autolink(size_t i) {
    SpanMatch m;
    const std::string_view rest = t_.substr(i + 1);
    size_t scheme = 0;
    for (const std::string_view s : {"http:", "https:", "mailto:"}) {
      if (rest.substr(0, s.size()) == s) scheme = s.size();
    }
    if (scheme == 0) return m;
    const size_t s = i + 1 + scheme;
    const size_t e = next(autolinkEnd_, s, [](char c) { return c == '>' || isPatternSpace(c); });
    if (e == npos || e == s || t_[e] != '>') return m;
    m.matched = true;
    m.end = e + 1 - i;
    m.g1 = t_.substr(i + 1, e - i - 1);
    return m;
  }

 private:
  // "The first position at or after `from` whose byte satisfies the test is
  // `at`" (npos: none). Valid for any later query p with from <= p <= at.
  struct Next {
    size_t from = npos;
    size_t at = npos;
  };

  template <class Pred>
  size_t next(Next& c, size_t p, Pred pred) {
    if (c.from != npos && c.from <= p && (c.at == npos || c.at >= p)) return c.at;
    size_t k = p;
    while (k < t_.size() && !pred(t_[k])) ++k;
    c.from = p;
    c.at = k < t_.size() ? k : npos;
    return c.at;
  }

  // End of the back-quote run containing position i (from i on). Two slots:
  // the run being walked through and the run that would close it.
  size_t runEnd(size_t i) {
    for (const RunSlot& s : runs_) {
      if (s.start <= i && i < s.end) return s.end;
    }
    size_t e = i;
    while (e < t_.size() && t_[e] == '`') ++e;
    RunSlot& victim = runs_[0].end <= runs_[1].end ? runs_[0] : runs_[1];
    victim = {i, e};
    return e;
  }

  size_t spaceRunEnd(size_t p) {
    if (p != spaceFrom_) {
      size_t k = p;
      while (k < t_.size() && isPatternSpace(t_[k])) ++k;
      spaceFrom_ = p;
      spaceEnd_ = k;
    }
    return spaceEnd_;
  }

  struct RunSlot {
    size_t start = 0, end = 0;
  };

  std::string_view t_;
  Next backtick_, bracket_, destEnd_, quote_, autolinkEnd_;
  RunSlot runs_[2];
  size_t spaceFrom_ = npos, spaceEnd_ = 0;
};

void appendLink(const Styles& st, const SpanMatch& m, std::string_view base,
                std::vector<Run>& out) {
  const std::string_view label = m.g2;
  const std::string_view dest = m.g3;
  if (!m.g1.empty()) {
    std::string text = "\U0001F5BC ";
    text += isBlank(label) ? std::string_view("image") : label;
    out.push_back({sanitize(text), st.combine(base, st.muted)});
    return;
  }
  const std::string_view shown = isBlank(label) ? dest : label;
  appendInline(st, shown, st.combine(st.combine(base, kUnderline), st.cyan), out);
  if (!dest.empty() && dest != shown && dest.front() != '#') {
    std::string suffix = " (";
    suffix += dest;
    suffix += ')';
    out.push_back({sanitize(suffix), st.combine(base, st.muted)});
  }
}

}  // namespace

Delimited delimited(std::string_view text, std::string_view d) {
  const size_t k = text.find(d, d.size());
  if (k == npos || k == d.size()) return {};
  return {text.substr(d.size(), k - d.size()), k + d.size()};
}

SpanMatch matchCodeSpan(std::string_view text) {
  if (text.empty() || text[0] != '`') return {};
  return Scanner(text).codeSpan(0);
}

SpanMatch matchLink(std::string_view text) {
  if (text.empty() || (text[0] != '[' && text[0] != '!')) return {};
  return Scanner(text).link(0);
}

SpanMatch matchAutolink(std::string_view text) {
  if (text.empty() || text[0] != '<') return {};
  return Scanner(text).autolink(0);
}

void appendInline(const Styles& st, std::string_view t, std::string_view base,
                  std::vector<Run>& out) {
  Scanner sc(t);
  std::string buf;
  const auto flush = [&] {
    if (buf.empty()) return;
    out.push_back({sanitize(std::move(buf)), base});
    buf.clear();
  };
  // Emphasis: the inner text is rendered again with the added style. Inner
  // texts never contain their own delimiter and labels never contain "]", so
  // this nests only a few levels deep whatever the input.
  const auto emphasis = [&](size_t& i, std::string_view d, std::string_view style) {
    const Delimited dl = delimited(t.substr(i), d);
    if (dl.consumed == 0) {
      buf.append(d);
      i += d.size();
      return;
    }
    flush();
    appendInline(st, dl.inner, st.combine(base, style), out);
    i += dl.consumed;
  };

  size_t i = 0;
  const size_t n = t.size();
  while (i < n) {
    const char c = t[i];
    switch (c) {
      case '\\':
        if (i + 1 < n && isEscapable(t[i + 1])) {
          buf += t[i + 1];
          i += 2;
        } else {
          buf += c;
          ++i;
        }
        break;
      case '`': {
        const SpanMatch m = sc.codeSpan(i);
        if (m.matched && m.g1.size() == m.g3.size()) {
          flush();
          out.push_back({sanitize(::base::TrimSpace(m.g2)), st.combine(base, st.amber)});
          i += m.end;
        } else {
          buf += c;
          ++i;
        }
        break;
      }
      case '<': {
        const SpanMatch m = sc.autolink(i);
        if (m.matched) {
          flush();
          out.push_back({sanitize(m.g1), st.combine(st.combine(base, kUnderline), st.cyan)});
          i += m.end;
        } else {
          buf += c;
          ++i;
        }
        break;
      }
      case '!':
      case '[': {
        const SpanMatch m = (c == '[' || (i + 1 < n && t[i + 1] == '[')) ? sc.link(i) : SpanMatch{};
        if (m.matched) {
          flush();
          appendLink(st, m, base, out);
          i += m.end;
        } else {
          buf += c;
          ++i;
        }
        break;
      }
      case '*':
      case '_':
        if (i + 1 < n && t[i + 1] == c) {
          emphasis(i, t.substr(i, 2), kBold);
        } else {
          emphasis(i, t.substr(i, 1), st.green);
        }
        break;
      case '~':
        if (i + 1 < n && t[i + 1] == '~') {
          emphasis(i, t.substr(i, 2), kDim);
        } else {
          buf += c;
          ++i;
        }
        break;
      default: {
        size_t k = i + 1;
        while (k < n && !isSpecial(t[k])) ++k;
        buf.append(t.substr(i, k - i));
        i = k;
      }
    }
  }
  flush();
}

std::vector<Run> renderInline(const Styles& st, std::string_view text, std::string_view base) {
  std::vector<Run> out;
  out.reserve(4);
  appendInline(st, text, base, out);
  return out;
}

std::string plainInline(const Styles& st, std::string_view text) {
  std::string joined;
  for (const Run& r : renderInline(st, text, {})) joined += r.text;
  return std::string(::base::TrimSpace(joined));
}

}  // namespace markdown
