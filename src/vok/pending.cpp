// The table and hex views plug into the preview hub here. Until a view is
// built its kind is never chosen (tableViewBuilt and hexViewBuilt say so), so
// no key, menu or view label offers it; the functions below are where each
// view does its part.
#include "vok/app.h"

namespace vok {

bool cliApp::tableViewBuilt() const { return false; }
bool cliApp::hexViewBuilt() const { return true; }

void cliApp::tableView(editor::Buffer&, render::Frame&) {}
bool cliApp::tableKey(const terminal::Key&) { return false; }
void cliApp::tablePress(const terminal::Key&) {}
void cliApp::toggleTableView(editor::Buffer&) {}

}  // namespace vok
