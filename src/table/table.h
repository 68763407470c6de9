// CSV and TSV text read as a table, and the drawn lines of the table view.
//
// Design. The reader is lenient and never rejects text: a double quote inside
// an unquoted field is kept, a lone double quote inside a quoted field stays
// part of the field, records may have any number of fields, empty lines are
// skipped, a quoted field may span lines, "\r\n" ends a line like "\n", and
// leading spaces stay in the field. It reads the text as lines (a Source), the
// way the editor already holds it, so a table of a loaded file costs no copy of
// the text at all.
//
// The parsed table keeps one number per record, the line it starts on, and
// not its fields: a record is read again from its first line when it is drawn,
// which is cheap because only the rows on screen are ever drawn. The
// alternative, a heap string (or even an offset pair) per field, costs several
// times the file on a table of short fields; the one pass over the text
// already settles everything that needs all records, the column widths and
// which columns are numeric.
//
// Known limits. Separators are single code points other than the double
// quote, the line breaks and U+FFFD (a comma or a tab in practice). Field
// widths are measured per code point (textwidth), without grapheme clusters.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace table {

// The lines of a text, as if joined with "\n". A line holds no "\n"; a "\r"
// at its end counts as part of a "\r\n" line break.
class Source {
 public:
  virtual ~Source() = default;
  virtual int64_t lineCount() const = 0;
  // Line i (0 <= i < lineCount()); the view stays valid as long as the source.
  virtual std::string_view line(int64_t i) const = 0;
};

// A plain text split at "\n"; owns the text.
std::shared_ptr<const Source> TextSource(std::string text);

inline constexpr int64_t kMaxColumnWidth = 32;
inline constexpr int64_t kMinColumnWidth = 3;

struct Table {
  // The text the table was read from. A holder may let go of it while the
  // table is not shown and set it again to the very same text later.
  std::shared_ptr<const Source> source;
  std::string separator;  // UTF-8 form of the separator code point
  // The line each record starts on; record 0 is the header row.
  std::vector<int64_t> recordLines;
  // One display width per column, 3 to 32; the number of columns is the
  // largest number of fields in any record.
  std::vector<int64_t> widths;
  // Per column: every non-blank field below the header row is a number.
  std::vector<bool> numeric;

  int64_t records() const { return static_cast<int64_t>(recordLines.size()); }
  int64_t columns() const { return static_cast<int64_t>(widths.size()); }
  // The fields of record r, read again from the source (none without a
  // source); each keeps at most `keep` bytes (drawing needs no more than a
  // cell shows, whatever a runaway quoted field holds).
  std::vector<std::string> record(int64_t r, size_t keep = std::string::npos) const;
};

// Reads the whole source. The only failures are an invalid separator and a
// text without any record; both read "could not parse table: …".
base::Result<Table> parseTable(std::shared_ptr<const Source> source, char32_t separator);
base::Result<Table> parseTable(std::string text, char32_t separator);

// True when trimmed text is a 64-bit floating-point number: decimal or
// hexadecimal ("0x1.8p3", the "p" exponent optional), optional sign and
// exponent, or "Inf", "Infinity", "NaN" in any letter case (a sign only before
// the infinities). A value too large for a double (1e400) is not a number; a
// value too small (1e-400) is, as it rounds to zero.
bool isNumber(std::string_view text);

// Display width of a field, counted no further than kMaxColumnWidth.
int64_t cappedWidth(std::string_view field);

// --- the drawn table ---

// Number of decimal digits of n (1 for 0).
int64_t digits(int64_t n);

// How many columns, from `first`, fit in `available` cells: a running total
// starts at 1 and each column adds its width + 3; a column that would take
// the total beyond `available` is left out, except the first, so at least one
// column is always shown (none only when `first` is past the last column).
int64_t fitColumns(const std::vector<int64_t>& widths, int64_t first, int64_t available);

// The drawn line that shows record r: the header is line 0, the rule line 1,
// record r > 0 is line r + 1.
inline int64_t lineOfRecord(int64_t r) { return r > 0 ? r + 1 : 0; }

// Number of drawn lines of a table: the records and the rule under the header.
inline int64_t lineCount(const Table& t) { return t.records() > 0 ? t.records() + 1 : 0; }

// The columns `first` … on screen, the selected cell, and the drawn lines
// from `from` on, at most `count` of them. `width` is the preview width.
struct View {
  int64_t width = 0;
  int64_t firstColumn = 0;
  int64_t selRow = 0;
  int64_t selCol = 0;
  int64_t from = 0;
  int64_t count = 0;
};

// Draws the lines of `view` with the active theme's colours: the row number,
// the "‹" marker when columns are scrolled off to the left, the visible
// cells (sanitised, clipped with "…", numeric columns right-aligned) between
// thin bars, "›" when columns are cut off on the right, and under the header
// the rule line.
std::vector<std::string> renderTableLines(const Table& t, const View& view);

// The column under cell offset u of a row (0 is the first cell's first
// column), with columns from `first` on taking their width + 3 cells; -1 when
// u lies before the cells or beyond the last column.
int64_t columnAt(const std::vector<int64_t>& widths, int64_t first, int64_t u);

}  // namespace table
