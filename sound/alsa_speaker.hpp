#pragma once

#include <memory>

#include "sound/speaker_device.hpp"

namespace alsa_audio {

// The speaker on ALSA's default device, built into the speaker module: a
// thread of its own opens the device, writes the sounds to it and lets it
// go while the game is silent, taking it again for the next sound (see
// Speaker).
class Speaker final : public SpeakerDevice {
 public:
  explicit Speaker(double close_after_idle);
  ~Speaker() override;

  bool available() const override;
  bool play(double hz, double seconds) override;
  int sample_rate() const override;
  bool device_open() const override;

 private:
  struct Device;
  // Shared with the thread that drives the device, which may outlive the
  // speaker while a device takes its time to open or stops taking sound.
  std::shared_ptr<Device> device_;
};

}  // namespace alsa_audio
