#pragma once

#include <cstdint>
#include <random>

// A uniform generator on [0, 1) that a seed restarts: 53 random bits of a
// 64-bit Mersenne Twister, so every double in the range is reachable and
// 1.0 never is.
class RandomSource {
 public:
  explicit RandomSource(unsigned seed = 0) : engine_(seed) {}
  void seed(unsigned seed) { engine_.seed(seed); }
  double next() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }

 private:
  std::mt19937_64 engine_;
};
