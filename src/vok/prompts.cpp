// Prompt entry points of the shell: the overlays controller wired to this
// application, the quick-open index it searches, and the theme menu keys.
#include <memory>

#include "overlays/overlays.h"
#include "terminal/theme.h"
#include "vok/app.h"

namespace vok {

overlays::Overlays& cliApp::overlaysNow() {
  if (overlaysCtl && overlaysCtl->Workspace() == workspace) return *overlaysCtl;
  overlays::Actions actions;
  actions.ActiveBuffer = [this] { return activeBuffer().get(); };
  actions.OpenFile = [this](const std::string& path) { return tabs.openFile(path); };
  actions.SaveBuffer = [this] { return tabs.saveBuffer(); };
  actions.ApplyTheme = [](const std::string& name) { return terminal::ApplyTheme(name); };
  actions.SaveConfig = [this](config::Config& cfg) { return config::SaveConfig(env, cfg); };
  actions.Home = [this] { return home(); };
  actions.VisibleRowsFor = [this](editor::Buffer& b) {
    b.PruneFolds(config->TabSize);
    return b.Visible(config->TabSize);
  };
  actions.VisualRowsFor = [this](editor::Buffer& b, int64_t width) -> const editor::WrapLayout& {
    b.PruneFolds(config->TabSize);
    return b.Layout(width, config->TabSize);
  };
  if (!promptWake) {
    if (auto pipe = platform::WakePipe::Create(); pipe.ok()) promptWake = std::move(pipe.value());
  }
  if (promptWake) actions.Wake = [pipe = promptWake] { pipe->Wake(); };
  auto size = [this] {
    auto [columns, rows] = screenSize();
    return overlays::Screen{rows, columns};
  };
  overlaysCtl = std::make_shared<overlays::Overlays>(*state, *config, workspace, fs, size,
                                                     std::move(actions));
  return *overlaysCtl;
}

void cliApp::fileMenuKey(const std::vector<app::MenuItem>& items, const terminal::Key& key) {
  overlaysNow().HandleFileMenu(items, key);
}

void cliApp::showThemeMenu() {
  overlaysNow().ShowThemeMenu();
}

void cliApp::showPrompt(app::InputMode mode, const std::string& title) {
  overlaysNow().ShowPrompt(mode, title);
}

// Other programs change the workspace without telling anyone, so every
// opening of quick open (or save as) walks it again, on the prompts' worker:
// the prompt opens at once on the list walked before, and the walk corrects
// it as it goes.
void cliApp::buildFileIndex() {
  overlays::Overlays& o = overlaysNow();
  if (o.Indexing()) return;
  o.StartFileIndex();
  fileIndexReady = o.FileIndexComplete();
}

void cliApp::dropFileIndex() {
  fileIndexReady = false;
  explorer.treeStale = true;
  // A walk under way may already have passed the change: it starts again,
  // still on the list it has.
  const app::InputMode m = state->Mode;
  if (overlaysCtl && overlaysCtl->Indexing() && (m == app::mode::kOpen || m == app::mode::kSaveAs)) {
    overlaysCtl->StartFileIndex();
  }
}

bool cliApp::takePromptWork() {
  if (promptWake) promptWake->Drain();
  if (!overlaysCtl) return false;
  bool changed = overlaysCtl->TakeFindResults();
  changed = overlaysCtl->TakeFileIndex() || changed;
  if (overlaysCtl->FileIndexComplete()) fileIndexReady = true;
  return changed;
}

void cliApp::showQuickOpen() {
  buildFileIndex();
  showPrompt(app::mode::kOpen, overlays::kQuickOpenTitle);
}

void cliApp::showSaveAs() {
  buildFileIndex();
  overlaysNow().ShowSaveAs();
}

void cliApp::updatePromptResults() { overlaysNow().UpdateResults(); }

void cliApp::showFind(bool replace) {
  if (!activeBuffer()) return;
  overlaysNow().ShowFind(replace);
}

void cliApp::handlePromptKey(const terminal::Key& key) { overlaysNow().HandlePrompt(key); }

void cliApp::handleThemeMenu(const terminal::Key& key) { overlaysNow().HandleThemeMenu(key); }

}  // namespace vok
