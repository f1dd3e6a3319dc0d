/*
 * Derives the rules of a skill level from its number and starts a new game under them, clearing
 * the guess count and the give-up flag and drawing a code of distinct letters.
 */
#include <cmath>

#include "game/game.hpp"

SkillParameters skill_parameters(int level) {
  // Level 1 gives 3 slots, 8 guesses and 10 letters, A to J (72 + 2 = 74, 'J').
  return SkillParameters{
      .code_length = level + 2,
      .guesses_allowed = 2 * level + 6,
      .letter_count = 2 * level + 8,
      .last_letter = static_cast<char>(2 * level + 72),
      .level_color = level + 8,
  };
}

void new_code(Console& con, RunState& state) {
  GameState& game = state.game;
  game.code.clear();
  game.guesses_used = 0;
  game.gave_up = false;
  const SkillParameters skill = skill_parameters(state.level);
  const auto length = static_cast<std::size_t>(skill.code_length);
  while (game.code.size() < length) {
    // One random number per attempt; a letter already in the code is drawn again.
    const int index = static_cast<int>(std::floor(con.random() * skill.letter_count));
    const char candidate = static_cast<char>('A' + index);
    if (game.code.find(candidate) == std::string::npos) game.code += candidate;
  }
}
