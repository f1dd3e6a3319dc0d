#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numbers>

#include "sound/square_wave.hpp"

// The wave is made without the maths library: in the speaker module its
// cosine alone would map a quarter of a megabyte of tables for a fade.

namespace {

// The area under a square wave of +1 for the first half of each cycle and -1
// for the second, from phase 0 to phase p (in cycles, p >= 0).
double square_area(double p) {
  const double f = p - static_cast<double>(static_cast<std::uint64_t>(p));
  return f < 0.5 ? f : 1.0 - f;
}

// cos(x) for 0 <= x <= pi, by its series about pi / 2: within 1e-9, far
// finer than a 16-bit sample.
double cosine(double x) {
  const double y = x - std::numbers::pi / 2;  // cos(x) = -sin(y)
  const double y2 = y * y;
  double term = y;
  double sine = y;
  for (int k = 1; k <= 8; ++k) {
    term *= -y2 / ((2.0 * k) * (2.0 * k + 1));
    sine += term;
  }
  return -sine;
}

// The nearest whole number, halves away from zero.
std::int64_t nearest(double x) { return static_cast<std::int64_t>(x < 0 ? x - 0.5 : x + 0.5); }

}  // namespace

std::size_t square_wave_length(double seconds, int sample_rate) {
  if (!(seconds > 0) || sample_rate <= 0) return 0;
  return static_cast<std::size_t>(nearest(seconds * sample_rate));
}

void square_wave_part(double hz, double seconds, int sample_rate, std::size_t first,
                      std::int16_t* out, std::size_t count) {
  std::fill(out, out + count, std::int16_t{0});
  const std::size_t length = square_wave_length(seconds, sample_rate);
  if (length == 0) return;
  const double rate = sample_rate;
  const double step = hz / rate;  // cycles per sample
  // No pitch, or one the sample rate cannot carry: the speaker stays silent.
  if (!(step > 0) || step >= 0.5) return;

  const auto n = static_cast<double>(length);
  const double fade = std::min(square_wave_fade_seconds * rate, n / 2);
  for (std::size_t i = first; i < first + count && i < length; ++i) {
    // Each sample is the wave's mean over its own interval, so an edge that
    // falls between two samples lands where it belongs: the pitch stays exact
    // and the wave keeps one phase from start to end.
    const double p = static_cast<double>(i) * step;
    const double mean = (square_area(p + step) - square_area(p)) / step;
    const double from_end =
        std::min(static_cast<double>(i) + 0.5, n - static_cast<double>(i) - 0.5);
    const double gain =
        from_end < fade ? 0.5 - 0.5 * cosine(std::numbers::pi * from_end / fade) : 1.0;
    out[i - first] = static_cast<std::int16_t>(nearest(square_wave_level * mean * gain));
  }
}
