// Test helpers: a readable notation for frame text, and small fixtures.
//
// Show() rewrites the escape sequences of the "midnight" theme (whose colours
// are all distinct) into short names: foregrounds as <Ink>, <Muted>, <Cyan>,
// <Blue>, <Green>, <Amber>; backgrounds as [Canvas], [Panel], [Raised],
// [Cyan], [TabRow], [TabIdle]; reset "~", bold <b>, dim <dim>, underline <u>,
// and cursor moves as @row,col.
#pragma once

#include <re2/re2.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editor/editor.h"
#include "render/body.h"
#include "render/frame.h"
#include "tempdir.h"
#include "terminal/terminal.h"

namespace rendertest {

inline void UseMidnight() {
  terminal::ApplyTheme("midnight");
}

// The "midnight" theme as the shell hands it to the drawing.
inline const terminal::Theme& Midnight() {
  UseMidnight();
  return terminal::Current();
}

inline std::string Show(std::string text) {
  const auto& p = terminal::Current().Palette;
  const auto& b = terminal::Current().Background;
  const std::vector<std::pair<std::string, std::string>> names = {
      {p.Ink, "<Ink>"},         {p.Muted, "<Muted>"},   {p.Cyan, "<Cyan>"}, {p.Blue, "<Blue>"},
      {p.Green, "<Green>"},     {p.Amber, "<Amber>"},   {p.Rose, "<Rose>"}, {b.Canvas, "[Canvas]"},
      {b.Panel, "[Panel]"},     {b.Raised, "[Raised]"}, {b.Cyan, "[Cyan]"}, {b.TabRow, "[TabRow]"},
      {b.TabIdle, "[TabIdle]"}, {"\033[0m", "~"},       {"\033[1m", "<b>"}, {"\033[2m", "<dim>"},
      {"\033[4m", "<u>"},
  };
  for (const auto& [seq, name] : names) {
    size_t at = 0;
    while ((at = text.find(seq, at)) != std::string::npos) {
      text.replace(at, seq.size(), name);
      at += name.size();
    }
  }
  RE2::GlobalReplace(&text, R"(\x1b\[(\d+);(\d+)H)", R"(@\1,\2)");
  return text;
}

inline std::shared_ptr<editor::Buffer> MakeBuffer(std::string filename, std::string text) {
  return editor::NewBuffer(std::move(filename), editor::SharedText(std::move(text)));
}

// A frame as the viewport pass fills it for an editor view with soft wrap
// off and nothing scrolled, in the midnight theme, for a user whose home
// folder is /home/u.
inline render::Frame EditorFrame(std::shared_ptr<editor::Buffer> buffer, const config::Config& cfg,
                                 int64_t columns, int64_t rows) {
  render::Frame f;
  f.Theme = Midnight();
  f.Home = testing_support::Abs("/home/u");
  f.Buffer = std::move(buffer);
  f.Columns = columns;
  f.Rows = rows;
  f.Top = 2;
  f.BodyRows = std::max<int64_t>(1, rows - 3);
  f.TreeWidth = render::treePanelWidth(cfg, columns);
  f.Gutter = render::GutterWidth(f.Buffer.get(), cfg);
  f.TextWidth = std::max<int64_t>(1, columns - f.TreeWidth - f.Gutter - 1);
  if (f.Buffer) {
    for (int64_t i = 0; i < f.Buffer->LineCount(); ++i) f.VisibleRows.push_back(i);
  }
  return f;
}

// The text of one screen row: everything after the first move to (row, col)
// up to the next move.
inline std::string RowAt(const std::string& shown, int64_t row, int64_t col) {
  const std::string mark = "@" + std::to_string(row) + "," + std::to_string(col);
  const size_t at = shown.find(mark);
  if (at == std::string::npos) return "<no row>";
  const size_t from = at + mark.size();
  const size_t next = shown.find('@', from);
  return shown.substr(from, next == std::string::npos ? std::string::npos : next - from);
}

}  // namespace rendertest
