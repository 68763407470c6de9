/*
 * Turns the bytes of a .pptx package into markdown. The conversion opens the archive and takes the
 * slide list from the presentation's relationships or, if that yields nothing, from the file
 * names; it then parses and renders one slide after another. A slide becomes a list of blocks,
 * heading first, later joined by blank lines. A flag travels beside the blocks and says whether
 * the slide had text of its own, so that a deck of bare headings ends as an error instead of a
 * result.
 */
#include "convert/pptx/pptx.h"

#include <algorithm>
#include <map>

#include "base/utf8.h"
#include "convert/office/office.h"
#include "convert/text.h"

namespace convert::pptx {

using office::Node;

namespace {

// With this option relationship attributes carry a prefix, so orderedSlides can ask a sldId for
// "r:id" and not get its plain id.
constexpr office::XmlOptions kXml{.prefix_relationship_attrs = true};
// Deepest indentation renderParagraph writes: level 8 gives 16 spaces.
constexpr int64_t kMaxBulletLevel = 8;

// Pairs a part name with its number so that slide10 sorts after slide2, which plain string order
// would reverse.
struct Numbered {
  int64_t number;
  std::string file;
};

// The separator goes between parts only: no parts give an empty string, and one part comes back
// unchanged. Empty parts still get their separators, so callers filter them where that matters.
std::string joinStrings(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += sep;
    out += parts[i];
  }
  return out;
}

std::string_view trimLeadingSpaces(std::string_view s) {
  while (!s.empty() && s[0] == ' ') s.remove_prefix(1);
  return s;
}

// Judges by the rendered text and ignores indentation, so a nested item such as "    - x" counts
// as well.
bool isBullet(std::string_view line) { return trimLeadingSpaces(line).substr(0, 2) == "- "; }

// An empty result means the order is unknown and sends Convert to enumeratedSlides, which is why
// missing or unreadable parts are not errors here. The list in the presentation gives the order as
// relationship ids; the relationships part maps those ids to files.
std::vector<std::string> orderedSlides(const office::Archive& archive) {
  if (!archive.Has("ppt/presentation.xml") || !archive.Has("ppt/_rels/presentation.xml.rels")) return {};
  base::Result<Node> pres = archive.ReadXmlPart("ppt/presentation.xml", kXml);
  base::Result<Node> rels = archive.ReadXmlPart("ppt/_rels/presentation.xml.rels", kXml);
  if (!pres.ok() || !rels.ok()) return {};
  // The transparent comparator lets the lookup below use the attribute value without building a
  // string key.
  std::map<std::string, std::string, std::less<>> targets;
  for (const Node* rel : office::descendants(*rels, "Relationship")) {
    targets[std::string(rel->attr("Id"))] = std::string(rel->attr("Target"));
  }
  const Node* list = office::firstDescendant(*pres, "sldIdLst");
  if (list == nullptr) return {};
  std::vector<std::string> slides;
  for (const Node* id : office::descendants(*list, "sldId")) {
    auto it = targets.find(id->attr("r:id"));
    if (it == targets.end() || it->second.empty()) continue;
    // Targets are taken relative to the presentation's folder: "slides/slide2.xml" becomes
    // "ppt/slides/slide2.xml".
    std::string name = office::CleanPath("ppt/" + it->second);
    if (archive.Has(name)) slides.push_back(std::move(name));
  }
  return slides;
}

std::vector<std::string> enumeratedSlides(const office::Archive& archive) {
  constexpr std::string_view kPrefix = "ppt/slides/slide";
  constexpr std::string_view kSuffix = ".xml";
  std::vector<Numbered> found;
  for (const std::string& name : archive.Names()) {
    std::string_view s = name;
    // The length test demands at least one character between prefix and suffix, and it also keeps
    // the subtraction for the middle part from wrapping around.
    if (s.size() <= kPrefix.size() + kSuffix.size() || s.substr(0, kPrefix.size()) != kPrefix ||
        s.substr(s.size() - kSuffix.size()) != kSuffix) {
      continue;
    }
    std::string_view middle = s.substr(kPrefix.size(), s.size() - kPrefix.size() - kSuffix.size());
    // Only names like slide12.xml pass; a sign or a letter in the middle rules the name out.
    if (!std::all_of(middle.begin(), middle.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    std::optional<int64_t> n = office::ParseInt(middle);
    if (n) found.push_back({*n, name});
  }
  // Stable, so slide1.xml and slide01.xml, both number 1, keep the archive's order.
  std::stable_sort(found.begin(), found.end(),
                   [](const Numbered& a, const Numbered& b) { return a.number < b.number; });
  std::vector<std::string> out;
  for (Numbered& n : found) out.push_back(std::move(n.file));
  return out;
}

// Reads direct run and break children only. A break becomes a space so that the words around it
// don't fuse, and the result stays on one line, as headings, list items and table cells need.
// Callers treat an empty result as a paragraph to skip.
std::string paragraphText(const Node& p) {
  std::string text;
  for (const Node& c : p.children) {
    if (c.name == "r") {
      if (const Node* t = c.child("t")) text += t->text;
    } else if (c.name == "br") {
      text += ' ';
    }
  }
  return office::CollapseSpace(text);
}

// Puts a title of several paragraphs on one line, since a line break would end the markdown
// heading.
std::string shapeText(const Node& body) {
  std::vector<std::string> parts;
  for (const Node& p : body.children) {
    if (p.name != "p") continue;
    std::string t = paragraphText(p);
    if (!t.empty()) parts.push_back(std::move(t));
  }
  return joinStrings(parts, " ");
}

// Placeholder text is a list item unless its properties hold buNone; text in other shapes stays a
// plain paragraph. Level 2 gives "    - text".
std::string renderParagraph(const Node& p, const std::string& text, bool placeholder) {
  std::string escaped = office::escapeMarkdown(text);
  if (!placeholder) return escaped;
  const Node* ppr = p.child("pPr");
  if (ppr != nullptr && ppr->child("buNone") != nullptr) return escaped;
  int64_t level = 0;
  if (ppr != nullptr) level = office::ParseInt(ppr->attr("lvl")).value_or(0);
  // A missing or unreadable level counts as 0, and the clamp keeps an odd value from producing
  // endless indentation.
  level = std::clamp<int64_t>(level, 0, kMaxBulletLevel);
  std::string out;
  for (int64_t i = 0; i < level; ++i) out += "  ";
  return out + "- " + escaped;
}

// Blocks are later joined by blank lines, so neighbouring list items are first fused with single
// line breaks into one list. For example "- a", "  - b", "c" become two blocks: "- a\n  - b" and
// "c".
std::vector<std::string> mergeLists(const std::vector<std::string>& blocks) {
  std::vector<std::string> out;
  for (const std::string& b : blocks) {
    if (!out.empty() && isBullet(b)) {
      std::string_view prev = out.back();
      // The previous block may already hold several items, so only its last line decides. The view
      // must not be used after the append below, which can move the string.
      size_t nl = prev.rfind('\n');
      if (isBullet(nl == std::string_view::npos ? prev : prev.substr(nl + 1))) {
        out.back() += "\n" + b;
        continue;
      }
    }
    out.push_back(b);
  }
  return out;
}

std::string renderTable(const Node& tbl) {
  std::vector<std::vector<std::string>> rows;
  for (const Node* tr : office::descendants(tbl, "tr")) {
    std::vector<std::string> cells;
    for (const Node* tc : office::descendants(*tr, "tc")) {
      std::vector<std::string> parts;
      for (const Node* p : office::descendants(*tc, "p")) {
        std::string t = paragraphText(*p);
        // Escaped here because MarkdownTable writes cells as they are.
        if (!t.empty()) parts.push_back(office::escapeMarkdown(t));
      }
      // An empty cell is kept too, or the cells after it would slide into the wrong column.
      cells.push_back(joinStrings(parts, " "));
    }
    if (cells.empty()) continue;
    rows.push_back(std::move(cells));
  }
  return convert::MarkdownTable(rows);
}

// Empty means the shape is not a placeholder, while a placeholder without a type counts as "body";
// renderSlide relies on that difference to choose between paragraphs and list items.
std::string placeholderType(const Node& sp) {
  const Node* nv = sp.child("nvSpPr");
  const Node* pr = nv != nullptr ? nv->child("nvPr") : nullptr;
  const Node* ph = pr != nullptr ? pr->child("ph") : nullptr;
  if (ph == nullptr) return "";
  std::string_view type = ph->attr("type");
  return type.empty() ? "body" : std::string(type);
}

// The slide's blocks (heading first) and whether it has content.
std::pair<std::vector<std::string>, bool> renderSlide(const Node& slide, size_t k) {
  std::vector<std::string> blocks;
  bool content = false;
  bool has_title = false;
  std::string title;
  const Node* tree = office::firstDescendant(slide, "spTree");
  if (tree != nullptr) {
    for (const Node* sp : office::descendants(*tree, "sp")) {
      std::string type = placeholderType(*sp);
      // Slide numbers, footers and dates are dropped before they can count as content.
      if (type == "sldNum" || type == "ftr" || type == "dt") continue;
      const Node* body = office::firstDescendant(*sp, "txBody");
      if (body == nullptr) continue;
      // The first title with text wins. An empty one is skipped and the search goes on; a further
      // title after the winner is rendered as ordinary placeholder text.
      if (!has_title && (type == "title" || type == "ctrTitle")) {
        title = shapeText(*body);
        has_title = !title.empty();
        continue;
      }
      for (const Node& p : body->children) {
        if (p.name != "p") continue;
        std::string text = paragraphText(p);
        if (text.empty()) continue;
        blocks.push_back(renderParagraph(p, text, !type.empty()));
        content = true;
      }
    }
    // Tables follow all shape text, wherever they sit on the slide. Frames without a table are
    // passed over.
    for (const Node* frame : office::descendants(*tree, "graphicFrame")) {
      const Node* tbl = office::firstDescendant(*frame, "tbl");
      if (tbl == nullptr) continue;
      std::string table = renderTable(*tbl);
      if (table.empty()) continue;
      blocks.push_back(std::move(table));
      content = true;
    }
  }
  std::vector<std::string> out;
  if (has_title) {
    out.push_back("## " + office::escapeMarkdown(title));
    content = true;
  } else {
    // The position stands in for a title but does not count as content.
    out.push_back("## Slide " + std::to_string(k));
  }
  for (std::string& b : mergeLists(blocks)) out.push_back(std::move(b));
  return {std::move(out), content};
}

class PptxConverter : public Converter {
 public:
  base::Result<std::string> Convert(std::string_view data, std::string_view) const override;
  std::vector<std::string> Formats() const override { return {".pptx"}; }
};

base::Result<std::string> PptxConverter::Convert(std::string_view data, std::string_view) const {
  // Encrypted and old binary presentations come in a compound file, not a zip, so this test runs
  // before Open to give the clearer message.
  if (office::IsCompoundFile(data)) {
    return base::Error::New("encrypted or legacy binary PowerPoint files are not supported");
  }
  base::Result<office::Archive> archive = office::Archive::Open(data);
  if (!archive.ok()) return base::Wrapf(archive.error(), "malformed PPTX: %w");
  std::vector<std::string> slides = orderedSlides(*archive);
  if (slides.empty()) slides = enumeratedSlides(*archive);
  if (slides.empty()) return base::Error::New("malformed PPTX: no slides found");
  std::vector<std::string> sections;
  bool any_content = false;
  for (size_t k = 0; k < slides.size(); ++k) {
    base::Result<Node> slide = archive->ReadXmlPart(slides[k], kXml);
    // One unreadable slide fails the whole conversion; no partial deck is returned.
    if (!slide.ok()) return base::Wrapf(slide.error(), "malformed PPTX %s: %w", slides[k].c_str());
    auto [blocks, content] = renderSlide(*slide, k + 1);
    any_content = any_content || content;
    sections.push_back(joinStrings(blocks, "\n\n"));
  }
  // The sections are never empty because of their headings, so only the flag can tell that there
  // was no text.
  if (!any_content) return ErrNoExtractableText;
  // The blank line before "---" matters: directly under text, the dashes would turn that text into
  // a heading.
  return std::string(base::TrimSpace(joinStrings(sections, "\n\n---\n\n"))) + "\n";
}

}  // namespace

std::shared_ptr<const Converter> NewConverter() { return std::make_shared<PptxConverter>(); }

}  // namespace convert::pptx
