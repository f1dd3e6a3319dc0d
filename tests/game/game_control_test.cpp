// Whole games on the headless console: how each way of ending a game is
// counted, shown and sounded, and the wait for the key that dismisses it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/game.hpp"
#include "tests/support/screen_text.hpp"

namespace {

// Plays scripted games and inspects the counts, the sounds and the screen. A test first queues the
// random numbers that fix the secret code and the keys that will be pressed, then runs play_game
// or end_game inside play. The last queued key dismisses the end message, so seen_at_last_key
// shows the screen as it stood during that wait. RunState carries the game just played as well as
// the counts per level, which add up when a test reuses it.
const Key enter_key = "\r";
const Key escape_key = "\x1B";
// Written the way the sound log writes a tone, so it can be compared with the entries there.
const std::string click = tone_entry(200, 1);

// The text must fit the width: the subtraction is unsigned and would wrap round to a huge count
// for a longer one.
std::string padded(const std::string& text, int width) {
  return text + std::string(static_cast<std::size_t>(width) - text.size(), ' ');
}

// Random numbers that make new_code draw exactly this code.
void script_code(HeadlessConsole& con, int level, const std::string& code) {
  // Aims at the middle of each letter's share of the range from 0 to 1, away from rounding at its
  // borders: J on level 1 is (9 + 0.5) / 10 = 0.95. The code must use distinct letters of the
  // level's range, because new_code drops a repeated letter and draws again.
  const int letters = skill_parameters(level).letter_count;
  for (const char c : code) con.script_random({(c - 'A' + 0.5) / letters});
}

std::vector<Key> letters_of(const std::string& text) {
  std::vector<Key> keys;
  for (const char c : text) keys.emplace_back(1, c);
  return keys;
}

// Every sound except the clicks of typed letters.
std::vector<std::string> end_sounds(const HeadlessConsole& con) {
  std::vector<std::string> out;
  const std::vector<std::string> heard = sounds(con.log());
  std::copy_if(heard.begin(), heard.end(), std::back_inserter(out),
               [](const std::string& s) { return s != click; });
  return out;
}

// The screen of a fresh board, to show what the end of a game leaves alone.
void draw_fresh_board(HeadlessConsole& con, int level) {
  RunState state;
  state.level = level;
  draw_board(con, state);
}

// The message box takes three rows in a row and covers the first three of the board's four label
// rows. It lies one row lower with each level, as the label block does.
struct EndRows {
  int level, underscore_row, message_row, key_row;
};
const EndRows end_rows[] = {{1, 17, 18, 19}, {2, 18, 19, 20}, {3, 19, 20, 21}, {4, 20, 21, 22}};

// A game counted as won ends with the two beeps, one counted as lost with the low tone.
const std::vector<std::string> two_beeps = {"beep", "beep"};
const std::vector<std::string> low_tone = {tone_entry(50, 20)};

TEST(PlayGame, EveryOutcomeAtEveryLevel) {
  // Indexed by level, so entry 0 is only a filler. Each code contains the last letter of its
  // level's range: J, L, N and P.
  const std::string codes[] = {"", "JAE", "LDAK", "NBMCA", "PONMLK"};
  const struct {
    const char* how;
    std::function<std::vector<Key>(const std::string& code, int allowed)> keys;
    int won;
    std::function<std::string(const std::string& code)> message;
    std::vector<std::string> sound;
    int guesses_used;  // -1: all allowed
  } outcomes[] = {
      {"right guess with Enter",
       [](const std::string& code, int) {
         auto keys = letters_of(code);
         keys.push_back(enter_key);
         return keys;
       },
       1, [](const std::string&) { return std::string("YOU GOT IT!!"); }, two_beeps, 1},
      {"last allowed guess wrong",
       [](const std::string&, int allowed) {
         // Enter alone submits an empty guess, so as many Enters as guesses allowed lose the game.
         return std::vector<Key>(static_cast<std::size_t>(allowed), enter_key);
       },
       0, [](const std::string& code) { return "SORRY, IT WAS: " + code; }, low_tone, -1},
      {"right guess as the last allowed one",
       [](const std::string& code, int allowed) {
         // All guesses but one are spent empty; on level 1 that is seven Enters before the right
         // code goes in as the eighth.
         std::vector<Key> keys(static_cast<std::size_t>(allowed - 1), enter_key);
         for (const Key& k : letters_of(code)) keys.push_back(k);
         keys.push_back(enter_key);
         return keys;
       },
       1, [](const std::string&) { return std::string("YOU GOT IT!!"); }, two_beeps, -1},
      {"Esc before any letter",
       [](const std::string&, int) { return std::vector<Key>{escape_key}; }, 0,
       [](const std::string& code) { return "THE ANSWER WAS: " + code; }, low_tone, 0},
      {"Esc after typing the whole code",
       [](const std::string& code, int) {
         // Giving up with the right letters in the slots still counts as a win and beeps, but the
         // message is the one for giving up, and the guess is not added to guesses_used.
         auto keys = letters_of(code);
         keys.push_back(escape_key);
         return keys;
       },
       1, [](const std::string& code) { return "THE ANSWER WAS: " + code; }, two_beeps, 0},
  };

  for (const EndRows& rows : end_rows) {
    const int level = rows.level;
    const int allowed = skill_parameters(level).guesses_allowed;
    const std::string& code = codes[level];
    // A board without a game played on it serves as the reference for the cells around the message
    // box.
    HeadlessConsole fresh;
    draw_fresh_board(fresh, level);
    const Seen board = seen(fresh);
    for (const auto& o : outcomes) {
      SCOPED_TRACE("level " + std::to_string(level) + ": " + o.how);
      HeadlessConsole con;
      RunState state;
      state.level = level;
      script_code(con, level, code);
      con.press(o.keys(code, allowed));
      // Has to be queued after the keys of the game: it ends the wait, and as the last key it
      // fixes the moment that seen_at_last_key shows.
      con.press("k");
      play([&] { play_game(con, state); });

      EXPECT_EQ(state.game.code, code);
      EXPECT_EQ(state.stats.played[static_cast<std::size_t>(level)], 1);
      EXPECT_EQ(state.stats.won[static_cast<std::size_t>(level)], o.won);
      for (int other = 1; other <= 4; ++other) {
        if (other == level) continue;
        EXPECT_EQ(state.stats.played[static_cast<std::size_t>(other)], 0);
        EXPECT_EQ(state.stats.won[static_cast<std::size_t>(other)], 0);
      }
      EXPECT_EQ(state.game.guesses_used, o.guesses_used < 0 ? allowed : o.guesses_used);
      EXPECT_EQ(end_sounds(con), o.sound);
      EXPECT_FALSE(con.keys_left());

      // The end as the player saw it while the game waited for the last key.
      const Seen shown = seen_at_last_key(con);
      EXPECT_EQ(shown.text_at(rows.underscore_row, 9, 32), std::string(24, '_'));
      EXPECT_EQ(shown.fg_at(rows.underscore_row, 9, 32), std::string(24, '0'));
      EXPECT_EQ(shown.bg_at(rows.underscore_row, 9, 32), std::string(24, '7'));
      EXPECT_EQ(shown.text_at(rows.message_row, 9, 9), " ");
      // The message starts one column inside the box and the rest is blank up to column 32. The
      // longest, THE ANSWER WAS: with six letters, takes 22 of the 23 columns.
      EXPECT_EQ(shown.text_at(rows.message_row, 10, 32), padded(o.message(code), 23));
      EXPECT_EQ(shown.text_at(rows.key_row, 9, 32), padded(" (HIT ANY KEY)", 24));
      for (const int row : {rows.message_row, rows.key_row}) {
        EXPECT_EQ(shown.fg_at(row, 9, 32), std::string(24, '7'));
        EXPECT_EQ(shown.bg_at(row, 9, 32), std::string(24, '0'));
      }
      // Around the box, the last label row and the hint line stay as drawn.
      for (int row = rows.underscore_row; row <= 25; ++row) {
        const bool box_row = row <= rows.key_row;
        // Box rows are compared left and right of columns 9 to 32, rows below the box over their
        // full width. For those the second span merely repeats part of the first.
        const std::pair<int, int> spans[] = {{1, box_row ? 8 : 40}, {33, 40}};
        for (const auto& [from, to] : spans) {
          EXPECT_EQ(shown.text_at(row, from, to), board.text_at(row, from, to)) << row;
          EXPECT_EQ(shown.fg_at(row, from, to), board.fg_at(row, from, to)) << row;
          EXPECT_EQ(shown.bg_at(row, from, to), board.bg_at(row, from, to)) << row;
        }
      }
      EXPECT_FALSE(shown.cursor().visible);
    }
  }
}

// The level is left at the default of RunState, which has to be 1 to match the scripted code and
// the columns checked below.
TEST(PlayGame, EachGuessGetsItsCluesOnItsOwnRow) {
  HeadlessConsole con;
  RunState state;
  script_code(con, 1, "ABC");
  con.press_text("ACB\rXYZ\rABC\r");
  con.press("k");
  play([&] { play_game(con, state); });
  const Seen shown = seen_at_last_key(con);
  // Guess area (columns 12 to 18), then clue area (24 to 30).
  EXPECT_EQ(shown.text_at(8, 12, 18), " A C B ");
  // Against ABC, the guess ACB has A in place and the other two letters misplaced. Each clue is a
  // letter and a space, hence two cells of green and four of red.
  EXPECT_EQ(shown.text_at(8, 24, 30), " C R R ");
  EXPECT_EQ(shown.fg_at(8, 25, 30), "AACCCC");
  EXPECT_EQ(shown.text_at(9, 12, 18), " X Y Z ");
  // A guess without any match has its marks blanked, whereas row 11, which was not reached, keeps
  // them.
  EXPECT_EQ(shown.text_at(9, 24, 30), "       ");
  EXPECT_EQ(shown.text_at(10, 12, 18), " A B C ");
  EXPECT_EQ(shown.text_at(10, 24, 30), " C C C ");
  EXPECT_EQ(shown.text_at(11, 12, 18), " \xFE \xFE \xFE ");
  EXPECT_EQ(shown.text_at(11, 24, 30), " \xFE \xFE \xFE ");
  EXPECT_EQ(state.game.guesses_used, 3);
  EXPECT_EQ(shown.text_at(18, 10, 21), "YOU GOT IT!!");
}

TEST(PlayGame, AGuessGivenUpGetsNoClues) {
  HeadlessConsole con;
  RunState state;
  state.level = 2;
  script_code(con, 2, "ABCD");
  con.press_text("DCBA\rAB\x1B");
  con.press("k");
  play([&] { play_game(con, state); });
  const Seen shown = seen_at_last_key(con);
  EXPECT_EQ(shown.text_at(7, 25, 32), "R R R R ");
  // The letters typed before Esc stay on the board, and the clue marks of that row are untouched,
  // since clues are only shown for a submitted guess.
  EXPECT_EQ(shown.text_at(8, 10, 18), " A B \xFE \xFE ");
  EXPECT_EQ(shown.text_at(8, 24, 32), " \xFE \xFE \xFE \xFE ");
  EXPECT_EQ(state.game.guesses_used, 1);
  EXPECT_EQ(shown.text_at(19, 10, 29), "THE ANSWER WAS: ABCD");
}

TEST(PlayGame, TheNextGameStartsAfreshAndTheCountsAddUp) {
  HeadlessConsole con;
  RunState state;
  state.level = 3;
  script_code(con, 3, "EDCBA");
  con.press(escape_key);
  con.press("k");
  play([&] { play_game(con, state); });
  // Scripted only now, when the first game has used up its own numbers and keys. Console and state
  // are kept, so leftovers such as gave_up would show.
  script_code(con, 3, "ABCDE");
  con.press_text("ABCDE\r");
  con.press("k");
  play([&] { play_game(con, state); });
  const Seen shown = seen_at_last_key(con);
  EXPECT_EQ(state.game.code, "ABCDE");
  EXPECT_EQ(state.game.guesses_used, 1);
  EXPECT_FALSE(state.game.gave_up);
  EXPECT_EQ(shown.text_at(20, 10, 21), "YOU GOT IT!!");
  EXPECT_EQ(state.stats.played[3], 2);
  EXPECT_EQ(state.stats.won[3], 1);
}

// The end of a lost level 1 game, with the board drawn.
struct Ending {
  HeadlessConsole con;
  RunState state;
  Ending() {
    draw_board(con, state);
    // All eight guesses of level 1 are used and the last one differs from the code, which makes
    // the game lost without having been given up.
    state.game = GameState{"ABC", "ABD", 8, false};
  }
};

TEST(EndGame, KeysTypedBeforeTheWaitAreDropped) {
  Ending e;
  // If these were not flushed, the x would end the wait at once and Page Up would be left over,
  // which keys_left reports.
  e.con.type_ahead("x");
  e.con.type_ahead(extended_key(scan::down));
  e.con.press(extended_key(scan::page_up));  // any key ends the wait, extended ones too
  play([&] { end_game(e.con, e.state); });
  EXPECT_FALSE(e.con.keys_left());
  EXPECT_EQ(sounds(e.con.log()), low_tone);
}

TEST(EndGame, EveryPollOfTheWaitDrawsOneRandomNumber) {
  std::vector<long> draws;
  for (const int idle : {0, 5, 50}) {
    // The game state is set directly and no code is drawn, so the draws counted below come from
    // the wait alone.
    Ending e;
    e.con.type_ahead("x");  // taken by the flush, which draws nothing
    e.con.wait_rests(idle);
    e.con.press("k");
    play([&] { end_game(e.con, e.state); });
    // No key waits at any poll of the wait, so each poll rests once.
    const long drawn = static_cast<long>(e.con.draws().size());
    EXPECT_EQ(drawn, e.con.input_rests()) << idle;
    // The poll that comes before the key arrives adds one: 5 idle rests give 6 draws, 50 give 51.
    EXPECT_EQ(drawn, idle + 1) << idle;
    draws.push_back(drawn);
  }
  EXPECT_EQ(draws[1] - draws[0], 5);
  EXPECT_EQ(draws[2] - draws[0], 50);
}

}  // namespace
