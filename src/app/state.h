// The UI state shared by the shell, rendering and the overlays.
//
// `State` is a plain record: everything the interactive editor shows between
// two input events, read by the renderer and written by the key handlers. It
// holds no behaviour, so drawing stays a function of the state and any piece
// can be tested by filling a record. The clickable areas (`...Hit` records)
// are rebuilt by every frame and replaced wholesale; nothing keeps references
// into an older list. Coordinates are the terminal's, 1-based, both ends
// inclusive.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "editor/buffer.h"

namespace app {

// One quick-open candidate: absolute path and path relative to the workspace.
struct FileEntry {
  std::string Path;
  std::string Rel;
};

// One scored quick-open (or save-as directory) result.
struct Result {
  std::string Path;
  std::string Rel;
  double Score = 0;
};

// One row of the outline panel.
struct OutlineEntry {
  std::string Text;
  int64_t Indent = 0;
  int64_t Line = 0;
};

// One row of a popup menu; a row without Run does nothing when chosen.
struct MenuItem {
  std::string Label;
  std::string Hint;
  std::function<void()> Run;
};

// A clickable column range on a known row.
struct Span {
  int64_t Start = 0;
  int64_t End = 0;
};

struct TabHit {
  int64_t Index = 0, Start = 0, End = 0, Close = 0;
};

// A MenuHit whose Row is below 1 hits nothing.
struct MenuHit {
  int64_t Index = 0, Row = 0, Start = 0, End = 0;
};

struct FoldHit {
  int64_t Row = 0, Start = 0, End = 0, LineIndex = 0;
};

struct OutlineHit {
  int64_t Row = 0, Start = 0, End = 0, Line = 0;
};

// The parts of the find widget a click can hit.
enum class FindAction : uint8_t { kFind, kReplaceField, kToggle, kPrevious, kNext, kReplace, kReplaceAll, kClose };

// "find", "replace-field", "toggle", "previous", "next", "replace",
// "replace-all" or "close", for diagnostics and tests.
std::string_view FindActionName(FindAction a);
std::ostream& operator<<(std::ostream& os, FindAction a);

struct FindHit {
  FindAction Action = FindAction::kFind;
  int64_t Row = 0, Start = 0, End = 0;
};

struct TreeSortHit {
  int64_t Row = 0, Start = 0, End = 0;
  std::string Mode;
};

struct TreeHit {
  int64_t Row = 0, Start = 0, End = 0;
  std::string Rel;
  std::string Path;
  bool IsDir = false;
};

// True when a click at (col, row) falls on the record.
template <class H>
bool Hits(const H& h, int64_t col, int64_t row) {
  return h.Row == row && h.Start <= col && col <= h.End;
}

// The input modes of State::Mode. Every mode but kNormal has a prompt, a
// menu or a screen of its own that takes the keys.
enum class InputMode : uint8_t {
  kNormal,
  kOpen,
  kFind,
  kGoto,
  kSaveAs,
  kNewFile,
  kRename,
  kDocumentPassword,
  kDocumentExport,
  kAbout,
  kSettings,
  kFileMenu,
  kEditMenu,
  kViewMenu,
  kHelpMenu,
  kPreferences,
  kExperimental,
  kShortcuts,
  kTerminalMap,
  kTreeMenu,
  kTheme,
};

// The modes under their short names: mode::kFind is InputMode::kFind.
namespace mode {
using enum InputMode;
}  // namespace mode

// The mode's name ("normal", "save-as", ...), for diagnostics and tests.
std::string_view ModeName(InputMode m);
std::ostream& operator<<(std::ostream& os, InputMode m);

// Which field of the find widget takes the typed text.
enum class FindFocus : uint8_t { kFind, kReplace };

// The double-press confirmation tokens of State::Confirm. A data-losing
// action stores its token and a warning; the same action repeated while the
// same token is stored goes ahead.
namespace confirm {
inline constexpr char kQuit[] = "quit";
// Names the tab by its buffer, not by its place in the strip, which another
// tab can take between the two presses. The token is dropped whenever the
// tab list changes, so the buffer it names is open while the token stands.
inline std::string Close(const editor::Buffer& tab) {
  return "close:" + std::to_string(reinterpret_cast<std::uintptr_t>(&tab));
}
inline std::string Overwrite(const std::string& file, const std::string& signature) {
  return "overwrite:" + file + ":" + signature;
}
inline std::string Reload(const std::string& file, const std::string& signature) {
  return "reload:" + file + ":" + signature;
}
inline std::string SaveAs(const std::string& target) { return "save-as:" + target; }
}  // namespace confirm

struct State {
  std::vector<std::shared_ptr<editor::Buffer>> Tabs;
  int64_t Active = 0;
  std::vector<FileEntry> Files;
  InputMode Mode = InputMode::kNormal;
  std::string Prompt;
  std::string PromptTitle;
  std::vector<Result> Results;
  int64_t ResultIndex = 0;
  // Find keeps no list of its matches (a short query can match millions of
  // times): the current match (Length 0: none) and the number of matches,
  // -1 while a big text is still being counted; ResultIndex numbers the
  // current match, -1 while unknown.
  editor::Match FindCurrent;
  int64_t FindTotal = 0;
  editor::Position FindOrigin;
  std::string FindReplace;
  bool FindExpanded = false;
  FindFocus FindField = FindFocus::kFind;
  std::vector<FindHit> FindHits;
  std::string Message;
  bool TabsFocused = false;
  std::string Popup;
  std::string Confirm;
  std::vector<TabHit> TabHits;
  int64_t ThemeIndex = 0;
  std::string ThemeOriginal;
  std::vector<MenuHit> ThemeHits;
  int64_t FileMenuIndex = 0;
  std::vector<MenuHit> FileMenuHits;
  std::shared_ptr<Span> BrandHit, FileHit, EditLabelHit, ViewLabelHit, HelpLabelHit, PowerExitHit;
  std::shared_ptr<Span> TreeLabelHit;
  std::vector<FoldHit> FoldHits;
  std::vector<OutlineHit> OutlineHits;
  MenuHit OutlineToggleHit;
  std::vector<TreeHit> TreeHits;
  std::vector<TreeSortHit> TreeSortHits;
  MenuHit TreeIconHit;
  std::vector<MenuHit> StatusModeHits;
  std::unordered_map<std::string, bool> TreeExpanded;
  int64_t TreeScroll = 0;
  bool TreeFocused = false;
  int64_t TreeSelection = 0;
  bool TreeSortFocused = false;
  int64_t TreeSortIndex = 0;
  bool TreeSortReturn = false;
  int64_t TreeMenuRow = 0;
  bool MouseSelecting = false;
};

}  // namespace app
