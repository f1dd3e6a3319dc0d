// Typing one guess into the board: slots, letters, space, rejected keys, and
// which keys typed ahead survive.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/game.hpp"
#include "tests/support/screen_text.hpp"

namespace {

const Key enter_key = "\r";
const Key escape_key = "\x1B";
const Key right_key = extended_key(scan::right);
const Key left_key = extended_key(scan::left);
const std::string mark = "\xFE";

Key ch(int code) { return Key(1, static_cast<char>(code)); }

// A board drawn for the level, with some guesses already used.
struct Entry {
  HeadlessConsole con;
  RunState state;

  Entry(int level, int guesses_used) {
    state.level = level;
    draw_board(con, state);
    state.game.guesses_used = guesses_used;
  }
  int row() const { return guess_row(state.level, state.game.guesses_used + 1); }
  // Types the keys of the script into the board until entry returns.
  void enter() {
    play([&] { enter_guess(con, state); });
  }
  // What the slots of a row show, one character per slot.
  std::string slots(int row) {
    const Seen s = seen(con);
    std::string out;
    for (int p = 0; p < state.level + 2; ++p) {
      const int col = slot_column(state.level, p);
      out += s.text_at(row, col, col);
    }
    return out;
  }
  std::string slot_fg(int row) {
    const Seen s = seen(con);
    std::string out;
    for (int p = 0; p < state.level + 2; ++p) {
      const int col = slot_column(state.level, p);
      out += s.fg_at(row, col, col) + s.bg_at(row, col, col);
    }
    return out;
  }
  // The column of the slot cursor the player saw when the last key came.
  int cursor_at_last_key() const { return seen_at_last_key(con).cursor().column; }
};

const std::string click = tone_entry(200, 1);

TEST(EnterGuess, EnterAloneSubmitsEmptySlotsAndCountsTheGuess) {
  Entry e(2, 3);
  const std::string row_before = seen(e.con).row_text(10);
  e.con.press(enter_key);
  e.enter();
  EXPECT_EQ(e.state.game.guess, "    ");
  EXPECT_EQ(e.state.game.guesses_used, 4);
  EXPECT_FALSE(e.state.game.gave_up);
  EXPECT_TRUE(sounds(e.con.log()).empty());
  EXPECT_EQ(seen(e.con).row_text(10), row_before);
  EXPECT_FALSE(seen(e.con).cursor().visible);
  // Clues are printed on this row next, in the foreground only.
  const NextText next = next_text(e.con);
  EXPECT_EQ(next.row, 10);
  EXPECT_EQ(next.fg, 10);
  EXPECT_EQ(next.bg, 0);
}

TEST(EnterGuess, LettersAreEchoedInTheLevelColorWithAClickEach) {
  Entry e(1, 0);
  e.con.press_text("aZc");  // lower case becomes capital; Z lies outside A to J
  e.con.press(enter_key);
  e.enter();
  EXPECT_EQ(e.state.game.guess, "AZC");
  const Seen s = seen(e.con);
  EXPECT_EQ(s.text_at(8, 12, 18), " A Z C ");
  EXPECT_EQ(s.fg_at(8, 13, 17), "97979");
  EXPECT_EQ(s.bg_at(8, 12, 18), "0000000");
  EXPECT_EQ(sounds(e.con.log()), (std::vector<std::string>{click, click, click}));
  EXPECT_EQ(e.state.game.guesses_used, 1);
}

TEST(EnterGuess, TheSlotCursorWrapsBothWays) {
  const struct {
    int level;
    std::vector<Key> keys;
    const char* guess;
    int final_slot;
  } cases[] = {
      {1, {"A", "B", "C", "D"}, "DBC", 1},  // a letter on the last slot goes on at slot 0
      {1, {right_key, right_key, right_key, "X"}, "X  ", 1},
      {1, {left_key, "X"}, "  X", 0},
      {4, {left_key, "X"}, "     X", 0},
      {4, {left_key, left_key, "Q", right_key, "W"}, "W   Q ", 1},
      {2, {"A", left_key, "B"}, "B   ", 1},  // a letter replaces the one in its slot
      {3, {right_key, left_key, left_key, right_key, "K"}, "K    ", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + " guess '" + c.guess + "'");
    Entry e(c.level, 0);
    const int row = e.row();
    e.con.press(c.keys);
    e.con.press(enter_key);
    e.enter();
    EXPECT_EQ(e.state.game.guess, c.guess);
    std::string shown = c.guess;
    for (char& s : shown) s = s == ' ' ? mark[0] : s;
    EXPECT_EQ(e.slots(row), shown);
    EXPECT_EQ(e.cursor_at_last_key(), slot_column(c.level, c.final_slot));
  }
}

TEST(EnterGuess, SpaceRedrawsTheMarkInLightGreyAndEmptiesTheSlot) {
  Entry e(2, 1);  // entry row 8
  e.con.press({"A", "B", left_key, " ", enter_key});
  e.enter();
  // What is submitted is what the board shows: the B is gone from both.
  EXPECT_EQ(e.state.game.guess, "A   ");
  EXPECT_EQ(e.slots(8), "A" + mark + mark + mark);
  EXPECT_EQ(e.slot_fg(8), "A0707070");
  // The space did not move the cursor off slot 1.
  EXPECT_EQ(e.cursor_at_last_key(), 13);
  EXPECT_EQ(next_text(e.con).fg, 10);
}

TEST(EnterGuess, TheLetterAfterASpaceGoesIntoTheSameSlot) {
  Entry e(1, 0);
  e.con.press({" ", " ", "E", enter_key});
  e.enter();
  EXPECT_EQ(e.state.game.guess, "E  ");
  EXPECT_EQ(e.slots(8), "E" + mark + mark);
}

TEST(EnterGuess, OtherKeysBeepOrPassSilentlyAndChangeNothing) {
  const struct {
    Key key;
    int beeps;
  } cases[] = {
      {"1", 1},
      {"!", 1},
      {",", 1},
      {ch(8), 1},
      {ch(9), 1},
      {ch(1), 1},
      {ch(91), 1},
      {ch(96), 1},
      {ch(123), 1},
      {ch(127), 1},
      {ch(128), 1},
      {ch(200), 1},
      {ch(254), 1},
      {ch(255), 1},
      {extended_key(scan::up), 0},
      {extended_key(scan::down), 0},
      {extended_key(scan::home), 0},
      {extended_key(scan::end), 0},
      {extended_key(scan::page_up), 0},
      {extended_key(scan::page_down), 0},
      {extended_key(59), 0},  // F1
      {extended_key(65), 0},  // F7: its scan code is the code of "A"
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("key " + std::to_string(static_cast<unsigned char>(c.key.back())) + " of " +
                 std::to_string(c.key.size()));
    Entry e(1, 0);
    const std::string row_before = seen(e.con).row_text(8);
    e.con.press({"A", left_key, c.key, enter_key});
    e.enter();
    EXPECT_EQ(beeps(e.con.log()), c.beeps);
    EXPECT_EQ(sounds(e.con.log()).size(), static_cast<std::size_t>(1 + c.beeps));  // the click of A
    EXPECT_EQ(e.state.game.guess, "A  ");
    EXPECT_EQ(e.slots(8), "A" + mark + mark);
    EXPECT_EQ(seen(e.con).row_text(8).substr(18), row_before.substr(18));
    EXPECT_EQ(e.cursor_at_last_key(), 13);  // still on slot 0
  }
}

TEST(EnterGuess, EscGivesUpAndKeepsTheLettersTyped) {
  Entry e(3, 2);  // entry row 8
  e.con.press({"A", "B", escape_key});
  e.enter();
  EXPECT_TRUE(e.state.game.gave_up);
  EXPECT_EQ(e.state.game.guesses_used, 2);
  EXPECT_EQ(e.state.game.guess, "AB   ");
  EXPECT_EQ(e.slots(8), "AB" + mark + mark + mark);
  EXPECT_FALSE(seen(e.con).cursor().visible);
  const NextText next = next_text(e.con);
  EXPECT_EQ(next.row, 8);
  EXPECT_EQ(next.fg, 11);
  EXPECT_EQ(next.bg, 0);
}

// A pressed key arrives while entry waits; a key typed ahead is already
// waiting when entry looks, and is lost to every emptying of the keyboard.
struct Scripted {
  Key key;
  bool ahead;
};

TEST(EnterGuess, KeysTypedAheadAreDroppedExceptAfterASpace) {
  const Scripted a_ahead{"A", true};
  const Scripted b_ahead{"B", true};
  const struct {
    const char* what;
    std::vector<Scripted> script;
    const char* guess;
    int guesses_used;
  } cases[] = {
      {"before entry", {a_ahead, {enter_key, false}}, "   ", 1},
      {"after a letter", {{"C", false}, b_ahead, {enter_key, false}}, "C  ", 1},
      {"after a beep", {{"1", false}, b_ahead, {enter_key, false}}, "   ", 1},
      {"after a silent key",
       {{extended_key(scan::up), false}, b_ahead, {enter_key, false}},
       "   ",
       1},
      {"after Right", {{right_key, false}, b_ahead, {enter_key, false}}, "   ", 1},
      {"after a space, one by one",
       {{" ", false}, {" ", true}, {" ", true}, b_ahead, {"x", true}, {enter_key, false}},
       "B  ",
       1},
      {"Enter after a space", {{" ", false}, {enter_key, true}}, "   ", 1},
      {"Esc after a space", {{" ", false}, {escape_key, true}}, "   ", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Entry e(1, 0);
    for (const Scripted& s : c.script) s.ahead ? e.con.type_ahead(s.key) : e.con.press(s.key);
    e.enter();
    EXPECT_EQ(e.state.game.guess, c.guess);
    EXPECT_EQ(e.state.game.guesses_used, c.guesses_used);
    EXPECT_FALSE(e.con.keys_left());
  }
}

TEST(EnterGuess, EnterAndEscReturnWithoutEmptyingTheKeyboard) {
  for (const Key& last : {enter_key, escape_key}) {
    Entry e(1, 0);
    e.con.press(last);
    e.con.type_ahead("Z");
    e.enter();
    // The Z is still waiting for whatever reads the keyboard next.
    EXPECT_EQ(e.con.read_key(), "Z");
  }
}

}  // namespace
