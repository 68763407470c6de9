/*
 * Gives the input modes and the find widget's actions fixed lowercase names, and lets both enums
 * be written straight to a stream. Each stream operator goes through the matching name function,
 * so streamed text and a direct call agree. The names are string literals, so the returned views
 * stay valid for the whole run.
 */
#include "app/state.h"

#include <ostream>

namespace app {

// The switch has no default, so a compiler that warns about unhandled enumerators can point at a
// mode added without a name.
std::string_view ModeName(InputMode m) {
  switch (m) {
    case InputMode::kNormal: return "normal";
    case InputMode::kOpen: return "open";
    case InputMode::kFind: return "find";
    case InputMode::kGoto: return "goto";
    case InputMode::kSaveAs: return "save-as";
    case InputMode::kNewFile: return "new-file";
    case InputMode::kRename: return "rename";
    case InputMode::kDocumentPassword: return "document-password";
    case InputMode::kDocumentExport: return "document-export";
    case InputMode::kAbout: return "about";
    case InputMode::kSettings: return "settings";
    case InputMode::kFileMenu: return "file-menu";
    case InputMode::kEditMenu: return "edit-menu";
    case InputMode::kViewMenu: return "view-menu";
    case InputMode::kHelpMenu: return "help-menu";
    case InputMode::kPreferences: return "preferences";
    case InputMode::kExperimental: return "experimental";
    case InputMode::kShortcuts: return "shortcuts";
    case InputMode::kTerminalMap: return "terminal-map";
    case InputMode::kTreeMenu: return "tree-menu";
    case InputMode::kTheme: return "theme";
  }
  // Reached for a value outside the cases, such as an integer cast to the enum; without it control
  // would run off the end of the function.
  return "?";
}

std::ostream& operator<<(std::ostream& os, InputMode m) { return os << ModeName(m); }

std::string_view FindActionName(FindAction a) {
  switch (a) {
    case FindAction::kFind: return "find";
    case FindAction::kReplaceField: return "replace-field";
    case FindAction::kToggle: return "toggle";
    case FindAction::kPrevious: return "previous";
    case FindAction::kNext: return "next";
    case FindAction::kReplace: return "replace";
    case FindAction::kReplaceAll: return "replace-all";
    case FindAction::kClose: return "close";
  }
  return "?";
}

std::ostream& operator<<(std::ostream& os, FindAction a) { return os << FindActionName(a); }

}  // namespace app
