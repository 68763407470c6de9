// Layers whose features are built later. Each is reached by its own name
// from the dispatcher and does nothing yet, so no key or menu pretends to
// work before its feature exists.
#include "vok/app.h"

namespace vok {

std::string cliApp::previewKind(const editor::Buffer&) const { return std::string(); }
bool cliApp::documentPreviewOn(const editor::Buffer&) const { return false; }
bool cliApp::isImageName(const std::string&) const { return false; }
bool cliApp::previewKey(const terminal::Key&) { return false; }
void cliApp::previewGuard(const editor::Buffer&) {}
bool cliApp::previewEditGuard(const editor::Buffer&) { return true; }
void cliApp::toggleMarkdownRender() {}
void cliApp::toggleTableView(editor::Buffer&) {}
void cliApp::toggleHexView(editor::Buffer&) {}
void cliApp::commitDocumentExport() { state->Mode = app::mode::kNormal; }

// The view-mode switch of the status bar comes with the menus; until then it
// has no labels, so the status bar draws none and no click reaches it.
std::pair<std::vector<std::string>, int64_t> cliApp::statusModes() { return {{}, 0}; }
void cliApp::setStatusMode(const std::string&) {}


}  // namespace vok
