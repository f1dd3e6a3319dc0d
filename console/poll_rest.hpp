#pragma once

#include <algorithm>

// How long a poll that finds no key may rest, by how long the screen has
// stood still: the shortest rest while it changes, so that an animation
// keeps its pace, and half the time it has stood still once it does, up to
// the longest. A key, a signal or a resize ends the rest at once, so a long
// rest costs the player nothing and a screen at rest costs the machine nothing.
constexpr int shortest_poll_rest_ms = 20;
constexpr int longest_poll_rest_ms = 1000;

constexpr int poll_rest_ms(int still_for_ms) {
  return std::clamp(still_for_ms / 2, shortest_poll_rest_ms, longest_poll_rest_ms);
}
