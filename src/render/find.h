// The find widget floating at the top right of the body.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/state.h"
#include "terminal/theme.h"

namespace render {

struct FindWidget {
  std::string Text;  // ends with the cursor placement
  std::vector<app::FindHit> Hits;
};

FindWidget RenderFindWidget(const app::State& state, int64_t columns, const terminal::Theme& theme);

}  // namespace render
