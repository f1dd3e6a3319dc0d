#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/sound_way.hpp"
#include "sound/square_wave.hpp"

class SpeakerDevice;

// The PC speaker: square waves. When an audio device opens, tones play
// through it; when none does, play() answers false and the caller falls back
// to the terminal bell (for a beep) or to silence of the same length. The
// device and its audio library live in the speaker module, loaded when a
// Speaker is made: a console makes its speaker when the first sound is due,
// so that a game that has not sounded maps no audio library at all.

// A square wave of hz hertz lasting seconds at sample_rate samples a second,
// with a short fade at each end so that a click is not a pop.
std::vector<std::int16_t> square_wave(double hz, double seconds, int sample_rate);

// Whether the game was built with a speaker module to sound through.
bool speaker_built();

class Speaker {
 public:
  // Opens the audio device if there is one and sound belongs on this machine.
  // The audio libraries report on stderr what they tried and failed, at any
  // time and from the speaker's own thread: whoever holds the screen points
  // stderr elsewhere first (StderrLog). Waits a few milliseconds at most; a
  // device that takes longer to open is used once it is ready. The device is let go after
  // close_after_idle seconds without a sound, so that a silent game costs no CPU, and taken again
  // for the next.
  explicit Speaker(double close_after_idle = 2.0);
  ~Speaker();
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  bool available() const;
  // Plays hz hertz for seconds and returns when that time is up by the
  // clock, whatever the device buffers; the device plays it out whole. The
  // first sound's time counts from when the speaker was made for it, so
  // that loading the module and opening the device do not lengthen it.
  // False, without playing, when there is no device or it failed (at once),
  // or when it is still opening after a fifth of a second.
  bool play(double hz, double seconds);
  // Samples a second of the device (mono, 16 bits) when last opened; 0 without one.
  int sample_rate() const;
  // Whether the device is held open right now.
  bool device_open() const;
  // Why there is no sound at all, in one line: the speaker module is
  // missing or broken. "" when it loaded, or when this build has no module.
  const std::string& trouble() const { return trouble_; }

 private:
  // Null without a module, or when it could not be loaded.
  std::unique_ptr<SpeakerDevice> device_;
  // When the speaker was made, until its first sound.
  std::optional<std::chrono::steady_clock::time_point> made_;
  std::string trouble_;
};
