// Stand-in until the status bar and overlays are drawn: nothing but the
// cursor placement, so that editing works and the find widget is reached.
#include "render/status.h"

#include "render/find.h"
#include "render/style.h"

namespace render {

void renderStatusAndOverlays(const app::State& state, const config::Config& cfg, int64_t,
                             std::string& out, FrameResult& result, const Frame& frame,
                             const ToolbarResult&) {
  if (state.Mode == app::mode::kFind) {
    FindWidget widget = RenderFindWidget(state, frame.Columns);
    out += widget.Text;
    result.FindHits = std::move(widget.Hits);
    return;
  }
  if (state.Mode == app::mode::kNormal && frame.Buffer && !frame.PreviewLines) {
    out += editorCursor(state, cfg, frame);
  }
}

std::string renderPopup(std::string_view, const Frame&) {
  return std::string(style::kHideCursor);
}

}  // namespace render
