#pragma once

#include <memory>

#include "sound/speaker_device.hpp"

namespace sdl_audio {

// The speaker on SDL2's audio, built into the speaker module: opens the
// device on a thread of its own, lets it go while the game is silent and
// takes it again for the next sound (see Speaker).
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
  // Shared with the thread that opens and closes the device, which may
  // outlive the speaker while a device takes its time to open.
  std::shared_ptr<Device> device_;
};

}  // namespace sdl_audio
