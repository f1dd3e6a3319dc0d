#pragma once

#include <string>

#include "console/text_screen.hpp"

// The screen as a screen reader gets it in the page: a text copy of its rows,
// and short announcements of what a player needs to hear, both read from the
// cells alone, since the page sees nothing of the game but its screen.

// Row row (from 1) as Unicode text in UTF-8: code page 437 as it looks, the
// empty-slot mark as the word "empty", rows of nothing but rules and bars
// (=, _, -, *) as empty, and no spaces at its end.
std::string spoken_row(const ScreenCells& screen, int row);

// What a player hears of each frame shown: the screen that came (the title,
// the menu, the skill levels, the board of a level, a score table, a page of
// the instructions), the level pointed at, each letter typed and its slot,
// each guess with its clues, and the end of a game with the code. Nothing
// while the title's border runs, nor while a screen is still being drawn.
class ScreenNarrator {
 public:
  // The announcement of the frame the screen's cells now show, after the frames before
  // it; "" when it brings nothing to say.
  std::string announce(const ScreenCells& screen);

 private:
  enum class Kind { none, title, attract, menu, skill, board, score, instructions };

  // The board's lines that changed since the last frame, at level_.
  void announce_board(const ScreenCells& screen, std::string& out);

  Kind kind_ = Kind::none;
  // The board's level, the skill screen's pointed level.
  int level_ = 0;
  // The last frame's cells, to see what changed on the board.
  ScreenCells last_{};
  // The instructions' page last announced.
  std::string page_;
  // The letters of the guess that won, for the end of the game to name.
  std::string last_code_;
};
