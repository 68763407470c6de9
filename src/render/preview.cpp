// Stand-in until previews are drawn: the body area stays cleared.
#include "render/preview.h"

namespace render {

void renderPreview(int64_t, std::string&, FrameResult&, const Frame&) {}

void renderOutline(int64_t, std::string&, FrameResult&, const Frame&) {}

}  // namespace render
