// The speaker module's one entry: the SDL speaker, made for the game's
// Speaker, which owns it from then on.
#include <memory>

#include "sound/sdl_speaker.hpp"

extern "C" __attribute__((visibility("default"))) SpeakerDevice* vexilar_tirven_speaker_1(
    double close_after_idle) {
  return std::make_unique<sdl_audio::Speaker>(close_after_idle).release();
}
