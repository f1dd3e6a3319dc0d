#include <algorithm>
#include <string>

#include "game/game.hpp"

namespace {

// A code letter that has earned a clue is crossed out in the working copy.
constexpr char used_letter = '.';
constexpr int right_place_color = 10;  // light green "C"
constexpr int wrong_place_color = 12;  // light red "R"

// Where ch first stands in the working copy; npos when it is not there.
// A crossed-out mark is never a letter of the code.
std::size_t position_in(const std::string& work, char ch) {
  return ch == used_letter ? std::string::npos : work.find(ch);
}

}  // namespace

std::string evaluate_clues(const std::string& code, const std::string& guess) {
  const std::size_t length = code.size();
  const std::size_t slots = std::min(length, guess.size());
  std::string work = code;
  std::string clues;
  // Every exact match is found first, so it wins over an earlier copy of the
  // same letter elsewhere in the guess.
  for (std::size_t j = 0; j < slots; ++j) {
    const std::size_t q = position_in(work, guess[j]);
    if (q == j) {
      clues += "C ";
      work[q] = used_letter;
    }
  }
  for (std::size_t j = 0; j < slots; ++j) {
    const std::size_t q = position_in(work, guess[j]);
    if (q != std::string::npos && q != j) {
      clues += "R ";
      work[q] = used_letter;
    }
  }
  clues.resize(2 * length, ' ');
  return clues;
}

void show_clues(Console& con, RunState& state) {
  const std::string clues = evaluate_clues(state.game.code, state.game.guess);
  // Only the foreground changes: the clue area keeps the black of guess entry,
  // and the spaces blank the slot marks between and after the clues.
  con.move_to_column(clue_column(0));
  for (const char ch : clues) {
    if (ch == 'C') con.set_foreground(right_place_color);
    if (ch == 'R') con.set_foreground(wrong_place_color);
    con.print_text(std::string(1, ch));
  }
}
