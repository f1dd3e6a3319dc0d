#pragma once

#include <array>
#include <string>

// Games played and won per skill level; index 1 to 4 is the level (0 unused).
struct Stats {
  std::array<long, 5> played{};
  std::array<long, 5> won{};
};

// The game in progress.
struct GameState {
  std::string code;      // the secret code: distinct capitals
  std::string guess;     // the current guess; a space marks an empty slot
  int guesses_used = 0;  // guesses submitted with Enter
  bool gave_up = false;  // the game was ended with Esc
};

// The 44 instruction lines, 39 characters each, numbered 1 to 44 (index 0 unused).
struct HelpText {
  static constexpr int max_lines = 44;
  std::array<std::string, max_lines + 1> lines{};
  int line_count = 0;
};

// Everything that outlives a screen, for the whole run.
struct RunState {
  int level = 1;  // skill level 1 to 4
  Stats stats;
  HelpText help_text;
  int selection = 0;  // the last main-menu selection, 1 to 5
  GameState game;
};
