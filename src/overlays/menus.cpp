// The keys of the popup menus and of the theme menu.
#include <utility>

#include "overlays/overlays.h"
#include "terminal/theme.h"

namespace overlays {

using namespace terminal::keys;

namespace {

// The next row with an action from `from` in steps of `step` (+1 or -1),
// wrapping; `from` itself when no row has one.
int64_t nextAction(const std::vector<app::MenuItem>& items, int64_t from, int64_t step) {
  const auto n = static_cast<int64_t>(items.size());
  int64_t i = from;
  // The nth try comes back to `from` itself. With 3 rows, stepping -1 from row 0 looks at rows 2,
  // 1 and 0. An empty list skips the loop and so the modulo by zero.
  for (int64_t tries = 0; tries < n; ++tries) {
    i = ((i + step) % n + n) % n;
    if (items[static_cast<size_t>(i)].Run) return i;
  }
  return from;
}

}  // namespace

void Overlays::ShowFileMenu() {
  state_.Mode = app::mode::kFileMenu;
  state_.FileMenuIndex = 0;
}

void Overlays::HandleFileMenu(const std::vector<app::MenuItem>& items, const terminal::Key& key) {
  const auto n = static_cast<int64_t>(items.size());
  if (key.Chord == kUp || key.Chord == kDown) {
    if (n == 0) return;
    // The list is passed in with each key and may have shrunk since the last one: index 5 in 3
    // rows becomes 2.
    const int64_t from = ((state_.FileMenuIndex % n) + n) % n;
    state_.FileMenuIndex = nextAction(items, from, key.Chord == kUp ? -1 : 1);
  } else if (key.Chord == kEnter) {
    // Set before the action runs, so an action that opens another prompt or menu keeps the mode it
    // sets.
    state_.Mode = app::mode::kNormal;
    if (state_.FileMenuIndex < 0 || state_.FileMenuIndex >= n) return;
    // A copy: the action may rebuild the very list it came from.
    const std::function<void()> run = items[static_cast<size_t>(state_.FileMenuIndex)].Run;
    if (run) run();
  } else if (key.Chord == kEscape) {
    state_.Mode = app::mode::kNormal;
  }
}

void Overlays::ShowThemeMenu() {
  state_.Mode = app::mode::kTheme;
  // Kept for CancelThemeMenu(), since previews change the theme on screen.
  state_.ThemeOriginal = config_.Theme;
  state_.ThemeIndex = 0;
  const auto& themes = terminal::Themes();
  for (size_t i = 0; i < themes.size(); ++i) {
    // A configured name that is not in the list leaves the selection on the first theme.
    if (themes[i].Name == config_.Theme) state_.ThemeIndex = static_cast<int64_t>(i);
  }
  state_.Confirm.clear();
}

void Overlays::HandleThemeMenu(const terminal::Key& key) {
  const terminal::KeyChord k = key.Chord;
  if (k == kUp || k == kLeft) {
    PreviewTheme(state_.ThemeIndex - 1);
  } else if (k == kDown || k == kRight) {
    PreviewTheme(state_.ThemeIndex + 1);
  } else if (k == kEnter) {
    CommitTheme(state_.ThemeIndex);
  } else if (k == kEscape) {
    CancelThemeMenu();
  }
}

// Wraps at both ends, so -1 selects the last theme. It leaves config_.Theme alone; CommitTheme()
// sets that.
void Overlays::PreviewTheme(int64_t index) {
  const auto& themes = terminal::Themes();
  const auto n = static_cast<int64_t>(themes.size());
  if (n == 0) return;
  state_.ThemeIndex = ((index % n) + n) % n;
  if (actions_.ApplyTheme) actions_.ApplyTheme(themes[static_cast<size_t>(state_.ThemeIndex)].Name);
}

void Overlays::CommitTheme(int64_t index) {
  const auto& themes = terminal::Themes();
  // Unlike a preview, a commit does not wrap: an index out of range is ignored and the menu stays
  // open.
  if (index < 0 || index >= static_cast<int64_t>(themes.size())) return;
  const terminal::Theme& theme = themes[static_cast<size_t>(index)];
  state_.ThemeIndex = index;
  // Stores the name ApplyTheme returns, which may differ from the one asked for.
  config_.Theme = actions_.ApplyTheme ? actions_.ApplyTheme(theme.Name) : theme.Name;
  const base::Status saved = actions_.SaveConfig ? actions_.SaveConfig(config_) : base::Ok();
  if (!saved.ok()) {
    state_.Message = "Could not save theme: " + saved.error().message();
    // Returns before the mode changes, so after a failed save the menu is still open and Enter can
    // be pressed again.
    return;
  }
  state_.Mode = app::mode::kNormal;
  state_.Message = "Theme: " + theme.Label;
}

void Overlays::CancelThemeMenu() {
  if (actions_.ApplyTheme) actions_.ApplyTheme(state_.ThemeOriginal);
  state_.Mode = app::mode::kNormal;
  state_.Message.clear();
}

}  // namespace overlays
