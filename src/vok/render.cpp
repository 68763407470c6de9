// Frame writing. Until the real frame composition lands, the frame is the
// welcome block alone, drawn the way the full frame draws it.
#include <unistd.h>

#include <algorithm>
#include <string>

#include "platform/console.h"
#include "vok/app.h"
#include "vok/version.h"

namespace vok {

namespace {

std::string moveTo(int row, int col) {
  return "\033[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

std::string welcomeFrame(int columns, int rows) {
  const int top = 2;
  const int bodyRows = std::max(0, rows - top - 1);
  const int width = std::max(1, columns);
  std::string out = "\033]0;vok\007\033[?25l\033[2J\033[H";
  const int r0 = 3 + std::max(0, (bodyRows - 6) / 2);
  auto centred = [&](int row, const std::string& text, int runes, const char* style) {
    if (row >= bodyRows + 3) return;
    out += moveTo(row, 1 + std::max(0, (width - runes) / 2)) + style + text + "\033[0m";
  };
  centred(r0, "VOK is Vokapad", 14, "\033[1m");
  std::string version = "v" + Version();
  centred(r0 + 1, version, static_cast<int>(version.size()), "");
  const char* shortcuts[] = {"Ctrl+N  new file          Ctrl+O  quick open",
                             "Ctrl+E  file explorer     Ctrl+L  soft wrap",
                             "Ctrl+V  paste             Ctrl+Q  quit"};
  int widest = 0;
  for (const char* s : shortcuts) widest = std::max(widest, static_cast<int>(std::string(s).size()));
  for (int i = 0; i < 3; ++i) {
    int row = r0 + 3 + i;
    if (row >= bodyRows + 3) break;
    out += moveTo(row, 1 + std::max(0, (width - widest) / 2)) + shortcuts[i] + "\033[0m";
  }
  return out;
}

}  // namespace

void cliApp::render() {
  collectSessionError();
  if (BufferRef b = activeBuffer()) b->RecomputeDirty();
  auto [columns, rows] = screenSize();
  std::string frame = welcomeFrame(columns, rows);
  if (writeOut) {
    writeOut(frame);
  } else {
    platform::WriteAll(STDOUT_FILENO, frame);
  }
}


}  // namespace vok
