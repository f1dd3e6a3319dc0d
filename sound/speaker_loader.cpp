// The Speaker both consoles use: the ALSA device comes from the speaker
// module, loaded when the speaker is made.
#include <cstdlib>
#include <string>

#include "console/module_loader.hpp"
#include "sound/speaker.hpp"
#include "sound/speaker_device.hpp"

bool speaker_built() {
#ifdef VT_SPEAKER_MODULE
  return true;
#else
  return false;
#endif
}

Speaker::Speaker(double close_after_idle) : made_(std::chrono::steady_clock::now()) {
#ifdef VT_SPEAKER_MODULE
  void* entry = load_module_entry(module_places(), speaker_module_file, speaker_module_entry,
                                  speaker_module_print(), trouble_);
  if (entry == nullptr) return;
  device_.reset(reinterpret_cast<MakeSpeakerDevice*>(entry)(close_after_idle));
  if (!device_) trouble_ = "the speaker cannot start: there is no memory for it";
#else
  // Built without an audio library: every sound falls back to the terminal
  // bell or to silence.
  static_cast<void>(close_after_idle);
#endif
}

Speaker::~Speaker() = default;

bool Speaker::available() const { return device_ && device_->available(); }

bool Speaker::play(double hz, double seconds) {
  if (!device_) return false;
  // The first sound was due when the speaker was made for it, moments ago;
  // one a while later (a speaker made ahead of its sounds) is due now.
  constexpr double made_for_it = 0.1;
  double late = 0;
  if (made_) {
    late = std::chrono::duration<double>(std::chrono::steady_clock::now() - *made_).count();
    made_.reset();
    if (late > made_for_it || late > seconds) late = 0;
  }
  return device_->play(hz, seconds, late);
}

int Speaker::sample_rate() const { return device_ ? device_->sample_rate() : 0; }

bool Speaker::device_open() const { return device_ && device_->device_open(); }
