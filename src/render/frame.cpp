/*
 * Assembles a whole screen as one string of terminal sequences, along with the click areas that
 * belong to it. RenderFrame paints in layers: bars, explorer, then preview, body or welcome
 * screen, then status and overlays, and a popup last, so later parts cover earlier ones. Rows and
 * columns sent to the terminal count from 1. The rest is shared support: cursor placement, panel
 * width, looking up a row's position, and sorting file names by extension.
 */
#include "render/frame.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "base/utf8.h"
#include "render/about.h"
#include "render/body.h"
#include "render/explorer.h"
#include "render/preview.h"
#include "render/status.h"
#include "render/style.h"
#include "render/toolbar.h"
#include "terminal/terminal.h"
#include "textwidth/textwidth.h"

namespace render {

using style::appendMove;
using style::appendSpaces;
using style::kBold;
using style::kReset;
using style::runes;

void style::appendMove(std::string& out, int64_t row, int64_t col) {
  // Two 64-bit numbers of up to 20 characters, four fixed characters and the terminator need 45
  // bytes, so the result is never cut and n is its true length.
  char buf[48];
  const int n = std::snprintf(buf, sizeof buf, "\033[%lld;%lldH", static_cast<long long>(row),
                              static_cast<long long>(col));
  out.append(buf, static_cast<size_t>(n));
}

namespace {

std::string windowTitle(const Frame& frame) {
  if (!frame.Buffer) return terminal::SetTitle("vok");
  // A control character in a file name could end the title sequence early and spill the rest onto
  // the screen.
  std::string title = terminal::SanitizeControls(frame.Buffer->Name());
  if (frame.Buffer->Dirty) title += " ◉";
  title += " — vok";
  return terminal::SetTitle(title);
}

void renderWelcome(std::string& out, const Frame& frame) {
  const auto& pal = frame.Theme.Palette;
  const auto& bg = frame.Theme.Background;
  const int64_t top = topRow(frame);
  const int64_t area = std::max<int64_t>(1, frame.Columns - frame.TreeWidth);
  // The whole area is painted first and the text is then placed on top of it.
  for (int64_t j = 0; j < frame.BodyRows; ++j) {
    appendMove(out, top + j + 1, frame.TreeWidth + 1);
    out += bg.Canvas;
    appendSpaces(out, area);
    out += kReset;
  }

  // The block is six rows high: brand, version, a blank and three shortcut rows. With 30 body rows
  // it starts at 3 + 12 = 15; with fewer than six it starts at row 3 and `line` drops what falls
  // below.
  const int64_t r0 = 3 + std::max<int64_t>(0, (frame.BodyRows - 6) / 2);
  auto line = [&](int64_t row, int64_t col, std::string_view colour, std::string_view text) {
    if (row >= frame.BodyRows + 3) return;
    appendMove(out, row, col);
    out += bg.Canvas;
    out += colour;
    // Beside a wide explorer the block can be wider than the area.
    out += terminal::Clip(text, style::fit(frame.TreeWidth + area - col + 1));
    out += kReset;
  };
  auto centred = [&](std::string_view text) {
    // The 14 characters of the brand in an 80-column area start 33 cells in, at column 34 without
    // an explorer. Text wider than the area starts at its left edge.
    return frame.TreeWidth + 1 + std::max<int64_t>(0, (area - runes(text)) / 2);
  };

  const std::string brand = "VOK is Vokapad";
  line(r0, centred(brand), std::string(kBold) + pal.Cyan, brand);
  const std::string version = "v" + terminal::SanitizeControls(frame.Version);
  line(r0 + 1, centred(version), pal.Muted, version);

  static constexpr std::array<std::array<const char*, 4>, 3> kShortcuts = {{
      {"Ctrl+N", "new file", "Ctrl+O", "quick open"},
      {"Ctrl+E", "file explorer", "Ctrl+L", "soft wrap"},
      {"Ctrl+V", "paste", "Ctrl+Q", "quit"},
  }};
  std::array<std::string, 3> rows;
  int64_t widest = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    char buf[96];
    const auto& s = kShortcuts[i];
    // The padding counts bytes, which equal cells here because the table is ASCII. The longest row
    // is 44 bytes, well within the buffer.
    const int n = std::snprintf(buf, sizeof buf, "%-8s%-18s%-8s%s", s[0], s[1], s[2], s[3]);
    rows[i].assign(buf, static_cast<size_t>(n));
    widest = std::max(widest, runes(rows[i]));
  }
  // All rows share the column of the widest one; centring each by itself would break the alignment
  // of the key names.
  const int64_t col = frame.TreeWidth + 1 + std::max<int64_t>(0, (area - widest) / 2);
  for (size_t i = 0; i < rows.size(); ++i)
    line(r0 + 3 + static_cast<int64_t>(i), col, pal.Muted, rows[i]);
}

}  // namespace

// Binary search, so `rows` must be in ascending order. In {0, 1, 5}, row 5 is at position 2 and
// row 3 gives -1.
int64_t positionOf(const std::vector<int64_t>& rows, int64_t row) {
  const auto it = std::lower_bound(rows.begin(), rows.end(), row);
  if (it == rows.end() || *it != row) return -1;
  return it - rows.begin();
}

// Returns an empty string, and so shows no cursor, when the explorer has the focus, the cursor's
// row is not a line of the buffer, or the cursor is scrolled out of view.
std::string editorCursor(const app::State& state, const config::Config& cfg, const Frame& frame) {
  const editor::Buffer* buf = frame.Buffer.get();
  if (buf == nullptr || state.TreeFocused || state.TreeSortFocused) return {};
  if (buf->Row < 0 || buf->Row >= buf->LineCount()) return {};
  const int64_t top = topRow(frame);
  int64_t row = 0;
  int64_t from = buf->ScrollCol;
  if (frame.VisualRows) {
    row = top + 1 + (frame.CursorVisual - buf->ScrollVisual);
    const int64_t k = frame.CursorVisual - frame.VisualRowsFirst;
    // A cursor row outside the rows handed over is off screen anyway.
    if (k < 0 || k >= static_cast<int64_t>(frame.VisualRows->size())) return {};
    from = (*frame.VisualRows)[static_cast<size_t>(k)].Start;
  } else {
    // Counted in positions within VisibleRows, not in line numbers, so lines missing from that
    // list take no screen row: positions 12 and 10 put the cursor two rows below the first body
    // row.
    row = top + 1 + positionOf(frame.VisibleRows, buf->Row) -
          positionOf(frame.VisibleRows, buf->ScrollRow);
  }
  if (row < top + 1 || row >= frame.Rows) return {};
  const std::string_view line = buf->Lines[static_cast<size_t>(buf->Row)];
  // VisualColumn measures cells from the start of the shown window, which is the wrapped row's
  // Start or the horizontal scroll. The added 1 turns the sum into a screen column.
  int64_t col =
      frame.TreeWidth + frame.Gutter + 1 + editor::VisualColumn(line, from, buf->Col, cfg.TabSize);
  col = std::min(col, frame.Columns);
  std::string out;
  appendMove(out, row, col);
  out += style::kShowCursor;
  return out;
}

FrameResult RenderFrame(const app::State& state, const config::Config& cfg, const Frame& frame) {
  FrameResult res;
  // The about screen replaces everything, so it returns with no click areas set.
  if (state.Mode == app::mode::kAbout) {
    res.Text = renderAbout(frame.Columns, frame.Rows, frame.RainCells, frame.CardLines, frame.Theme);
    return res;
  }
  const auto& pal = frame.Theme.Palette;
  const auto& bg = frame.Theme.Background;
  const int64_t top = topRow(frame);

  // Needed even when its row is not drawn, because the overlays below take the toolbar result as
  // well.
  const ToolbarResult toolbar = RenderToolbar(state, cfg, frame.Theme, frame.Columns);
  TabsResult tabs = RenderTabs(state, cfg, frame.Theme, frame.Columns, frame.TreeWidth, frame.TreeRoot);
  res.TabHits = std::move(tabs.Hits);
  res.TreeLabelHit = tabs.TreeLabel;

  std::string& out = res.Text;
  // A guess of four bytes per cell plus 4096 for sequences, about 44 KB for 200 by 50, which saves
  // repeated growth. The string can still grow past it.
  out.reserve(
      static_cast<size_t>(std::max<int64_t>(frame.Columns, 1) * std::max<int64_t>(frame.Rows, 1)) *
          4 +
      4096);
  out += windowTitle(frame);
  out += style::kHideCursor;
  out += style::kClearHome;
  out += bg.Panel;

  // With two rows on top the toolbar is row 1 and the tabs row 2. With one, the tabs move to row
  // 1, the toolbar's hits stay unset, and an exit sign takes the last column.
  if (top == 2) {
    out += toolbar.Text;
    res.BrandHit = toolbar.Brand;
    res.FileHit = toolbar.File;
    res.EditLabelHit = toolbar.Edit;
    res.ViewLabelHit = toolbar.View;
    res.HelpLabelHit = toolbar.Help;
  }
  appendMove(out, top, 1);
  out += tabs.Text;
  if (top == 1) {
    appendMove(out, 1, frame.Columns);
    out += bg.TabRow;
    out += pal.Muted;
    out += "𝝣";
    out += kReset;
    res.PowerExitHit = {frame.Columns, frame.Columns};
  }

  if (frame.TreeWidth > 0) renderExplorer(state, cfg, frame, out, res);

  // A preview takes the place of the text body for the same buffer; the welcome screen appears
  // when there is no buffer.
  if (frame.Buffer && frame.PreviewLines) {
    renderPreview(frame.TreeWidth, out, res, frame);
  } else if (frame.Buffer) {
    renderBody(state, cfg, *frame.Buffer, frame.TreeWidth, out, res.FoldHits, frame);
  } else {
    renderWelcome(out, frame);
  }

  renderStatusAndOverlays(state, cfg, frame.TreeWidth, out, res, frame, toolbar);
  if (!state.Popup.empty()) out += renderPopup(state.Popup, frame);
  return res;
}

int64_t treePanelWidth(const config::Config& cfg, int64_t columns) {
  if (!cfg.FileTree || columns < 60) return 0;
  int64_t w = cfg.TreeWidth < 1 ? 24 : cfg.TreeWidth;
  // A width of 50 on an 80-column screen becomes 40, and a width of 5 is raised to 12. From 60
  // columns up, half the screen is at least 30, so the minimum cannot break the limit of one half.
  w = std::min(w, columns / 2);
  return std::max<int64_t>(w, 12);
}

namespace {

template <size_t N>
bool extensionIn(std::string_view name, const std::array<std::string_view, N>& list) {
  // The name's extension is lowered before the comparison, so list entries must be lower case and
  // include the dot.
  const std::string ext = FileExtension(name);
  return !ext.empty() && std::find(list.begin(), list.end(), ext) != list.end();
}

}  // namespace

// Takes the part from the last dot on: "a.tar.gz" gives ".gz" and ".bashrc" gives the whole name.
// A separator after the dot means the dot belongs to a directory, as in "dir.d/file", and there is
// no extension.
std::string_view ExtensionAsWritten(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  if (name.find_first_of("/\\", dot) != std::string_view::npos) return {};
  return name.substr(dot);
}

std::string FileExtension(std::string_view name) {
  return base::LowerAscii(ExtensionAsWritten(name));
}

bool isBinaryName(std::string_view name) {
  // The size must match the number of entries. Too small a number does not compile, while too
  // large a one would leave empty entries at the end.
  static constexpr std::array<std::string_view, 52> kBinary = {
      ".png",  ".jpg", ".jpeg", ".gif",  ".webp", ".bmp",    ".ico",  ".icns",  ".heic",
      ".psd",  ".pdf", ".docx", ".pptx", ".ppt",  ".zip",    ".gz",   ".tgz",   ".bz2",
      ".xz",   ".7z",  ".rar",  ".tar",  ".jar",  ".exe",    ".dll",  ".so",    ".dylib",
      ".a",    ".o",   ".bin",  ".dat",  ".db",   ".sqlite", ".wasm", ".class", ".dmg",
      ".iso",  ".pkg", ".mp3",  ".mp4",  ".m4a",  ".mov",    ".avi",  ".mkv",   ".wav",
      ".flac", ".ogg", ".ttf",  ".otf",  ".woff", ".woff2",  ".eot"};
  return extensionIn(name, kBinary);
}

bool isDocumentPreviewName(std::string_view name) {
  // These are also in the binary list, so the explorer has to ask for both to keep a previewable
  // document from being dimmed.
  static constexpr std::array<std::string_view, 3> kDocuments = {".pdf", ".docx", ".pptx"};
  return extensionIn(name, kDocuments);
}

bool isImagePreviewName(std::string_view name) {
  static constexpr std::array<std::string_view, 4> kImages = {".png", ".jpg", ".jpeg", ".gif"};
  return extensionIn(name, kImages);
}

// Width of the ending worth keeping when a name is shortened: the extension and the last two code
// points before it. "report.txt" keeps "rt.txt", 6 cells. A name with no extension, or made up of
// nothing else, keeps 5.
int nameTailWidth(std::string_view name) {
  const std::string_view ext = ExtensionAsWritten(name);
  if (ext.empty() || ext.size() == name.size()) return 5;
  const std::string_view stem = name.substr(0, name.size() - ext.size());
  // Start of the last two code points of the stem, decoded forwards so an
  // invalid byte counts as one code point as everywhere else.
  size_t prev = 0, cut = 0;
  // `cut` trails as the start of the latest code point and `prev` as the one before. In "report"
  // they end at 5 and 4; a stem of one code point leaves both at 0, which keeps all of it.
  for (size_t i = 0; i < stem.size();) {
    prev = cut;
    cut = i;
    i += static_cast<size_t>(std::max(1, base::Decode(stem.substr(i)).size));
  }
  if (stem.empty()) prev = cut = 0;
  cut = prev;
  return textwidth::StringWidth(stem.substr(cut)) + textwidth::StringWidth(ext);
}

}  // namespace render
