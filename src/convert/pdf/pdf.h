// PDF to markdown.
//
// Purpose: the read-only preview of PDF files. A PDF holds positioned pieces
// of text, not paragraphs, so lines are rebuilt from the vertical positions
// of the text boxes, paragraphs from the vertical gaps between lines, and
// headings from font sizes relative to the size that carries most of the
// document's text.
//
// Key decisions:
// - Poppler's core library reads the file: its text device lays out each
//   page's words in reading order (as the library's own text tool does), and
//   each word's box and font size becomes a text run with y growing upwards
//   (page height minus the box's bottom), so the layout rules below never see
//   the library's coordinates. The library's C++ wrapper was the alternative;
//   it converts every word through iconv, which cost more than the rest of
//   the extraction, and it is not available where iconv is not.
// - Words become UTF-8 straight from their code points, with the rules the
//   wrapper applied: a word ends at a NUL or a UTF-16 surrogate, and code
//   points beyond Unicode are dropped.
// - The layout rules (groupRows, rowText, renderPage, bodySize, assemble) are
//   plain functions over runs, tested without any PDF. The converter runs the
//   same rules on its own leaner forms, checked against them by the tests: a
//   page's words with their texts in one buffer (PageWords), grouped into
//   rows as positions rather than copies, and the document kept as lines
//   with their texts in one buffer (DocumentLines) until the body size is
//   known. A 100-page document then costs less in layout than the library's
//   own text tool spends writing its text out.
// - Pages are read in order and share the document's table of objects; the
//   library's option to copy it for each page serves concurrent readers and
//   costs a pass over every object of the file per page.
// - The password the user typed is tried once, as owner and user password,
//   up to its first NUL (the library's passwords are C strings); an empty
//   one opens only what opens without a password. A still-locked document is
//   ErrPasswordProtected unless the library said it cannot handle the
//   encryption scheme ("unsupported PDF encryption: ...").
// - The library's global parameters are made once per process, on the first
//   conversion, and its diagnostics go to the conversion running on the
//   reporting thread instead of standard error, so the child's standard error
//   carries one line only.
//
// Limits: rotated pages and vertical writing are read as if upright; a page
// whose reading throws is counted as unreadable, but a fault that kills the
// process ends the conversion (the parent reports the signal). The core
// library's interface is not a stable one: a new Poppler may need changes
// here (it needs GlobalParams.h, Error.h, PDFDoc.h, Page.h, Stream.h and
// TextOutputDev.h, from Debian's libpoppler-private-dev).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "convert/converter.h"

namespace convert::pdf {

// One piece of text on a page; y grows upwards.
struct TextRun {
  double size = 0;
  double x = 0;
  double y = 0;
  double w = 0;  // 0 or negative when unknown
  std::string text;
};

struct Row {
  double y = 0;     // the y of its first run
  double size = 0;  // largest font size of its runs
  std::vector<TextRun> texts;
};

// One page as read: its rows, or unreadable.
struct PageContent {
  bool readable = true;
  std::vector<Row> rows;
};

// A page's words as the reader delivers them: text runs whose texts are
// kept in one buffer, each valid UTF-8. The converter's own form of a page,
// which spares a string per word.
struct PageWords {
  struct Word {
    double size = 0;
    double x = 0;
    double y = 0;
    double w = 0;
    size_t begin = 0;  // the word's text is text[begin, end)
    size_t end = 0;
  };
  std::vector<Word> words;
  std::string text;
};

// The document between reading and rendering: what rendering needs of each
// row (its place, its size and its text), with every line's text in one
// buffer. It is a fraction of the runs it comes from, and a few large blocks
// instead of a string per line.
struct DocumentLines {
  struct Line {
    double y = 0;
    double size = 0;
    size_t begin = 0;  // the text is text[begin, end): rowText of the row's runs
    size_t end = 0;
  };
  struct Page {
    bool readable = true;
    size_t begin = 0;  // its lines are lines[begin, end)
    size_t end = 0;
  };
  std::string text;
  std::vector<Line> lines;
  std::vector<Page> pages;

  // Each adds one page; rows without text make no line. A page that fails
  // to be added leaves nothing behind.
  void addPage(const std::vector<Row>& rows);
  void addPage(const PageWords& words);  // the same as addPage(groupRows(...)) of those words
  void addUnreadablePage();
};

// Text bytes per font size (in steps of 0.5), added up page by page.
class SizeWeights {
 public:
  SizeWeights() = default;
  SizeWeights(const SizeWeights&) = delete;  // it points into its own map
  SizeWeights& operator=(const SizeWeights&) = delete;

  void add(const std::vector<TextRun>& runs);
  void add(const PageWords& page);
  // The size carrying the most text bytes, the smaller on a tie; 0 without text.
  double body() const;

 private:
  void add(double size, size_t bytes);

  std::map<double, size_t> weight_;  // ascending, so the smaller size wins ties
  double last_size_ = 0;
  size_t* last_ = nullptr;  // the weight of last_size_
};

// The ".pdf" converter.
std::shared_ptr<const Converter> NewConverter();

std::vector<Row> groupRows(std::vector<TextRun> runs);
std::string rowText(const std::vector<TextRun>& runs);
std::string renderPage(const std::vector<Row>& rows, double body_size);
// The font size (in steps of 0.5) carrying the most text bytes; 0 without text.
double bodySize(const std::vector<PageContent>& pages);
// Markdown for the pages in order (missing pages already left out).
base::Result<std::string> assemble(const std::vector<PageContent>& pages);
base::Result<std::string> assemble(const DocumentLines& document, double body_size);

}  // namespace convert::pdf
