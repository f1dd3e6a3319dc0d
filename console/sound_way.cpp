/*
 * Mute outranks everything, then a remote session or a missing speaker selects the bell; either
 * SSH variable, if not empty, means remote.
 */
#include "console/sound_way.hpp"

#include <cstdlib>
#include <initializer_list>

SoundWay sound_way(bool mute, bool speaker_built, bool remote) {
  if (mute) return SoundWay::silence;
  if (remote || !speaker_built) return SoundWay::bell;
  return SoundWay::speaker;
}

bool remote_session() {
  for (const char* name : {"SSH_CONNECTION", "SSH_TTY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}
