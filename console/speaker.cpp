#include "console/speaker.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace {

// The area under a square wave of +1 for the first half of each cycle and -1
// for the second, from phase 0 to phase p (in cycles).
double square_area(double p) {
  const double f = p - std::floor(p);
  return f < 0.5 ? f : 1.0 - f;
}

}  // namespace

std::vector<std::int16_t> square_wave(double hz, double seconds, int sample_rate) {
  if (!(seconds > 0) || sample_rate <= 0) return {};
  const double rate = sample_rate;
  const auto count = static_cast<std::size_t>(std::lround(seconds * rate));
  std::vector<std::int16_t> samples(count, 0);
  const double step = hz / rate;  // cycles per sample
  // No pitch, or one the sample rate cannot carry: the speaker stays silent.
  if (!(step > 0) || step >= 0.5) return samples;

  const double n = static_cast<double>(count);
  const double fade = std::min(square_wave_fade_seconds * rate, n / 2);
  for (std::size_t i = 0; i < count; ++i) {
    // Each sample is the wave's mean over its own interval, so an edge that
    // falls between two samples lands where it belongs: the pitch stays exact
    // and the wave keeps one phase from start to end.
    const double p = static_cast<double>(i) * step;
    const double mean = (square_area(p + step) - square_area(p)) / step;
    const double from_end =
        std::min(static_cast<double>(i) + 0.5, n - static_cast<double>(i) - 0.5);
    const double gain =
        from_end < fade ? 0.5 - 0.5 * std::cos(std::numbers::pi * from_end / fade) : 1.0;
    samples[i] = static_cast<std::int16_t>(std::lround(square_wave_level * mean * gain));
  }
  return samples;
}

#ifdef VT_HAVE_SDL2

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

constexpr int wanted_rate = 48000;
// The device takes sound in blocks of this many samples (about 11 ms): the
// longest a sound waits before it starts.
constexpr Uint16 block_samples = 512;
// Silence queued after every sound, so that two beeps in a row are two.
constexpr double gap_seconds = 0.02;
// A sound still not played this long after its end means the device is stuck.
constexpr double stuck_seconds = 1.0;

// Over SSH the speaker would sound on the other machine, not the player's.
// An empty value counts as unset, so a player who forwards audio can clear them.
bool sound_belongs_elsewhere() {
  for (const char* name : {"SSH_CONNECTION", "SSH_TTY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

// Points stderr at /dev/null while it lives: the audio libraries report on
// stderr what they tried and failed, which is no business of the player's.
class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
    saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    std::fflush(stderr);
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace

struct Speaker::Device {
  SDL_AudioDeviceID id = 0;
  int rate = 0;
  bool failed = false;
};

Speaker::Speaker() {
  if (sound_belongs_elsewhere()) return;
  QuietStderr quiet;
  // Left to itself SDL would turn SIGINT and SIGTERM into quit events that
  // nobody reads, and the game would no longer stop (and restore the terminal).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "VEXILAR TIRVEN");
  if (SDL_Init(SDL_INIT_AUDIO) != 0) {
    SDL_Quit();
    return;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = wanted_rate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = block_samples;
  SDL_AudioSpec got{};
  const SDL_AudioDeviceID id =
      SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (id == 0) {
    SDL_Quit();
    return;
  }
  // Sounds are queued and the device runs from now on: pausing it between
  // sounds would save nothing, since a paused device is fed silence all the same.
  SDL_PauseAudioDevice(id, 0);
  device_ = std::make_unique<Device>(Device{id, got.freq, false});
}

Speaker::~Speaker() {
  if (!device_) return;
  QuietStderr quiet;
  SDL_CloseAudioDevice(device_->id);
  SDL_Quit();
}

bool Speaker::available() const { return device_ && !device_->failed; }

int Speaker::sample_rate() const { return device_ ? device_->rate : 0; }

bool Speaker::play(double hz, double seconds) {
  if (!available()) return false;
  Device& device = *device_;
  if (SDL_GetAudioDeviceStatus(device.id) == SDL_AUDIO_STOPPED) {
    device.failed = true;
    return false;
  }
  std::vector<std::int16_t> samples = square_wave(hz, seconds, device.rate);
  const auto gap = static_cast<std::size_t>(std::lround(gap_seconds * device.rate));
  samples.resize(samples.size() + gap, 0);
  const auto bytes = static_cast<Uint32>(samples.size() * sizeof(std::int16_t));
  if (SDL_QueueAudio(device.id, samples.data(), bytes) != 0) {
    device.failed = true;
    return false;
  }

  // The sound has been heard once only its trailing gap is left in the queue.
  using Clock = std::chrono::steady_clock;
  const auto gap_bytes = static_cast<Uint32>(gap * sizeof(std::int16_t));
  const auto bytes_per_second = static_cast<double>(device.rate) * sizeof(std::int16_t);
  const auto stuck_at = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(seconds + stuck_seconds));
  for (;;) {
    const Uint32 left = SDL_GetQueuedAudioSize(device.id);
    if (left <= gap_bytes) return true;
    if (SDL_GetAudioDeviceStatus(device.id) == SDL_AUDIO_STOPPED || Clock::now() > stuck_at) {
      device.failed = true;
      SDL_ClearQueuedAudio(device.id);
      return false;
    }
    const double ahead = static_cast<double>(left - gap_bytes) / bytes_per_second;
    std::this_thread::sleep_for(std::chrono::duration<double>(std::clamp(ahead / 2, 0.001, 0.05)));
  }
}

#else

// Built without an audio library: there is never a device, and every sound
// falls back to the terminal bell or to silence.
struct Speaker::Device {};

Speaker::Speaker() = default;
Speaker::~Speaker() = default;
bool Speaker::available() const { return false; }
int Speaker::sample_rate() const { return 0; }
bool Speaker::play(double, double) { return false; }

#endif
