#include "convert/pdf/pdf.h"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page.h>

#include <climits>
#include <cmath>
#include <exception>

namespace convert::pdf {

namespace {

// Collects the library's diagnostics for the duration of one conversion, so
// they never reach standard error, and remembers what an error text needs.
class Diagnostics {
 public:
  Diagnostics() { poppler::set_debug_error_function(&Diagnostics::record, this); }
  ~Diagnostics() { poppler::set_debug_error_function(&Diagnostics::discard, nullptr); }
  Diagnostics(const Diagnostics&) = delete;
  Diagnostics& operator=(const Diagnostics&) = delete;

  const std::string& last() const { return last_; }
  const std::string& unsupportedEncryption() const { return unsupported_; }

 private:
  static void record(const std::string& msg, void* closure) {
    auto* self = static_cast<Diagnostics*>(closure);
    // Damaged files can produce millions of messages; keep two short ones.
    self->last_ = msg.substr(0, 200);
    if (self->unsupported_.empty() && msg.find("security handler") != std::string::npos) {
      self->unsupported_ = self->last_;
    }
  }
  static void discard(const std::string&, void*) {}

  std::string last_;
  std::string unsupported_;
};

double finite(double v) { return std::isfinite(v) ? v : 0; }

// The library's own conversion goes through iconv for every word, which
// costs more than the rest of the extraction; UTF-16 is simple enough.
void appendUtf8(std::string& out, const poppler::ustring& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // a lone surrogate
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
}

PageContent pageContent(const poppler::page& page) {
  PageContent content;
  try {
    double height = finite(page.page_rect(poppler::crop_box).height());
    std::vector<poppler::text_box> boxes = page.text_list(poppler::page::text_list_include_font);
    std::vector<TextRun> runs;
    runs.reserve(boxes.size());
    for (const poppler::text_box& box : boxes) {
      poppler::rectf r = box.bbox();
      TextRun run;
      run.size = finite(box.get_font_size());
      run.x = finite(r.left());
      run.w = finite(r.width());
      // The library measures from the top; the layout rules expect y upwards.
      run.y = finite(height - r.bottom());
      appendUtf8(run.text, box.text());
      runs.push_back(std::move(run));
    }
    content.rows = groupRows(runs);
  } catch (...) {
    content.readable = false;
    content.rows.clear();
  }
  return content;
}

class PdfConverter : public Converter {
 public:
  base::Result<std::string> Convert(std::string_view data, std::string_view password) const override {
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
    if (data.size() > static_cast<size_t>(INT_MAX)) return base::Errorf("malformed PDF: file too large");
    Diagnostics diag;
    // The user's password is offered once, as either password; an empty one
    // is not a password and is never offered as one.
    std::string pw(password);
    std::unique_ptr<poppler::document> doc(
        poppler::document::load_from_raw_data(data.data(), static_cast<int>(data.size()), pw, pw));
    if (doc == nullptr) {
      std::string why = diag.last().empty() ? "the file could not be opened" : diag.last();
      return base::Wrapf(base::Error::New(why), "malformed PDF: %w");
    }
    if (doc->is_locked()) {
      if (!diag.unsupportedEncryption().empty()) {
        return base::Errorf("unsupported PDF encryption: %s", diag.unsupportedEncryption().c_str());
      }
      return ErrPasswordProtected;
    }
    std::vector<PageContent> pages;
    int count = doc->pages();
    for (int i = 0; i < count; ++i) {
      std::unique_ptr<poppler::page> page(doc->create_page(i));
      if (page == nullptr) continue;
      pages.push_back(pageContent(*page));
    }
    return assemble(pages);
  }
};

}  // namespace

std::shared_ptr<const Converter> NewConverter() { return std::make_shared<PdfConverter>(); }

}  // namespace convert::pdf
