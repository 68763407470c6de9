// The lenient record reader and the one pass that measures a table.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/utf8.h"
#include "table/table.h"
#include "textwidth/textwidth.h"

namespace table {

namespace {

class TextLines final : public Source {
 public:
  explicit TextLines(std::string text) : text_(std::move(text)) {
    starts_.push_back(0);
    const char* base = text_.data();
    const char* end = base + text_.size();
    for (const char* p = base; p < end;) {
      const auto* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
      if (!nl) break;
      starts_.push_back(static_cast<size_t>(nl - base) + 1);
      p = nl + 1;
    }
  }
  int64_t lineCount() const override { return static_cast<int64_t>(starts_.size()); }
  std::string_view line(int64_t i) const override {
    const auto k = static_cast<size_t>(i);
    const size_t from = starts_[k];
    const size_t to = k + 1 < starts_.size() ? starts_[k + 1] - 1 : text_.size();
    return std::string_view(text_).substr(from, to - from);
  }

 private:
  std::string text_;
  std::vector<size_t> starts_;
};

// Reads records one after another from a line of the source. Between records
// it carries nothing but the next line, so reading again from a record's
// first line gives that record again.
class reader {
 public:
  reader(const Source& source, std::string_view separator, int64_t line, size_t keep)
      : source_(source), sep_(separator), next_(line), count_(source.lineCount()), keep_(keep) {}

  // The line the last record started on.
  int64_t recordLine() const { return recordLine_; }

  // Reads the next record, handing each field to emit(string_view) (valid only
  // during the call; a quoted field keeps at most `keep` bytes). False at the
  // end of the text.
  template <class Emit>
  bool next(Emit&& emit) {
    std::string_view line;
    bool nl = false;
    do {
      if (!readLine(line, nl)) return false;
    } while (line.empty());
    recordLine_ = next_ - 1;

    for (;;) {
      if (sep_.size() == 1 && (line.empty() || line.front() != '"')) {
        if (plainFields(line, emit)) return true;
        continue;
      }
      if (line.empty() || line.front() != '"') {
        const size_t i = findSeparator(line);
        if (i == std::string_view::npos) {
          emit(line);
          return true;
        }
        emit(line.substr(0, i));
        line.remove_prefix(i + sep_.size());
        continue;
      }
      line.remove_prefix(1);
      if (!quoted(line, nl, emit)) return true;
    }
  }

 private:
  // One line without its line break; nl tells whether a "\n" followed it.
  // A "\r" before the break belongs to the break. An empty last line is the
  // end of the text, not a line.
  bool readLine(std::string_view& line, bool& nl) {
    if (next_ >= count_) return false;
    const int64_t i = next_++;
    line = source_.line(i);
    const bool last = i == count_ - 1;
    if (last && line.empty()) return false;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    nl = !last;
    return true;
  }

  // Unquoted fields separated by a one-byte separator, the bulk of any file:
  // the separators of 16 bytes at a time are found at once instead of one
  // search per field. Emits fields up to the end of the line (true) or up to
  // one that starts with a quote, which `line` is then left at (false).
  template <class Emit>
  bool plainFields(std::string_view& line, Emit& emit) {
    const char sep = sep_.front();
    const char* p = line.data();
    const size_t n = line.size();
    size_t start = 0;
    for (size_t block = 0; block < n; block += 16) {
      for (uint32_t m = separatorMask(p + block, std::min<size_t>(16, n - block), sep); m != 0;
           m &= m - 1) {
        const size_t i = block + static_cast<size_t>(__builtin_ctz(m));
        emit(line.substr(start, i - start));
        start = i + 1;
        if (start < n && p[start] == '"') {
          line.remove_prefix(start);
          return false;
        }
      }
    }
    emit(line.substr(start));
    return true;
  }

  // Bit b set when byte b of the `count` (at most 16) at p is the separator.
  // The separator is never NUL, so a short block is padded with NULs.
  static uint32_t separatorMask(const char* p, size_t count, char sep) {
#if defined(__SSE2__)
    __m128i v;
    if (count == 16) {
      v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    } else {
      alignas(16) char padded[16] = {};
      std::memcpy(padded, p, count);
      v = _mm_load_si128(reinterpret_cast<const __m128i*>(padded));
    }
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(sep))));
#else
    uint32_t m = 0;
    for (size_t b = 0; b < count; ++b) m |= static_cast<uint32_t>(p[b] == sep) << b;
    return m;
#endif
  }

  // Separators of more than one byte (a non-ASCII code point).
  size_t findSeparator(std::string_view line) const { return line.find(sep_); }
  bool startsWithSeparator(std::string_view line) const {
    return sep_.size() == 1 ? !line.empty() && line.front() == sep_.front() : line.starts_with(sep_);
  }

  void append(std::string_view bytes) {
    if (field_.size() < keep_) field_.append(bytes.substr(0, keep_ - field_.size()));
  }

  // A quoted field from just after its opening quote. True when more fields
  // of the record follow on `line`, false when the record ended.
  template <class Emit>
  bool quoted(std::string_view& line, bool& nl, Emit& emit) {
    field_.clear();
    for (;;) {
      const size_t i = line.find('"');
      if (i != std::string_view::npos) {
        append(line.substr(0, i));
        line.remove_prefix(i + 1);
        if (!line.empty() && line.front() == '"') {
          append("\"");  // a doubled quote stands for one
          line.remove_prefix(1);
        } else if (startsWithSeparator(line)) {
          line.remove_prefix(sep_.size());
          emit(std::string_view(field_));
          return true;
        } else if (line.empty()) {
          emit(std::string_view(field_));
          return false;
        } else {
          append("\"");  // a lone quote is text
        }
      } else if (!line.empty() || nl) {
        // The field goes on over the line break.
        append(line);
        if (nl) append("\n");
        if (!readLine(line, nl)) {
          line = {};
          nl = false;
        }
      } else {
        // The text ended inside the quotes: the field ends with it.
        emit(std::string_view(field_));
        return false;
      }
    }
  }

  const Source& source_;
  std::string_view sep_;
  int64_t next_;
  int64_t count_;
  size_t keep_;
  int64_t recordLine_ = 0;
  std::string field_;
};

bool validSeparator(char32_t c) {
  return c != 0 && c != '"' && c != '\r' && c != '\n' && c != base::kReplacementChar &&
         c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

bool plainEdge(char c) { return c > ' ' && static_cast<unsigned char>(c) < 0x80; }

// White space trimmed, without decoding fields that plainly have none at
// either end.
std::string_view trimmed(std::string_view f) {
  if (!f.empty() && plainEdge(f.front()) && plainEdge(f.back())) return f;
  return base::TrimSpace(f);
}

base::Error parseError(const char* description) {
  return base::Errorf("could not parse table: %s", description);
}

}  // namespace

std::shared_ptr<const Source> TextSource(std::string text) {
  return std::make_shared<TextLines>(std::move(text));
}

int64_t cappedWidth(std::string_view field) {
  int64_t w = 0;
  size_t i = 0;
  while (i < field.size() && w < kMaxColumnWidth) {
    if (static_cast<unsigned char>(field[i]) < 0x80) {
      ++w;
      ++i;
      continue;
    }
    const base::Decoded d = base::Decode(field.substr(i));
    w += textwidth::RuneWidth(d.rune);
    i += static_cast<size_t>(std::max(d.size, 1));
  }
  return std::min(w, kMaxColumnWidth);
}

std::vector<std::string> Table::record(int64_t r, size_t keep) const {
  std::vector<std::string> fields;
  if (!source || r < 0 || r >= records()) return fields;
  reader rd(*source, separator, recordLines[static_cast<size_t>(r)], keep);
  rd.next([&](std::string_view f) { fields.emplace_back(f.substr(0, keep)); });
  return fields;
}

base::Result<Table> parseTable(std::shared_ptr<const Source> source, char32_t separator) {
  if (!validSeparator(separator)) return parseError("invalid field separator");
  Table t;
  t.source = std::move(source);
  t.separator = base::EncodeUtf8(separator);

  // Flags as bytes while reading: std::vector<bool> is slow to test per field.
  std::vector<uint8_t> numeric;
  bool header = true;
  reader rd(*t.source, t.separator, 0, std::string::npos);
  for (;;) {
    size_t k = 0;
    // Inlined into the reader's loop: this runs for every field of the text.
    const bool got = rd.next([&](std::string_view f) __attribute__((always_inline)) {
      if (k == t.widths.size()) {
        t.widths.push_back(kMinColumnWidth);
        numeric.push_back(1);
      }
      int64_t& w = t.widths[k];
      // A field's width never exceeds its byte length, so most fields are
      // settled without being measured.
      if (w < kMaxColumnWidth && static_cast<int64_t>(f.size()) > w) w = std::max(w, cappedWidth(f));
      if (!header && numeric[k]) {
        const std::string_view v = trimmed(f);
        if (!v.empty() && !isNumber(v)) numeric[k] = 0;
      }
      ++k;
    });
    if (!got) break;
    t.recordLines.push_back(rd.recordLine());
    header = false;
  }
  if (t.recordLines.empty()) return parseError("no records in the text");
  t.numeric.assign(numeric.begin(), numeric.end());
  return t;
}

base::Result<Table> parseTable(std::string text, char32_t separator) {
  return parseTable(TextSource(std::move(text)), separator);
}

}  // namespace table
