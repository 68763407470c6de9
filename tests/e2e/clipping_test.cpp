// Nothing drawn ever reaches past the last column: a terminal would wrap it
// onto the next row, so text would appear inside the explorer or the row
// below. The real program is walked through screen sizes down to 20 × 8,
// with the explorer hidden, at its usual width and dragged to half the
// screen, over a rendered preview, a file, every menu and the welcome screen;
// every byte it writes is replayed against the screen width.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf8.h"
#include "e2e/harness.h"
#include "keys.h"
#include "textwidth/textwidth.h"

namespace {

using e2e::Options;
using e2e::Session;
using e2e::TempDir;

using namespace testkeys;
using namespace std::chrono_literals;

// Replays output bytes and reports the first character drawn past `columns`.
class overflowCheck {
 public:
  explicit overflowCheck(int columns) : columns_(columns) {}

  // Empty when every character stayed within the screen.
  std::string scan(std::string_view out) {
    size_t i = 0;
    while (i < out.size()) {
      const char c = out[i];
      if (c == '\x1b') {
        i = escape(out, i);
        continue;
      }
      if (c == '\r') {
        col_ = 1;
        ++i;
        continue;
      }
      if (c == '\n' || c == '\a' || c == '\b') {
        ++i;
        continue;
      }
      const base::Decoded d = base::Decode(out.substr(i));
      const int w = textwidth::RuneWidth(d.rune);
      if (w > 0 && col_ + w - 1 > columns_) {
        return "row " + std::to_string(row_) + " column " + std::to_string(col_) + ": \"" +
               std::string(out.substr(i, static_cast<size_t>(d.size))) + "\" past column " +
               std::to_string(columns_);
      }
      col_ += w;
      i += static_cast<size_t>(std::max(1, d.size));
    }
    return {};
  }

 private:
  size_t escape(std::string_view out, size_t i) {
    if (i + 1 >= out.size()) return out.size();
    if (out[i + 1] == ']') {  // OSC: to BEL or ST
      size_t end = out.find_first_of("\a\x1b", i + 2);
      if (end == std::string_view::npos) return out.size();
      return out[end] == '\a' ? end + 1 : end + 2;
    }
    if (out[i + 1] != '[') return i + 2;
    size_t j = i + 2;
    while (j < out.size() && (out[j] < 0x40 || out[j] > 0x7e)) ++j;
    if (j >= out.size()) return out.size();
    if (out[j] == 'H') {
      const std::string args(out.substr(i + 2, j - i - 2));
      const size_t semi = args.find(';');
      row_ = args.empty() ? 1 : std::atoi(args.substr(0, semi).c_str());
      col_ = semi == std::string::npos ? 1 : std::atoi(args.substr(semi + 1).c_str());
      if (row_ < 1) row_ = 1;
      if (col_ < 1) col_ = 1;
    }
    return j + 1;
  }

  int columns_;
  int row_ = 1;
  int col_ = 1;
};

struct size {
  int columns, rows;
};
// Each differs from the one before and from 80 × 24, where every walk starts.
const size kSizes[] = {{120, 30}, {81, 24}, {72, 20}, {60, 16}, {45, 12}, {30, 10}, {20, 8}};

class Clipping : public ::testing::Test {
 protected:
  // Starts vok on a markdown file that renders wide (a long table, long
  // words, headings for the outline) with the explorer as asked.
  void start(bool explorer, int treeWidth) {
    const std::string settings = std::string("{\"openMarkdownRendered\": true, \"outlinePanel\": true, ") +
                                 "\"fileTree\": " + (explorer ? "true" : "false") +
                                 ", \"treeWidth\": " + std::to_string(treeWidth) + "}";
    config.Write("vok/settings.json", settings);
    std::string doc = "# A heading that is long enough to need cutting in the outline panel\n\n";
    // Twelve columns cannot shrink into a narrow panel, nor twenty quote levels.
    std::string row = "|", rule = "|";
    for (int i = 0; i < 12; ++i) {
      row += " cell" + std::to_string(i) + " |";
      rule += "---|";
    }
    doc += row + "\n" + rule + "\n" + row + "\n\n";
    doc += std::string(150, 'w') + "\n\n## Second\n\n";
    for (int i = 0; i < 20; ++i) doc += "> ";
    doc += "quoted deep " + std::string(80, 'q') + "\n";
    work.Write("doc.md", doc);
    work.Write("wide.txt", std::string(300, 'x') + "\n");
    Options o;
    o.cwd = work.path();
    o.args = {"doc.md"};
    o.env["XDG_CONFIG_HOME"] = config.path();
    session = std::make_unique<Session>(o);
    ASSERT_TRUE(session->WaitReady()) << session->Dump();
  }

  // Walks every size in the current state, then returns to 80 × 24.
  void walk(const std::string& what) {
    for (const size& z : kSizes) {
      session->MarkRaw();
      session->Resize(z.columns, z.rows);
      // The redraw comes in one write; wait for it to start, then for its end.
      ASSERT_TRUE(session->WaitFor([&] { return !session->RawSinceMark().empty(); }))
          << what << ": no redraw at " << z.columns << "×" << z.rows;
      session->Settle(80ms);
      const std::string overflow = overflowCheck(z.columns).scan(session->RawSinceMark());
      EXPECT_TRUE(overflow.empty()) << what << " at " << z.columns << "×" << z.rows << ": "
                                    << overflow << "\n"
                                    << session->Dump();
    }
    session->Resize(80, 24);
    session->Settle(80ms);
  }

  void send(const std::string& keys) {
    session->Send(keys);
    session->Settle(80ms);
  }

  void walkEverything(bool explorer) {
    walk("the rendered preview");
    send(kCtrlD);
    walk("the file");
    const std::string settings = std::string(kCtrlAltUp) + kCtrlAltUp;
    const std::pair<std::string, std::string> menus[] = {
        {"the settings menu", settings},
        {"the file menu", settings + kRight},
        {"the edit menu", settings + kRight + kRight},
        {"the view menu", settings + kRight + kRight + kRight},
        {"the help menu", settings + kRight + kRight + kRight + kRight},
        {"the theme menu", settings + kDown + kDown + kEnter},
        {"the preferences menu", settings + kDown + kDown + kDown + kEnter},
        {"the experimental menu", settings + kDown + kDown + kDown + kDown + kEnter},
        {"the shortcut list", settings + kLeft + kEnter},
        {"the terminal mappings", settings + kLeft + kDown + kEnter},
    };
    for (const auto& [what, keys] : menus) {
      send(keys);
      walk(what);
      send(std::string(kEscape) + kEscape);
      session->Settle(80ms);
    }
    if (explorer) {
      send("\033[<2;3;5M\033[<2;3;5m");  // right click in the explorer
      walk("the explorer menu");
      send(kEscape);
    }
    send(kCtrlW);
    walk("the welcome screen");
  }

  TempDir work;
  TempDir config;
  std::unique_ptr<Session> session;
};

TEST_F(Clipping, NothingRunsPastTheLastColumnWithoutTheExplorer) {
  start(false, 24);
  walkEverything(false);
}

TEST_F(Clipping, NothingRunsPastTheLastColumnBesideTheExplorer) {
  start(true, 24);
  walkEverything(true);
}

TEST_F(Clipping, NothingRunsPastTheLastColumnWithTheExplorerAtHalfTheScreen) {
  start(true, 1000);  // as far as a drag goes: half the screen
  walkEverything(true);
}

}  // namespace
