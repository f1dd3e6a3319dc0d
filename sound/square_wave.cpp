/*
 * Makes a whole sound in one vector, sized first, then filled.
 */
#include <cstdint>
#include <vector>

#include "sound/speaker.hpp"

std::vector<std::int16_t> square_wave(double hz, double seconds, int sample_rate) {
  // Empty when seconds or sample_rate is zero or less.
  std::vector<std::int16_t> samples(square_wave_length(seconds, sample_rate));
  square_wave_part(hz, seconds, sample_rate, 0, samples.data(), samples.size());
  return samples;
}
