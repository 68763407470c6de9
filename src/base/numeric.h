// Small integer helpers shared by the packages that lay out text.
#pragma once

#include <cstdint>

namespace base {

// hi when v >= hi, then lo when the result is below lo. Unlike std::clamp it
// accepts an empty range (hi < lo), where lo wins: an index into an empty
// list clamps to 0.
inline int64_t ClampTo(int64_t v, int64_t lo, int64_t hi) {
  if (v >= hi) v = hi;
  if (v < lo) v = lo;
  return v;
}

}  // namespace base
