#pragma once

#include "sound/speaker_device.hpp"

namespace alsa_audio {

// The speaker on ALSA's default device, built into the speaker module: a
// thread of its own opens the device, writes the sounds to it and lets it
// go while the game is silent, taking it again for the next sound (see
// Speaker). The module uses no C++ run-time library at all (no exceptions,
// no allocation but its own), so that a game that sounds maps only ALSA's
// library and the C library's threads.
class Speaker final : public SpeakerDevice {
 public:
  // A speaker whose thread could not be started has no device.
  explicit Speaker(double close_after_idle);
  ~Speaker() override;

  bool available() const override;
  bool play(double hz, double seconds, double late) override;
  int sample_rate() const override;
  bool device_open() const override;

  struct Device;

 private:
  // Left to the thread when the speaker goes while a device is still
  // opening or has stopped taking sound; the thread then frees it.
  Device* device_ = nullptr;
};

}  // namespace alsa_audio
