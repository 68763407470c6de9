/*
 * Turns the bytes of a Word package into markdown. Convert opens the archive and loads styles,
 * relationships and numbering into the lookup maps of one Document, and only then renders the
 * body, because the renderers consult those maps as they go. Rendering is a recursive walk: blocks
 * lead to paragraphs and tables, paragraphs to links and runs, and table cells back to blocks. The
 * list counters and the text flag change during that walk, so blocks must be rendered once and in
 * document order, with a fresh Document for each conversion.
 */
#include "convert/docx/docx.h"

#include <algorithm>
#include <map>

#include "base/utf8.h"
#include "convert/office/office.h"
#include "convert/text.h"

namespace convert::docx {

using office::Node;

namespace {

struct Relationship {
  std::string target;
  // Only external targets become links; others name something inside the package, which means
  // nothing to a reader of the markdown.
  bool external = false;
};

struct ListLevel {
  std::string format;
  int64_t start = 1;
};

constexpr int64_t kMaxListLevel = 8;

// Replaces in place and resumes after the inserted text, so a replacement that contains the search
// string is not scanned again. The search string must not be empty.
void replaceAll(std::string& s, std::string_view from, std::string_view to) {
  size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::string::npos) {
    s.replace(pos, from.size(), to);
    pos += to.size();
  }
}

std::string joinBlocks(const std::vector<std::string>& blocks, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (i > 0) out += sep;
    out += blocks[i];
  }
  return out;
}

// The state of one conversion.
class Document {
 public:
  void readStyles(const Node& root);
  void readRelationships(const Node& root);
  void readNumbering(const Node& root);
  std::vector<std::string> renderBlocks(const Node& element, bool in_table);
  bool hasText() const { return has_text_; }

 private:
  std::string renderParagraph(const Node& p, bool in_table);
  int paragraphHeading(const Node& ppr) const;
  std::string renderListItem(const Node& num_pr, const std::string& text);
  std::string renderHyperlink(const Node& el);
  std::string renderInlineChildren(const Node& el);
  std::string renderRun(const Node& run);
  std::string renderTable(const Node& tbl);

  // Style id to heading level, already capped at 6. Styles that are not headings have no entry.
  std::map<std::string, int, std::less<>> styles_;
  std::map<std::string, Relationship, std::less<>> relationships_;
  // Keyed by numId, then by list level. The abstract definition is copied in, so no pointer into
  // the numbering tree is kept.
  std::map<std::string, std::map<int64_t, ListLevel>, std::less<>> lists_;
  // The number the next item will print, by numId and level. An entry appears with the first
  // numbered item.
  std::map<std::string, std::map<int64_t, int64_t>, std::less<>> list_counts_;
  bool has_text_ = false;
};

// Derives a heading level from three sources: the style id, the display name and the outline
// level. The larger of the first two is kept, and a valid outline level then overrides both.
void Document::readStyles(const Node& root) {
  for (const Node* style : office::descendants(root, "style")) {
    if (style->attr("type") != "paragraph") continue;
    int level = headingLevel(style->attr("styleId"));
    if (const Node* name = style->child("name")) level = std::max(level, headingLevel(name->attr("val")));
    if (const Node* ppr = style->child("pPr")) {
      if (const Node* outline = ppr->child("outlineLvl")) {
        std::optional<int64_t> v = office::ParseInt(outline->attr("val"));
        // Outline levels count from 0, so a stored 1 becomes heading level 2. A stored 8 becomes 9
        // and is cut to 6 below, the deepest heading markdown has.
        if (v && *v >= 0 && *v <= 8) level = static_cast<int>(*v) + 1;
      }
    }
    if (level > 0) styles_[std::string(style->attr("styleId"))] = std::min(level, 6);
  }
}

void Document::readRelationships(const Node& root) {
  for (const Node* rel : office::descendants(root, "Relationship")) {
    std::string_view id = rel->attr("Id");
    std::string_view target = rel->attr("Target");
    if (id.empty() || target.empty()) continue;
    relationships_[std::string(id)] =
        Relationship{std::string(target), base::EqualFoldAscii(rel->attr("TargetMode"), "External")};
  }
}

// Works in two passes, since a num element only points at an abstractNum by id. Collecting all
// abstract definitions first makes the order of the elements in the part irrelevant.
void Document::readNumbering(const Node& root) {
  std::map<std::string, std::map<int64_t, ListLevel>, std::less<>> abstract;
  for (const Node* an : office::descendants(root, "abstractNum")) {
    std::map<int64_t, ListLevel> levels;
    for (const Node& lvl : an->children) {
      if (lvl.name != "lvl") continue;
      std::optional<int64_t> ilvl = office::ParseInt(lvl.attr("ilvl"));
      if (!ilvl) continue;
      ListLevel level;
      const Node* fmt = lvl.child("numFmt");
      // A level without a usable format counts as a bullet, so it never prints invented numbers.
      level.format = fmt != nullptr && !fmt->attr("val").empty() ? std::string(fmt->attr("val")) : "bullet";
      if (const Node* start = lvl.child("start")) level.start = office::ParseInt(start->attr("val")).value_or(1);
      levels[*ilvl] = level;
    }
    abstract[std::string(an->attr("abstractNumId"))] = std::move(levels);
  }
  for (const Node* num : office::descendants(root, "num")) {
    const Node* ref = num->child("abstractNumId");
    if (ref == nullptr) continue;
    auto it = abstract.find(ref->attr("val"));
    // A reference to an unknown definition is stored as a list without levels, and its items then
    // get the plain "-" marker.
    lists_[std::string(num->attr("numId"))] = it == abstract.end() ? std::map<int64_t, ListLevel>() : it->second;
  }
}

// Returns one string per block and leaves the separator to the caller: a blank line in the body,
// "<br>" in a cell. Consecutive list items share one block, because a separator between them would
// split the list. Elements that are neither paragraph nor table are treated as wrappers and
// searched for blocks, except deleted and moved-away content.
std::vector<std::string> Document::renderBlocks(const Node& element, bool in_table) {
  std::vector<std::string> blocks;
  bool prev_list = false;
  for (const Node& c : element.children) {
    if (c.name == "p") {
      std::string text = renderParagraph(c, in_table);
      // A paragraph without text yields no block but still ends the run of list items, so the next
      // item starts a new block.
      if (text.empty()) {
        prev_list = false;
        continue;
      }
      const Node* ppr = c.child("pPr");
      bool is_list = ppr != nullptr && ppr->child("numPr") != nullptr;
      if (is_list && prev_list && !blocks.empty()) {
        blocks.back() += "\n";
        blocks.back() += text;
      } else {
        blocks.push_back(std::move(text));
      }
      prev_list = is_list;
      continue;
    }
    prev_list = false;
    if (c.name == "tbl") {
      std::string table = renderTable(c);
      if (!table.empty()) blocks.push_back(std::move(table));
    } else if (c.name != "del" && c.name != "moveFrom") {
      std::vector<std::string> inner = renderBlocks(c, in_table);
      for (std::string& b : inner) blocks.push_back(std::move(b));
    }
  }
  return blocks;
}

std::string Document::renderParagraph(const Node& p, bool in_table) {
  std::string text;
  for (const Node& c : p.children) {
    if (c.name == "r") {
      text += renderRun(c);
    } else if (c.name == "hyperlink") {
      text += renderHyperlink(c);
    } else if (c.name == "ins" || c.name == "moveTo" || c.name == "sdt" || c.name == "smartTag" ||
               c.name == "customXml" || c.name == "fldSimple") {
      text += renderInlineChildren(c);
    }
  }
  // A leading tab has become four spaces, which markdown would read as a code block; trimming
  // removes it, along with a trailing line break.
  text = std::string(base::TrimSpace(text));
  if (text.empty()) return text;
  has_text_ = true;
  if (const Node* ppr = p.child("pPr")) {
    int level = paragraphHeading(*ppr);
    // Heading wins over list membership, so a numbered heading prints its "#" marks and takes no
    // number from the list counter.
    if (level > 0) return std::string(static_cast<size_t>(level), '#') + " " + text;
    if (const Node* num_pr = ppr->child("numPr")) return renderListItem(*num_pr, text);
  }
  if (in_table) replaceAll(text, "\n", "<br>");
  return text;
}

int Document::paragraphHeading(const Node& ppr) const {
  const Node* pstyle = ppr.child("pStyle");
  if (pstyle == nullptr) return 0;
  std::string_view id = pstyle->attr("val");
  auto it = styles_.find(id);
  // The fallback on the id itself covers packages with no styles part or with a style the part
  // does not define. It can return up to 9, hence the cap.
  int level = it != styles_.end() ? it->second : headingLevel(id);
  return std::min(level, 6);
}

// Prefixes the text with two spaces per level and a marker. A numbered level that starts at 3
// prints "3." and then "4."; a level with no definition, or with format "bullet" or "none", prints
// "-". Other number formats, such as letters or roman numerals, also come out as decimal numbers.
std::string Document::renderListItem(const Node& num_pr, const std::string& text) {
  int64_t level = 0;
  if (const Node* ilvl = num_pr.child("ilvl")) level = office::ParseInt(ilvl->attr("val")).value_or(0);
  // Word's levels are 0..8; anything else would only make the indentation explode.
  level = std::clamp<int64_t>(level, 0, kMaxListLevel);
  std::string id;
  if (const Node* num_id = num_pr.child("numId")) id = std::string(num_id->attr("val"));
  const ListLevel* def = nullptr;
  if (auto list = lists_.find(id); list != lists_.end()) {
    if (auto lv = list->second.find(level); lv != list->second.end()) def = &lv->second;
  }
  std::string marker = "-";
  if (def != nullptr && def->format != "bullet" && def->format != "none" && !def->format.empty()) {
    auto& counts = list_counts_[id];
    // try_emplace applies the start value only on first use; later items find the entry and
    // continue from it.
    auto [it, fresh] = counts.try_emplace(level, def->start);
    marker = std::to_string(it->second) + ".";
    ++it->second;
  }
  std::string out;
  for (int64_t i = 0; i < level; ++i) out += "  ";
  return out + marker + " " + text;
}

// An external relationship takes precedence over an anchor, and an anchor becomes a "#name"
// target. With neither, or with no visible text, the text is returned bare so that no empty link
// is written.
std::string Document::renderHyperlink(const Node& el) {
  std::string text = renderInlineChildren(el);
  std::string target;
  // The attribute is r:id in the document; the part is read with default options, which drop the
  // prefix.
  auto rel = relationships_.find(el.attr("id"));
  if (rel != relationships_.end() && rel->second.external) {
    target = rel->second.target;
  } else if (!el.attr("anchor").empty()) {
    target = "#" + std::string(el.attr("anchor"));
  }
  if (target.empty() || text.empty()) return text;
  return "[" + text + "](" + escapeLinkTarget(target) + ")";
}

std::string Document::renderInlineChildren(const Node& el) {
  std::string out;
  for (const Node& c : el.children) {
    if (c.name == "r") {
      out += renderRun(c);
    } else if (c.name != "del" && c.name != "moveFrom") {
      // Deleted text stays out wherever it is nested, so the preview reads
      // as the document with every tracked change accepted.
      out += renderInlineChildren(c);
    }
  }
  return out;
}

// Takes the first usable description in the order descr, title, name. Names such as "Picture 1"
// are skipped because they are automatic labels that tell a reader nothing; with "" returned, the
// caller writes "Image" instead.
std::string imageAlt(const Node& el) {
  for (const Node* pr : office::descendants(el, "docPr")) {
    for (const char* key : {"descr", "title", "name"}) {
      std::string_view v = base::TrimSpace(pr->attr(key));
      if (v.empty()) continue;
      if (std::string_view(key) == "name" && v.substr(0, 8) == "Picture ") continue;
      return std::string(v);
    }
  }
  return "";
}

std::string Document::renderRun(const Node& run) {
  std::string text;
  for (const Node& c : run.children) {
    const std::string& n = c.name;
    if (n == "t" || n == "delText") {
      // Only document text and image descriptions are escaped; the breaks and markers added here
      // must stay live markdown.
      text += office::escapeMarkdown(c.text);
    } else if (n == "br") {
      // Two spaces before the newline make a hard line break in markdown. A page break becomes a
      // horizontal rule, whose blank lines keep it from turning the text above into a heading.
      text += c.attr("type") == "page" ? "\n\n---\n\n" : "  \n";
    } else if (n == "cr") {
      text += "  \n";
    } else if (n == "tab") {
      text += "    ";
    } else if (n == "drawing" || n == "pict" || n == "object") {
      std::string alt = imageAlt(c);
      text += "*[" + office::escapeMarkdown(alt.empty() ? "Image" : alt) + "]*";
    } else if (n == "softHyphen") {
      text += "\u00AD";
    } else if (n == "noBreakHyphen") {
      text += "\u2011";
    }
  }
  if (text.empty()) return text;
  const Node* rpr = run.child("rPr");
  if (rpr == nullptr) return text;
  // Hidden text is dropped before any marker is added, so it neither shows nor leaves empty
  // emphasis behind.
  if (rpr->child("vanish") || rpr->child("webHidden")) return "";
  // The markers nest from the inside out: a run with all three properties comes out as
  // "***~~text~~***".
  if (rpr->child("strike") || rpr->child("dstrike")) text = "~~" + text + "~~";
  if (rpr->child("i") || rpr->child("iCs")) text = "*" + text + "*";
  if (rpr->child("b") || rpr->child("bCs")) text = "**" + text + "**";
  return text;
}

// Builds a grid of one-line cells from direct tr and tc children. A table nested in a cell is
// rendered by the same recursion and then flattened into that cell's line.
std::string Document::renderTable(const Node& tbl) {
  std::vector<std::vector<std::string>> rows;
  for (const Node& tr : tbl.children) {
    if (tr.name != "tr") continue;
    std::vector<std::string> cells;
    for (const Node& tc : tr.children) {
      if (tc.name != "tc") continue;
      std::string cell = joinBlocks(renderBlocks(tc, true), "<br>");
      // List items and headings inside a cell keep their line breaks; a
      // table row must stay on one line.
      replaceAll(cell, "\n", "<br>");
      cells.push_back(std::move(cell));
    }
    if (cells.empty()) continue;
    rows.push_back(std::move(cells));
  }
  return convert::MarkdownTable(rows);
}

class DocxConverter : public Converter {
 public:
  base::Result<std::string> Convert(std::string_view data, std::string_view) const override;
  std::vector<std::string> Formats() const override { return {".docx"}; }
};

base::Result<std::string> DocxConverter::Convert(std::string_view data, std::string_view) const {
  // Encrypted Word files are compound files too, not zip archives. Testing for them first gives a
  // clear message instead of a zip error.
  if (office::IsCompoundFile(data)) {
    return base::Error::New("encrypted or legacy binary Word documents are not supported");
  }
  base::Result<office::Archive> archive = office::Archive::Open(data);
  if (!archive.ok()) return base::Wrapf(archive.error(), "malformed DOCX: %w");
  if (!archive->Has("word/document.xml")) {
    return base::Error::New("malformed DOCX: word/document.xml is missing");
  }
  Document doc;
  struct Optional {
    const char* name;
    void (Document::*read)(const Node&);
  };
  // These parts are optional: a missing one leaves its map empty and the renderers fall back, but
  // one that is present and malformed fails the conversion. The readers copy what they need, so
  // each tree can be dropped at the end of its turn.
  for (const Optional& part : {Optional{"word/styles.xml", &Document::readStyles},
                               Optional{"word/_rels/document.xml.rels", &Document::readRelationships},
                               Optional{"word/numbering.xml", &Document::readNumbering}}) {
    if (!archive->Has(part.name)) continue;
    base::Result<Node> tree = archive->ReadXmlPart(part.name);
    if (!tree.ok()) return base::Wrapf(tree.error(), "malformed DOCX %s: %w", part.name);
    (doc.*part.read)(*tree);
  }
  base::Result<Node> tree = archive->ReadXmlPart("word/document.xml");
  if (!tree.ok()) return base::Wrapf(tree.error(), "malformed DOCX: %w");
  // This pointer leads into tree, which must stay alive until rendering is done.
  const Node* body = office::firstDescendant(*tree, "body");
  if (body == nullptr) return base::Error::New("malformed DOCX: document body is missing");
  std::string md(base::TrimSpace(joinBlocks(doc.renderBlocks(*body, false), "\n\n")));
  // The flag is tested as well as the markdown because a table of blank cells can still produce
  // table markup without holding any text.
  if (!doc.hasText() || md.empty()) return ErrNoExtractableText;
  return md + "\n";
}

}  // namespace

// Accepts one digit after the word, with optional spaces, underscores or hyphens between: "Heading
// 2" leaves "2" and gives 2, while "heading10" leaves two characters and gives 0. The result may
// exceed 6, so callers cap it.
int headingLevel(std::string_view text) {
  std::string_view s = base::TrimSpace(text);
  if (s.size() < 8 || !base::EqualFoldAscii(s.substr(0, 7), "heading")) return 0;
  s.remove_prefix(7);
  while (!s.empty() && (s[0] == ' ' || s[0] == '_' || s[0] == '-')) s.remove_prefix(1);
  if (s.size() != 1 || s[0] < '1' || s[0] > '9') return 0;
  return s[0] - '0';
}

// A raw space or unbalanced parenthesis could end the target early. "a (b)" becomes "a%20%28b%29";
// a percent sign is left alone, so targets that are already encoded are not encoded twice.
std::string escapeLinkTarget(std::string_view target) {
  std::string out;
  for (char c : target) {
    switch (c) {
      case ' ': out += "%20"; break;
      case '(': out += "%28"; break;
      case ')': out += "%29"; break;
      default: out += c;
    }
  }
  return out;
}

std::shared_ptr<const Converter> NewConverter() { return std::make_shared<DocxConverter>(); }

}  // namespace convert::docx
