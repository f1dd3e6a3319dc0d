#pragma once

// A beep: about 800 Hz for a quarter of a second.
constexpr double beep_hz = 800;
constexpr double beep_seconds = 0.25;

// How the console's sounds are heard, decided once for every front end:
// through the speaker (the bell standing in for a beep where no device
// opens), through the bell alone, or not at all.
enum class SoundWay { speaker, bell, silence };

// Muted, nothing sounds at all. Over SSH the speaker would sound on the other
// machine, and a game built without a speaker has none: the bell stands in.
SoundWay sound_way(bool mute, bool speaker_built, bool remote);

// Whether this is a session on another machine (SSH_CONNECTION or SSH_TTY
// set and not empty, so that a player who forwards audio can clear them).
bool remote_session();
