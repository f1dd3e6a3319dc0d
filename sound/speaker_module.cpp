// The speaker module's one entry: the ALSA speaker, made for the game's
// Speaker, which owns it from then on; nullptr when there is no memory for
// it, so that the game plays on with the bell.
#include <memory>
#include <new>

#include "sound/alsa_speaker.hpp"

extern "C" __attribute__((visibility("default"))) SpeakerDevice* vexilar_tirven_speaker_1(
    double close_after_idle) noexcept {
  try {
    return std::make_unique<alsa_audio::Speaker>(close_after_idle).release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
