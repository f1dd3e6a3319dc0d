#include "console/speaker.hpp"

// Until a real audio device is wired in, the speaker has none: every sound
// falls back to the terminal bell or to silence.
struct Speaker::Device {};

std::vector<std::int16_t> square_wave(double, double, int) { return {}; }

Speaker::Speaker() = default;
Speaker::~Speaker() = default;
bool Speaker::available() const { return false; }
bool Speaker::play(double, double) { return false; }
