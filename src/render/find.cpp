// Stand-in until the find widget is drawn: no text and no hits.
#include "render/find.h"

namespace render {

FindWidget RenderFindWidget(const app::State&, int64_t) {
  return {};
}

}  // namespace render
