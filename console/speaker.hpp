#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// The PC speaker: square waves. When an audio device opens, tones play
// through it; when none does, play() answers false and the caller falls back
// to the terminal bell (for a beep) or to silence of the same length.

// A square wave of hz hertz lasting seconds at sample_rate samples a second,
// with a short fade at each end so that a click is not a pop.
std::vector<std::int16_t> square_wave(double hz, double seconds, int sample_rate);

class Speaker {
 public:
  // Opens the audio device if there is one and sound belongs on this machine.
  Speaker();
  ~Speaker();
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  bool available() const;
  // Plays hz hertz for seconds and returns once it has been heard; false
  // (at once) when there is no device, or the device failed.
  bool play(double hz, double seconds);

 private:
  struct Device;
  std::unique_ptr<Device> device_;
};
