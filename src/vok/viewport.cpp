// Viewport switches and the settings writer they share.
#include "vok/app.h"

namespace vok {

void cliApp::saveEditorConfig(const std::string& message) {
  base::Status st = config::SaveConfig(env, *config);
  state->Message = st.ok() ? message : "Could not save settings: " + st.error().message();
}

void cliApp::toggleWordWrap() {
  config->WordWrap = !config->WordWrap;
  if (BufferRef b = activeBuffer()) {
    b->ScrollDetached = false;
    if (config->WordWrap) {
      b->ScrollVisual = 0;
      b->ScrollCol = 0;
    } else {
      b->ScrollRow = b->Row;
    }
  }
  saveEditorConfig(config->WordWrap ? "Soft wrap on" : "Soft wrap off");
}

}  // namespace vok
