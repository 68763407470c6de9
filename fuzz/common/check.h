// What every fuzz target shares: a property check that stops the run with a
// readable message, and a small deterministic generator for the choices a
// target derives from its input (chunk splits, widths).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace fuzz {

// A violated property is a finding like a crash: print why and abort, so
// libFuzzer keeps the input as a crash artifact.
#define FUZZ_CHECK(cond, ...)                                              \
  do {                                                                     \
    if (!(cond)) {                                                         \
      std::fprintf(stderr, "property violated at %s:%d: %s\n", __FILE__, \
                   __LINE__, #cond);                                       \
      std::fprintf(stderr, __VA_ARGS__);                                   \
      std::fprintf(stderr, "\n");                                          \
      std::abort();                                                        \
    }                                                                      \
  } while (0)

// splitmix64: every choice a target makes comes from its input, so a saved
// crash input replays exactly.
class Choices {
 public:
  explicit Choices(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A number in [lo, hi].
  uint64_t Between(uint64_t lo, uint64_t hi) { return lo + Next() % (hi - lo + 1); }
  bool OneIn(uint64_t n) { return Next() % n == 0; }

 private:
  uint64_t state_;
};

// The last eight bytes of an input as a seed, and the rest as the data: the
// mutator reaches the seed as easily as the data, and seeds from the test
// fixtures still decode mostly as they are.
struct Split {
  std::string_view data;
  uint64_t seed = 0;
};

inline Split SplitSeed(const uint8_t* bytes, size_t size) {
  Split s;
  size_t n = size < 8 ? size : 8;
  for (size_t i = 0; i < n; ++i) s.seed = (s.seed << 8) | bytes[size - n + i];
  s.data = std::string_view(reinterpret_cast<const char*>(bytes), size - n);
  return s;
}

}  // namespace fuzz
