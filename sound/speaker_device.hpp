#pragma once

#include "console/module_loader.hpp"

// The audio device behind a Speaker, as the speaker module gives it: the
// module holds the audio library, so that a game that never sounds maps
// none of it. Its one entry makes a device (which starts opening at once);
// the caller owns what it returns.
class SpeakerDevice {
 public:
  virtual ~SpeakerDevice() = default;
  SpeakerDevice() = default;
  SpeakerDevice(const SpeakerDevice&) = delete;
  SpeakerDevice& operator=(const SpeakerDevice&) = delete;

  virtual bool available() const = 0;
  // Plays hz hertz for seconds, the whole wave, and returns once seconds
  // less late (the time since the sound was due) are up by the clock.
  virtual bool play(double hz, double seconds, double late) = 0;
  virtual int sample_rate() const = 0;
  virtual bool device_open() const = 0;
};

// The module's file, and the name of its entry. The number changes whenever
// this interface does, so that a module left from another build is refused
// instead of being called wrongly.
constexpr const char* speaker_module_file = "vexilar-tirven-speaker.so";
constexpr const char* speaker_module_entry = "vexilar_tirven_speaker_2";
using MakeSpeakerDevice = SpeakerDevice*(double close_after_idle);
// The size and hash of the speaker module this program was built with.
ModulePrint speaker_module_print();
