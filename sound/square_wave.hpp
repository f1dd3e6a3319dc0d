#pragma once

#include <cstddef>
#include <cstdint>

// The PC speaker's square wave, made a piece at a time, so that the speaker
// module writes a sound of any length with no memory but a block's.

// The peak of a square wave: a quarter of full scale, a modest speaker.
constexpr std::int16_t square_wave_level = 8192;
// Each end of a sound fades over this long so that it starts and stops cleanly.
constexpr double square_wave_fade_seconds = 0.003;

// How many samples a sound of seconds holds at sample_rate samples a second.
std::size_t square_wave_length(double seconds, int sample_rate);

// Samples first to first + count - 1 of the square wave of hz hertz lasting
// seconds, into out; those past the sound's end are silence.
void square_wave_part(double hz, double seconds, int sample_rate, std::size_t first,
                      std::int16_t* out, std::size_t count);
