// The preview hub: which preview a tab shows, the cache of its drawn lines,
// the read-only guards, the switches between views, and the preview's part of
// the viewport pass.
//
// The cache is keyed by the buffer's version (never by its joined text), the
// width, the theme, the kind and the document password, so a frame of an
// unchanged preview costs O(1) before drawing, and drawing touches only the
// rows on screen. A markdown file is rendered once per change of those
// inputs; a document's markdown comes from the conversion kept for its tab
// (documents.cpp), so a resize or a theme change renders again without
// running the converter.
#include <algorithm>
#include <ostream>

#include "base/numeric.h"
#include "base/utf8.h"
#include "imageascii/imageascii.h"
#include "syntax/languages.h"
#include "syntax/syntax.h"
#include "render/body.h"
#include "render/frame.h"
#include "terminal/text.h"
#include "terminal/theme.h"
#include "textwidth/textwidth.h"
#include "vok/previews.h"
#include "vok/scroll.h"

namespace vok {

namespace {

bool isMarkdownName(const std::string& name) {
  const std::string ext = render::FileExtension(name);
  return ext == ".md" || ext == ".markdown";
}

bool isTableName(const std::string& name) {
  const std::string ext = render::FileExtension(name);
  return ext == ".csv" || ext == ".tsv";
}

std::shared_ptr<const std::vector<std::string>> oneLine(std::string line) {
  return std::make_shared<const std::vector<std::string>>(1, std::move(line));
}

int64_t outlineIndent(int64_t level) { return 2 * base::ClampTo(level - 1, 0, 3); }

}  // namespace

std::string_view viewKindName(viewKind kind) {
  switch (kind) {
    case viewKind::kNone: return "";
    case viewKind::kHex: return "hex";
    case viewKind::kCsv: return "csv";
    case viewKind::kTsv: return "tsv";
    case viewKind::kMarkdown: return "markdown";
    case viewKind::kDocument: return "document";
    case viewKind::kImage: return "image";
  }
  return "?";
}

std::ostream& operator<<(std::ostream& os, viewKind kind) { return os << '"' << viewKindName(kind) << '"'; }

viewKind previewPane::previewKind() const {
  BufferRef b = actions_.ActiveBuffer();
  return b ? previewKind(*b) : viewKind::kNone;
}

viewKind previewPane::previewKind(const editor::Buffer& b) const {
  if (b.HexView.value_or(false)) return viewKind::kHex;
  if (b.Filename.empty()) return viewKind::kNone;
  if (isTableName(b.Filename) && b.TableView.value_or(config_.OpenCsvTable)) {
    return render::FileExtension(b.Filename) == ".tsv" ? viewKind::kTsv : viewKind::kCsv;
  }
  if (isMarkdownName(b.Filename) && b.MarkdownView.value_or(config_.OpenMarkdownRendered)) {
    return viewKind::kMarkdown;
  }
  if (documentViewOn(b)) return viewKind::kDocument;
  if (config_.ExperimentalImagePreview && render::isImagePreviewName(b.Filename)) {
    return viewKind::kImage;
  }
  return viewKind::kNone;
}

bool previewPane::documentViewOn(const editor::Buffer& b) const {
  return config_.OpenDocumentRendered && render::isDocumentPreviewName(b.Filename);
}

editor::SharedText previewPane::previewBytes(const editor::Buffer& b) const {
  // The bytes read from disk are the file's without joining the lines again.
  if (!b.Dirty && b.DiskText) return *b.DiskText;
  return editor::SharedText(b.Text());
}

namespace {

// Code blocks bigger than this are drawn muted: the preview is made on the
// loop, and a block is parsed whole.
constexpr int64_t kMaxCodeBlockBytes = 256 * 1024;
constexpr int64_t kCodeBlockParseMicros = 50'000;

// A markdown code block coloured by the parser of its language, as the
// editor colours a file of that language.
std::optional<std::vector<std::vector<markdown::CodeColour>>> colourCode(
    const std::vector<std::string_view>& lines, std::string_view ext, const config::Config& cfg) {
  if (!cfg.SyntaxColouring || ext.size() < 2) return std::nullopt;
  const syntax::Language* language = syntax::LanguageForWord(ext.substr(1));
  if (language == nullptr) return std::nullopt;
  int64_t bytes = 0;
  for (std::string_view l : lines) bytes += static_cast<int64_t>(l.size()) + 1;
  if (bytes > kMaxCodeBlockBytes) return std::nullopt;
  const std::vector<std::string> text(lines.begin(), lines.end());
  syntax::ParseOptions options;
  options.timeoutMicros = kCodeBlockParseMicros;
  const auto tree = syntax::Parse(*language, editor::LineList(text), options);
  if (!tree) return std::nullopt;
  const terminal::Theme& theme = terminal::Current();
  std::vector<std::vector<markdown::CodeColour>> out;
  out.reserve(lines.size());
  for (const syntax::LineSpans& spans : tree->Colours(0, static_cast<int64_t>(lines.size()))) {
    std::vector<markdown::CodeColour>& parts = out.emplace_back();
    for (const syntax::Span& sp : spans) {
      parts.push_back({static_cast<size_t>(sp.Begin), static_cast<size_t>(sp.End),
                       render::HighlightStart(sp.Kind, theme), render::HighlightEnd(sp.Kind, theme)});
    }
  }
  return out;
}

}  // namespace

markdown::RenderResult previewPane::renderMarkdownLines(std::string_view text,
                                                        int64_t width) const {
  const config::Config& cfg = config_;
  return markdown::Render(text, width, [&cfg](const std::vector<std::string_view>& lines,
                                              std::string_view ext) {
    return colourCode(lines, ext, cfg);
  });
}

bool previewPane::previewFollows(const BufferRef& buffer) {
  if (previewBuffer == buffer) return false;
  previewBuffer = buffer;
  previewLines.reset();
  previewScroll = 0;
  hex_.hexSel = 0;
  hex_.hexNibble = -1;
  hex_.lastHexSel = 0;
  previewCursorLine = 0;
  previewCursorCol = 0;
  previewAnchorLine = -1;
  previewAnchorCol = 0;
  lastPreviewCursorLine = 0;
  return true;
}

void previewPane::ensurePreview(const BufferRef& buffer, viewKind kind, int64_t width) {
  previewFollows(buffer);
  const uint64_t version = buffer->Version();
  auto pw = documents.passwords.find(buffer.get());
  const std::string password = pw == documents.passwords.end() ? std::string() : pw->second;
  const std::string& theme = terminal::Current().Name;
  if (previewLines && version == previewVersion && width == previewWidth && theme == previewTheme &&
      config_.SyntaxColouring == previewColoured && kind == previewKindIs && password == previewPassword) {
    return;
  }
  previewColoured = config_.SyntaxColouring;
  previewVersion = version;
  previewWidth = width;
  previewTheme = theme;
  previewKindIs = kind;
  previewPassword = password;
  previewOutline.clear();
  documents.locked = false;
  documents.converting = false;
  documents.markdown.clear();

  if (kind == viewKind::kMarkdown) {
    // The lines as shown in the text view, whatever the file's line ending.
    setPreviewMarkdown(renderMarkdownLines(buffer->Lines.Join("\n"), width));
  } else if (kind == viewKind::kDocument) {
    documentPreview(buffer, conversionKey{version, password}, width);
  } else if (kind == viewKind::kImage) {
    base::Result<std::vector<std::string>> art =
        imageascii::Render(previewBytes(*buffer).view(), width);
    if (art.ok()) {
      previewLines = std::make_shared<const std::vector<std::string>>(std::move(art.value()));
    } else {
      previewLines = oneLine(" Image preview failed: " +
                             terminal::SanitizeControls(art.error().message()) +
                             " — Ctrl+H for bytes");
    }
  } else {
    // The table and hex views build their own lines in their viewport step.
    previewLines = std::make_shared<const std::vector<std::string>>();
  }
  setPreviewOutline();
}

void previewPane::setPreviewMarkdown(markdown::RenderResult rendered) {
  previewLines = std::make_shared<const std::vector<std::string>>(std::move(rendered.Lines));
  previewOutline = std::move(rendered.Headings);
}

void previewPane::setPreviewOutline() {
  auto rows = std::make_shared<std::vector<app::OutlineEntry>>();
  rows->reserve(previewOutline.size());
  int64_t need = 0;
  for (const markdown::Heading& h : previewOutline) {
    app::OutlineEntry e;
    e.Text = h.Text;
    e.Indent = outlineIndent(h.Level);
    e.Line = h.Line;
    need = std::max(need, e.Indent + textwidth::StringWidth(e.Text) + 2);
    rows->push_back(std::move(e));
  }
  previewOutlineRows = std::move(rows);
  previewOutlineNeed = need;
}

void previewPane::previewView(const BufferRef& b, viewKind kind, render::Frame& f) {
  const bool outline = isRenderedKind(kind);
  if (isTableKind(kind)) {
    // The table fills the frame itself, with the lines on screen only.
    table_.tableView(b, kind, f);
    return;
  }
  if (kind == viewKind::kHex) {
    // Only for its reset when the tab changed: the dump is drawn from the
    // buffer's bytes, the rows on screen only, and has no cursor lines,
    // selection or outline of the kind below.
    ensurePreview(b, kind, f.TextWidth);
    hex_.hexView(*b, f);
    return;
  } else {
    // The outline's width follows the headings of the preview it sits beside;
    // a build that changes them changes the preview width too, so that
    // build is redone at once rather than drawn at the wrong width.
    for (int pass = 0; pass < 2; ++pass) {
      const int64_t outlineWidth = outlineWidthFor(kind, f.Columns);
      ensurePreview(b, kind, std::max<int64_t>(f.TextWidth - outlineWidth - 1, 20));
      if (outlineWidthFor(kind, f.Columns) == outlineWidth) break;
    }
  }
  const int64_t lines = previewLines ? static_cast<int64_t>(previewLines->size()) : 0;
  // A document has its cursor once its text is there.
  const bool cursor = outline && !documents.locked && !documents.converting && lines > 0;

  if (kind == viewKind::kMarkdown && state_.Mode == app::mode::kFind) {
    if (b->Row != lastPreviewFindRow) {
      lastPreviewFindRow = b->Row;
      previewScroll = base::ClampTo(b->Row * lines / std::max<int64_t>(b->LineCount(), 1) - f.BodyRows / 3, 0,
                              std::max<int64_t>(0, lines - f.BodyRows));
    }
  } else {
    lastPreviewFindRow = -1;
  }
  if (cursor) {
    previewCursorLine = base::ClampTo(previewCursorLine, 0, lines - 1);
    const std::string plain =
        terminal::StripANSI((*previewLines)[static_cast<size_t>(previewCursorLine)]);
    previewCursorCol =
        base::ClampTo(previewCursorCol, 0, static_cast<int64_t>(base::CountRunes(plain)) - 1);
    if (previewCursorLine != lastPreviewCursorLine) {
      scrollToShow(previewScroll, f.BodyRows, previewCursorLine);
      lastPreviewCursorLine = previewCursorLine;
    }
    if (previewAnchorLine >= 0) previewAnchorLine = base::ClampTo(previewAnchorLine, 0, lines - 1);
  }
  previewScroll = base::ClampTo(previewScroll, 0, std::max<int64_t>(0, lines - f.BodyRows));

  f.OutlineAvailable = outline;
  f.OutlineWidth = outlineWidthFor(kind, f.Columns);
  f.Outline = outlineEntries(kind, f.Columns);
  f.OutlineCurrent = -1;
  if (f.Outline) {
    // The headings are in line order: the current one is the last at or above the top line.
    const auto after = std::upper_bound(
        f.Outline->begin(), f.Outline->end(), previewScroll,
        [](int64_t top, const app::OutlineEntry& e) { return top < e.Line; });
    f.OutlineCurrent = (after - f.Outline->begin()) - 1;
    if (f.OutlineCurrent >= 0) scrollToShow(outlineScroll, f.BodyRows, f.OutlineCurrent);
  }
  const int64_t entries = f.Outline ? static_cast<int64_t>(f.Outline->size()) : 0;
  outlineScroll = base::ClampTo(outlineScroll, 0, std::max<int64_t>(0, entries - f.BodyRows));
  f.OutlineScroll = outlineScroll;
  f.PreviewLines = previewLines ? previewLines : std::make_shared<const std::vector<std::string>>();
  f.PreviewScroll = previewScroll;
  f.PreviewCursor = cursor;
  f.PreviewCursorLine = previewCursorLine;
  f.PreviewSelection = cursor && previewAnchorLine >= 0;
  if (f.PreviewSelection) {
    const bool anchorFirst = previewAnchorLine < previewCursorLine ||
                             (previewAnchorLine == previewCursorLine && previewAnchorCol <= previewCursorCol);
    f.SelectionStartLine = anchorFirst ? previewAnchorLine : previewCursorLine;
    f.SelectionStartCol = anchorFirst ? previewAnchorCol : previewCursorCol;
    f.SelectionEndLine = anchorFirst ? previewCursorLine : previewAnchorLine;
    f.SelectionEndCol = anchorFirst ? previewCursorCol : previewAnchorCol;
  }
}

int64_t previewPane::outlineWidthFor(viewKind kind, int64_t columns) const {
  if (!config_.Outline || !isRenderedKind(kind)) return 0;
  const int64_t w = std::min<int64_t>(std::max<int64_t>(16, previewOutlineNeed), 30);
  return columns - render::treePanelWidth(config_, columns) - w > 29 ? w : 0;
}

std::shared_ptr<const std::vector<app::OutlineEntry>> previewPane::outlineEntries(
    viewKind kind, int64_t columns) const {
  if (outlineWidthFor(kind, columns) == 0 || !previewOutlineRows || previewOutlineRows->empty()) {
    return nullptr;
  }
  return previewOutlineRows;
}

std::string previewPane::previewReadOnlyHint() const {
  const viewKind kind = previewKind();
  if (kind == viewKind::kHex) return "Hex editor — type hex digits to edit · Ctrl+H for text";
  if (kind == viewKind::kImage) return "Read-only ASCII image preview — Ctrl+H for bytes";
  if (kind == viewKind::kDocument) return "Read-only document preview — Ctrl+H for bytes";
  if (kind == viewKind::kMarkdown) return "Read-only preview — Ctrl+D for source";
  if (isTableKind(kind)) return "Read-only preview — Ctrl+K for source";
  return "";
}

bool previewPane::previewGuard() {
  if (!previewActive()) return false;
  state_.Message = previewReadOnlyHint();
  return true;
}

bool previewPane::previewEditGuard() {
  if (previewKind() == viewKind::kHex) return false;
  return previewGuard();
}

void previewPane::toggleMarkdownRender() {
  BufferRef b = actions_.ActiveBuffer();
  if (!b) {
    state_.Message = "No file open";
    return;
  }
  if (previewKind(*b) == viewKind::kDocument) {
    exportDocumentMarkdown();
    return;
  }
  const bool on = !b->MarkdownView.value_or(config_.OpenMarkdownRendered);
  b->MarkdownView = on;
  state_.Message = on ? "Markdown: rendered" : "Markdown: source";
}

void previewPane::forgetTabPreview(const BufferRef& buffer) {
  documents.passwords.erase(buffer.get());
  if (conversions) conversions->forget(buffer.get());
  if (previewBuffer == buffer) clearPreviewCaches();
  // The table may still hold what it read from this tab while another shows.
  if (table_.tableVersion == buffer->Version()) table_.clearTable();
}

void previewPane::clearPreviewCaches() {
  previewBuffer.reset();
  previewVersion = 0;
  previewWidth = 0;
  previewTheme.clear();
  previewKindIs = viewKind::kNone;
  previewPassword.clear();
  previewLines.reset();
  previewOutline.clear();
  previewOutlineRows.reset();
  previewOutlineNeed = 0;
  documents.locked = false;
  documents.converting = false;
  documents.markdown.clear();
  table_.clearTable();
}

std::pair<std::vector<std::string>, int64_t> previewPane::statusModes() const {
  BufferRef b = actions_.ActiveBuffer();
  if (!b) return {{}, 0};
  std::vector<std::string> labels;
  const bool rendered = documentViewOn(*b) || (config_.ExperimentalImagePreview &&
                                               render::isImagePreviewName(b->Filename));
  if (rendered) {
    labels = {"Preview", "Hex"};
  } else {
    labels = {"Text"};
    if (isMarkdownName(b->Filename)) labels.push_back("Preview");
    if (isTableName(b->Filename)) labels.push_back("Spreadsheet");
    if (b->HexView.has_value()) labels.push_back("Hex");
  }
  if (labels.size() < 2) return {{}, 0};
  const viewKind kind = previewKind(*b);
  std::string current = "Text";
  if (isTableKind(kind)) current = "Spreadsheet";
  if (kind == viewKind::kHex) current = "Hex";
  if (isRenderedKind(kind) || kind == viewKind::kImage) current = "Preview";
  const auto at = std::find(labels.begin(), labels.end(), current);
  return {labels, at == labels.end() ? 0 : at - labels.begin()};
}

void previewPane::setStatusMode(const std::string& label) {
  BufferRef b = actions_.ActiveBuffer();
  if (!b) return;
  if (label == "Hex") {
    b->HexView = true;
    return;
  }
  b->HexView = false;
  if (label == "Text") {
    if (isMarkdownName(b->Filename)) b->MarkdownView = false;
    if (isTableName(b->Filename)) b->TableView = false;
  } else if (label == "Preview") {
    const bool rendered = documentViewOn(*b) || (config_.ExperimentalImagePreview &&
                                                 render::isImagePreviewName(b->Filename));
    if (!rendered) b->MarkdownView = true;
  } else if (label == "Spreadsheet") {
    b->TableView = true;
  }
}

}  // namespace vok
