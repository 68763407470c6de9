// Prompt entry points of the shell. Until the overlays controller is wired
// in, a prompt edits its text with typed characters, Backspace and Escape;
// quick open and find do not open yet.
#include "base/utf8.h"
#include "vok/app.h"

namespace vok {

void cliApp::showPrompt(const std::string& mode, const std::string& title) {
  app::State& s = *state;
  s.Mode = mode;
  s.PromptTitle = title;
  s.Prompt.clear();
  s.Results.clear();
  s.ResultIndex = 0;
}

void cliApp::showQuickOpen() {}

void cliApp::showSaveAs() {}

void cliApp::updatePromptResults() {}

void cliApp::showFind(bool /*replace*/) {}

void cliApp::handlePromptKey(const terminal::Key& key) {
  app::State& s = *state;
  if (key.Name == "escape") {
    s.Mode = app::mode::kNormal;
    s.Prompt.clear();
  } else if (key.Name == "backspace") {
    if (!s.Prompt.empty()) {
      size_t n = base::CountRunes(s.Prompt);
      s.Prompt.resize(base::ByteOffsetOfRune(s.Prompt, n - 1));
    }
  } else if (key.Name == "text") {
    s.Prompt += key.Value;
  }
}

}  // namespace vok
