// Small documents built from text inside the tests, so every fixture shows
// exactly the structure a case is about.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace convert::testing {

using Entries = std::vector<std::pair<std::string, std::string>>;

// A zip archive (deflated entries) holding the given entries in order.
std::string makeZip(const Entries& entries);

// Patches the declared uncompressed size of the named entry in both the local
// header and the central directory.
void patchDeclaredSize(std::string& zip, const std::string& name, uint32_t size);

// A DOCX whose body is `body` (WordprocessingML without the w: prefix
// declarations), plus optional extra parts.
std::string makeDocx(const std::string& body, const Entries& extra = {});

// Wraps WordprocessingML parts in their namespace declarations.
std::string wordXml(const std::string& root, const std::string& inner);

// A PPTX with the given slide bodies (the inside of <p:spTree>), numbered
// slide1.xml, slide2.xml, ... and listed in that order.
std::string makePptx(const std::vector<std::string>& slides);
std::string slideXml(const std::string& shapes);

struct PdfText {
  double size;
  double x;
  double y;  // baseline, from the bottom of the page
  std::string text;
};

// A PDF with one page per entry, Helvetica text at the given places. An
// empty page list entry makes an empty page; `image_only` pages draw a small
// image and no text.
std::string makePdf(const std::vector<std::vector<PdfText>>& pages);
std::string makeImageOnlyPdf();
// A one-page PDF showing `text` (12 pt at 72, 700) in a font whose ToUnicode
// map sends each listed byte to the given UTF-16BE code units in hex, such as
// {'A', "D83DDE00"}, so a test chooses the characters the reader sees.
std::string makePdfWithCodes(const std::string& text,
                             const std::vector<std::pair<char, std::string>>& codes);

// The bytes of tests/fixtures/convert/NAME (empty when missing).
std::string readFixture(const std::string& name);

// The 4-byte big-endian password length, the password and the document.
std::string frame(const std::string& password, const std::string& document);

}  // namespace convert::testing
