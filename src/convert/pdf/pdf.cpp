#include "convert/pdf/pdf.h"

#include <Error.h>
#include <GlobalParams.h>
#include <PDFDoc.h>
#include <Page.h>
#include <Stream.h>
#include <TextOutputDev.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>

namespace convert::pdf {

namespace {

// Collects the library's diagnostics for the duration of one conversion on
// this thread, so they never reach standard error, and remembers what an
// error text needs.
class Diagnostics {
 public:
  Diagnostics() : outer_(current_) { current_ = this; }
  ~Diagnostics() { current_ = outer_; }
  Diagnostics(const Diagnostics&) = delete;
  Diagnostics& operator=(const Diagnostics&) = delete;

  const std::string& last() const { return last_; }
  const std::string& unsupportedEncryption() const { return unsupported_; }

  // The library's one error hook, installed once for the whole process: a
  // message goes to the conversion running on the calling thread, or nowhere.
  static void route(ErrorCategory, Goffset pos, const char* msg) {
    if (current_ != nullptr && msg != nullptr) current_->record(pos, msg);
  }

 private:
  void record(Goffset pos, std::string_view msg) {
    // Damaged files can produce millions of messages; keep two short ones.
    last_ = pos >= 0 ? "error (" + std::to_string(pos) + "): " : std::string("error: ");
    last_.append(msg.substr(0, kKept - std::min(kKept, last_.size())));
    if (unsupported_.empty() && msg.find("security handler") != std::string_view::npos)
      unsupported_ = last_;
  }

  static constexpr size_t kKept = 200;
  static thread_local Diagnostics* current_;
  Diagnostics* outer_;
  std::string last_;
  std::string unsupported_;
};

thread_local Diagnostics* Diagnostics::current_ = nullptr;

// The library keeps its parameters (text encoding, character maps) in one
// global object. It is made once, on first use rather than at program start,
// and never torn down while a conversion might run; the error hook is in place
// before anything can report.
void setUpLibrary() {
  static const bool ready = [] {
    setErrorCallback(&Diagnostics::route);
    globalParams = std::make_unique<GlobalParams>();
    return true;
  }();
  (void)ready;
}

double finite(double v) {
  return std::isfinite(v) ? v : 0;
}

// Writes a word's characters as UTF-8 at `at`, at most four bytes each, and
// returns the end. The text ends at the first NUL or UTF-16 surrogate, which
// cannot stand in valid UTF-8, and code points beyond Unicode are dropped.
char* writeWord(char* at, const TextWord& word) {
  for (int i = 0; i < word.getLength(); ++i) {
    Unicode c = *word.getChar(i);
    if (c == 0 || (c >= 0xD800 && c <= 0xDFFF)) break;
    if (c < 0x80) {
      *at++ = static_cast<char>(c);
    } else if (c < 0x800) {
      *at++ = static_cast<char>(0xC0 | (c >> 6));
      *at++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *at++ = static_cast<char>(0xE0 | (c >> 12));
      *at++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *at++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x110000) {
      *at++ = static_cast<char>(0xF0 | (c >> 18));
      *at++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *at++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *at++ = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return at;
}

// Reads one page into the document's lines, adding its text to the weights
// of the font sizes. A page whose reading fails adds nothing else and is
// unreadable. `words` is the space a page is read into, kept from page to
// page.
void readPage(PDFDoc& doc, int number, const Page& page, PageWords& words, DocumentLines& lines,
              SizeWeights& weights) {
  words.words.clear();
  words.text.clear();
  try {
    const PDFRectangle& crop = *page.getCropBox();
    double height = finite(crop.y1 + (crop.y2 - crop.y1) - crop.y1);
    // Words in reading order, measured at 72 dpi from the crop box's top left
    // corner, the page's own rotation applied. Pages are read one after the
    // other, so they share the document's table of objects: a copy per page
    // (which only concurrent readers need) costs a pass over every object of
    // the file for every page, and parses its compressed objects again.
    TextOutputDev device(nullptr, false, 0, false, false);
    doc.displayPageSlice(&device, number, 72, 72, 0, false, false, false, -1, -1, -1, -1, nullptr,
                         nullptr, nullptr, nullptr, false);
    std::unique_ptr<TextWordList> list = device.makeWordList();
    const int count = list->getLength();
    size_t units = 0;
    for (int i = 0; i < count; ++i)
      units += static_cast<size_t>(std::max(list->get(i)->getLength(), 0));
    words.words.reserve(static_cast<size_t>(std::max(count, 0)));
    words.text.resize(4 * units);
    char* const text = words.text.data();
    char* at = text;
    for (int i = 0; i < count; ++i) {
      const TextWord& word = *list->get(i);
      double x_min = 0, y_min = 0, x_max = 0, y_max = 0;
      word.getBBox(&x_min, &y_min, &x_max, &y_max);
      PageWords::Word w;
      w.size = finite(word.getFontSize());
      w.x = finite(x_min);
      // Width and bottom are taken from the box as corner plus extent, which
      // is how the layout rules have always been given them.
      w.w = finite(x_min + (x_max - x_min) - x_min);
      // The library measures from the top; the layout rules expect y upwards.
      w.y = finite(height - (y_min + (y_max - y_min)));
      w.begin = static_cast<size_t>(at - text);
      at = writeWord(at, word);
      w.end = static_cast<size_t>(at - text);
      words.words.push_back(w);
    }
    words.text.resize(static_cast<size_t>(at - text));
    lines.addPage(words);
  } catch (...) {
    lines.addUnreadablePage();
    return;
  }
  weights.add(words);
}

class PdfConverter : public Converter {
 public:
  base::Result<std::string> Convert(std::string_view data,
                                    std::string_view password) const override {
    try {
      return convert(data, password);
    } catch (const std::exception& e) {
      return base::Errorf("malformed PDF: %s", e.what());
    } catch (...) {
      return base::Errorf("malformed PDF: unknown failure");
    }
  }
  std::vector<std::string> Formats() const override { return {".pdf"}; }

 private:
  static base::Result<std::string> convert(std::string_view data, std::string_view password) {
    setUpLibrary();
    Diagnostics diag;
    // Too short to hold a header and a trailer: not worth the parser's time.
    if (data.size() < 10)
      return base::Wrapf(base::Error::New("the file could not be opened"), "malformed PDF: %w");
    // The user's password is offered once, as either password.
    const std::optional<GooString> pw(
        GooString(std::string(password.substr(0, password.find('\0')))));
    PDFDoc doc(new MemStream(data.data(), 0, static_cast<Goffset>(data.size()), Object(objNull)),
               pw, pw);
    if (!doc.isOk()) {
      if (doc.getErrorCode() != errEncrypted) {
        std::string why = diag.last().empty() ? "the file could not be opened" : diag.last();
        return base::Wrapf(base::Error::New(why), "malformed PDF: %w");
      }
      if (!diag.unsupportedEncryption().empty()) {
        return base::Errorf("unsupported PDF encryption: %s", diag.unsupportedEncryption().c_str());
      }
      return ErrPasswordProtected;
    }
    // Only lines are kept from page to page; the body size needs every page
    // before the first can be rendered.
    PageWords words;
    DocumentLines lines;
    SizeWeights weights;
    int count = doc.getNumPages();
    for (int i = 1; i <= count; ++i) {
      Page* page = doc.getCatalog()->getPage(i);
      if (page == nullptr) continue;
      readPage(doc, i, *page, words, lines, weights);
    }
    return assemble(lines, weights.body());
  }
};

}  // namespace

std::shared_ptr<const Converter> NewConverter() {
  return std::make_shared<PdfConverter>();
}

}  // namespace convert::pdf
