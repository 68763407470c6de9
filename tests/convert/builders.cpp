/*
 * Builds ZIP, DOCX, PPTX and PDF files in memory from short strings. The Office builders wrap
 * their text in the needed XML and pass a list of named parts to makeZip; the PDF builders write
 * page content streams and leave object numbers and offsets to assemblePdf. Text given as XML is
 * inserted as it stands, while text shown in a PDF is escaped. patchDeclaredSize then lets a test
 * make an archive's headers disagree with its data.
 */
#include "convert/builders.h"

#include <zip.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace convert::testing {

// Writes the archive into a growing memory source and reads it back from there, so no file is
// involved. A libzip failure throws, which ends the calling test at once.
std::string makeZip(const Entries& entries) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
  if (src == nullptr) throw std::runtime_error("zip source");
  // zip_close gives up the archive's reference to the source. Without this extra one the source
  // would be freed before the finished bytes are read from it.
  zip_source_keep(src);
  zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &err);
  if (za == nullptr) throw std::runtime_error("zip open");
  for (const auto& [name, data] : entries) {
    // libzip reads the buffer at close time; the entries outlive that.
    zip_source_t* s = zip_source_buffer(za, data.data(), data.size(), 0);
    if (s == nullptr || zip_file_add(za, name.c_str(), s, ZIP_FL_ENC_UTF_8) < 0) {
      throw std::runtime_error("zip add");
    }
  }
  // The archive is written only here, so the source holds nothing to read until this succeeds.
  if (zip_close(za) != 0) throw std::runtime_error("zip close");
  std::string out;
  if (zip_source_open(src) != 0) throw std::runtime_error("zip reopen");
  char buf[65536];
  zip_int64_t n;
  while ((n = zip_source_read(src, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  zip_source_close(src);
  zip_source_free(src);
  return out;
}

// ZIP fields are little-endian: 0x01020304 is stored as the bytes 04 03 02 01.
static void put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xff);
}

static uint16_t get16(const std::string& s, size_t at) {
  // Going through uint8_t stops sign extension: a byte 0x80 in a signed char would otherwise turn
  // the result's upper bits to ones.
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | (static_cast<uint8_t>(s[at + 1]) << 8));
}

void patchDeclaredSize(std::string& zip, const std::string& name, uint32_t size) {
  // Tries every offset for a header signature. Writing the bound as i + 46 avoids the wrap that
  // zip.size() - 46 would have on a short string.
  for (size_t i = 0; i + 46 < zip.size(); ++i) {
    // A central directory record has 46 fixed bytes before the name, with the name length at 28
    // and the uncompressed size at 24. Checking the length keeps "a.xml" from matching an entry
    // called "a.xml.rels".
    if (zip.compare(i, 4, "PK\x01\x02") == 0 && zip.compare(i + 46, name.size(), name) == 0 &&
        get16(zip, i + 28) == name.size()) {
      put32(zip, i + 24, size);
    }
    // A local header has 30 fixed bytes, with the name length at 26 and the size at 22. The
    // compressed data is not touched, and a name that is not found leaves the archive as it was.
    if (zip.compare(i, 4, "PK\x03\x04") == 0 && i + 30 + name.size() <= zip.size() &&
        zip.compare(i + 30, name.size(), name) == 0 && get16(zip, i + 26) == name.size()) {
      put32(zip, i + 22, size);
    }
  }
}

// The root name goes into both the opening and the closing tag, so it must be a bare element name
// without prefix or attributes.
std::string wordXml(const std::string& root, const std::string& inner) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:" + root +
         " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
         " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
         " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\">" +
         inner + "</w:" + root + ">";
}

std::string makeDocx(const std::string& body, const Entries& extra) {
  Entries entries = {{"[Content_Types].xml", "<Types/>"},
                     {"word/document.xml", wordXml("document", "<w:body>" + body + "</w:body>")}};
  // An extra part may not repeat one of the two names above: makeZip adds without the overwrite
  // flag, so a duplicate makes it throw.
  entries.insert(entries.end(), extra.begin(), extra.end());
  return makeZip(entries);
}

std::string slideXml(const std::string& shapes) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<p:sld xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
         " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
         " xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\">"
         "<p:cSld><p:spTree>" + shapes + "</p:spTree></p:cSld></p:sld>";
}

std::string makePptx(const std::vector<std::string>& slides) {
  Entries entries;
  std::string ids;
  std::string rels;
  // A relationship id joins each listed slide to its part: the second slide is listed as rId2,
  // which the relationships map to slides/slide2.xml, relative to ppt/.
  for (size_t i = 0; i < slides.size(); ++i) {
    std::string n = std::to_string(i + 1);
    entries.push_back({"ppt/slides/slide" + n + ".xml", slideXml(slides[i])});
    ids += "<p:sldId id=\"" + std::to_string(255 + i) + "\" r:id=\"rId" + n + "\"/>";
    rels += "<Relationship Id=\"rId" + n + "\" Target=\"slides/slide" + n + ".xml\"/>";
  }
  entries.push_back({"ppt/presentation.xml",
                     "<p:presentation xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\""
                     " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                     "<p:sldIdLst>" + ids + "</p:sldIdLst></p:presentation>"});
  entries.push_back({"ppt/_rels/presentation.xml.rels",
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                         rels + "</Relationships>"});
  return makeZip(entries);
}

namespace {

std::string pdfEscape(const std::string& s) {
  std::string out;
  for (char c : s) {
    // Parentheses delimit a PDF string and the backslash escapes, so "a(b" becomes "a\(b".
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// Objects 1 (catalog), 2 (pages), 3 (font), then per page a page object and
// its content stream; `extra` objects follow. Offsets are computed, so the
// cross-reference table is exact.
std::string assemblePdf(const std::vector<std::string>& contents, const std::string& resources,
                        const std::vector<std::string>& extra) {
  std::vector<std::string> objects;
  std::string kids;
  size_t first_page = 4;
  // Page i is object 4 + 2i and its content stream 5 + 2i, so a second page takes 6 and 7. Extra
  // objects start after the last page, at 6 in a one-page file.
  for (size_t i = 0; i < contents.size(); ++i) kids += std::to_string(first_page + 2 * i) + " 0 R ";
  // An object's number is its place in this list plus one, so the order of these pushes must match
  // the numbers used in the references.
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(contents.size()) + " >>");
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  for (size_t i = 0; i < contents.size(); ++i) {
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " + resources +
                      " /Contents " + std::to_string(first_page + 2 * i + 1) + " 0 R >>");
    // Length counts the content alone, without the newline that precedes endstream.
    objects.push_back("<< /Length " + std::to_string(contents[i].size()) + " >>\nstream\n" + contents[i] +
                      "\nendstream");
  }
  objects.insert(objects.end(), extra.begin(), extra.end());
  std::string out = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    // The offset is taken before the object's header is added. The first object starts at 9, the
    // length of the "%PDF-1.4" line.
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  size_t xref = out.size();
  // The count is one higher than the number of objects because the table begins with the free
  // entry for object 0.
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t off : offsets) {
    char line[32];
    // A cross-reference entry must be exactly 20 bytes, hence the padded numbers and the space
    // before the newline.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

}  // namespace

std::string makePdf(const std::vector<std::vector<PdfText>>& pages) {
  std::vector<std::string> contents;
  for (const auto& page : pages) {
    std::string c;
    for (const PdfText& t : page) {
      // Only the three numbers pass through this fixed buffer; the text is appended outside it and
      // may have any length.
      char head[96];
      std::snprintf(head, sizeof head, "BT /F1 %g Tf %g %g Td (", t.size, t.x, t.y);
      // Each text has its own BT and ET pair, which resets the text position, so Td places it from
      // the page origin and not from the previous text.
      c += head + pdfEscape(t.text) + ") Tj ET\n";
    }
    contents.push_back(c);
  }
  return assemblePdf(contents, "<< /Font << /F1 3 0 R >> >>", {});
}

std::string makeImageOnlyPdf() {
  // Object 6 is a 2x2 grey image drawn over the page.
  std::string image = "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray"
                      " /BitsPerComponent 8 /Length 4 >>\nstream\n\x10\x80\xc0\xff\nendstream";
  // The matrix stretches the unit square of the image to 200 by 200 points with its lower left
  // corner at 100, 300.
  return assemblePdf({"q 200 0 0 200 100 300 cm /Im1 Do Q"},
                     "<< /XObject << /Im1 6 0 R >> >>", {image});
}

std::string makePdfWithCodes(const std::string& text,
                             const std::vector<std::pair<char, std::string>>& codes) {
  // Objects 6 and 7 (after the one page's two) are the font and its map.
  std::string map =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Codes def\n"
      "1 begincodespacerange <00> <FF> endcodespacerange\n" +
      std::to_string(codes.size()) + " beginbfchar\n";
  for (const auto& [byte, units] : codes) {
    char code[8];
    // The cast keeps a byte above 0x7F to two digits, such as <E9>; a negative char would print as
    // eight.
    std::snprintf(code, sizeof code, "<%02X> ", static_cast<unsigned char>(byte));
    map += code + ("<" + units + ">\n");
  }
  map += "endbfchar endcmap CMapName currentdict /CMap defineresource pop end end";
  std::string font =
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding "
      "/ToUnicode 7 0 R >>";
  // The order of the extras matters: the font must become object 6, as the resources say, and the
  // map object 7, as its ToUnicode entry says.
  return assemblePdf(
      {"BT /F1 12 Tf 72 700 Td (" + pdfEscape(text) + ") Tj ET"}, "<< /Font << /F1 6 0 R >> >>",
      {font, "<< /Length " + std::to_string(map.size()) + " >>\nstream\n" + map + "\nendstream"});
}

std::string frame(const std::string& password, const std::string& document) {
  std::string f(4, '\0');
  uint32_t n = static_cast<uint32_t>(password.size());
  // The highest byte goes first: a password of 5 bytes gives 00 00 00 05.
  for (int i = 0; i < 4; ++i) f[static_cast<size_t>(i)] = static_cast<char>((n >> (24 - 8 * i)) & 0xff);
  return f + password + document;
}

std::string readFixture(const std::string& name) {
  std::string out;
  std::FILE* f = std::fopen((std::string(VOK_FIXTURES) + "/convert/" + name).c_str(), "rb");
  // A missing file looks the same as an empty one to the caller.
  if (f == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  std::fclose(f);
  return out;
}

}  // namespace convert::testing
