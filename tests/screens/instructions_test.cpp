#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "screens/screens.hpp"
#include "tests/support/screen_text.hpp"

namespace {

const Key page_down = extended_key(scan::page_down);
const Key page_up = extended_key(scan::page_up);
const Key home = extended_key(scan::home);
const Key end = extended_key(scan::end);
const Key esc = "\x1b";

RunState with_help_text() {
  RunState state;
  // The screen takes its text from the state, so this has to be filled before show_instructions is
  // called.
  state.help_text = instruction_text();
  return state;
}

// The console as the main menu leaves it: light green on black.
void enter_from_menu(HeadlessConsole& con) {
  // Colour 10 is neither of the text colours the screen is expected to use, 0 and 14, so text
  // printed without setting a colour first would show up in the colour checks.
  con.set_colors(10, 0);
  con.clear_screen();
}

// The eight text rows of a page, 5 to 19, as the player reads them.
std::vector<std::string> page_text(const Seen& p) {
  std::vector<std::string> lines;
  // Text stands on every second row, so 5, 7, up to 19 gives eight lines. Column 40 is left out
  // because a help line is 39 characters, and the strings must match in length to compare equal.
  for (int row = 5; row <= 19; row += 2) lines.push_back(p.text_at(row, 1, 39));
  return lines;
}

// The first help line shown on a page, found by its text.
int top_line_of(const Seen& p, const HelpText& help) {
  // Help lines count from 1, which leaves 0 free to mean that no line matched. If two lines had
  // the same text, the lower number would be returned.
  for (int line = 1; line <= help.line_count; ++line) {
    if (p.text_at(5, 1, 39) == help.lines[static_cast<std::size_t>(line)]) return line;
  }
  return 0;
}

const std::vector<std::string> fifth_page = {
    "SHOWS ON THE SCREEN, BUT IF YOU WISH,  ", "YOU MAY ENTER NO LETTER OR A LETTER    ",
    "OUTSIDE THAT RANGE.  IN FACT, IT IS    ", "OFTEN HELPFUL TO ENTER WRONG LETTERS   ",
    "ON PURPOSE IN ORDER TO ISOLATE CORRECT ", "ONES. FOR EXAMPLE, IF YOU GUESS 'A B D'",
    "AND THE RESULT IS 'C C', YOU MIGHT THEN", "ENTER 'A B X' OR 'A B \xFE' TO SEE IF 'A' ",
};
const std::vector<std::string> sixth_page = {
    "AND 'B' WERE THE CORRECT LETTERS.      ",
    "  THAT'S THE ONLY HINT YOU GET.  THE   ",
    "REST IS A MATTER OF LOGIC AND PRACTICE.",
    "GOOD LUCK PLAYING VEXILAR TIRVEN!      ",
    std::string(39, ' '),
    std::string(39, ' '),
    std::string(39, ' '),
    std::string(39, ' '),
};

TEST(Instructions, HelpTextHas44LinesOf39CharactersWithTheMarkInLine40) {
  const HelpText help = instruction_text();
  EXPECT_EQ(help.line_count, 44);
  for (int line = 1; line <= 44; ++line) {
    EXPECT_EQ(help.lines[static_cast<std::size_t>(line)].size(), 39u) << line;
  }
  // Index 22 counts from 0, so this is the 23rd character, the one checked on the screen at row
  // 19, column 23.
  EXPECT_EQ(help.lines[40][22], '\xFE');
}

TEST(Instructions, OpensOnTheFirstPageBetweenTheGreenBars) {
  HeadlessConsole con;
  RunState state = with_help_text();
  enter_from_menu(con);
  con.press(esc);
  play([&] { show_instructions(con, state); });
  // Key 0 is the Esc, so this is the first page as it stood before any key was handled.
  const Seen shown = seen_at_key(con, 0);

  const std::string text =
      "                                        \n"
      "    VEXILAR   TIRVEN   INSTRUCTIONS     \n"
      "                                        \n"
      "                                        \n"
      "  IN THIS GAME, THE COMPUTER GENERATES  \n"
      "                                        \n"
      "A RANDOM LETTER CODE, AND YOU TRY TO    \n"
      "                                        \n"
      "GUESS IT.  YOU GET CLUES TO HELP YOU    \n"
      "                                        \n"
      "ALONG. IF YOU GUESS A LETTER CORRECTLY, \n"
      "                                        \n"
      "THE COMPUTER PRINTS AN 'R'.  IF THAT    \n"
      "                                        \n"
      "LETTER IS ALSO IN THE CORRECT POSITION, \n"
      "                                        \n"
      "THE COMPUTER PRINTS A 'C'. FOR EXAMPLE, \n"
      "                                        \n"
      "IF THE CODE IS 'B F E D' AND YOU GUESS  \n"
      "                                        \n"
      "                                        \n"
      "     PgUp, PgDn page through text.      \n"
      "       <ESC> returns to the menu.       \n"
      "                                        \n"
      "                                        \n";
  // One hex digit a cell: 0 is the black text on the bars, E is colour 14, yellow. Cells holding a
  // space appear as a space here, so this map says nothing of their colour.
  const std::string fg =
      "                                        \n"
      "    0000000   000000   000000000000     \n"
      "                                        \n"
      "                                        \n"
      "  EE EEEE EEEEE EEE EEEEEEEE EEEEEEEEE  \n"
      "                                        \n"
      "E EEEEEE EEEEEE EEEEE EEE EEE EEE EE    \n"
      "                                        \n"
      "EEEEE EEE  EEE EEE EEEEE EE EEEE EEE    \n"
      "                                        \n"
      "EEEEEE EE EEE EEEEE E EEEEEE EEEEEEEEEE \n"
      "                                        \n"
      "EEE EEEEEEEE EEEEEE EE EEEE  EE EEEE    \n"
      "                                        \n"
      "EEEEEE EE EEEE EE EEE EEEEEEE EEEEEEEEE \n"
      "                                        \n"
      "EEE EEEEEEEE EEEEEE E EEEE EEE EEEEEEEE \n"
      "                                        \n"
      "EE EEE EEEE EE EE E E EE EEE EEE EEEEE  \n"
      "                                        \n"
      "                                        \n"
      "     00000 0000 0000 0000000 00000      \n"
      "       00000 0000000 00 000 00000       \n"
      "                                        \n"
      "                                        \n";
  // 2 is green. The bars fill rows 1 to 3 and 21 to 24 but stop at column 39, so column 40 stays
  // black in each of them.
  const std::string bg =
      "2222222222222222222222222222222222222220\n"
      "2222222222222222222222222222222222222220\n"
      "2222222222222222222222222222222222222220\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "2222222222222222222222222222222222222220\n"
      "2222222222222222222222222222222222222220\n"
      "2222222222222222222222222222222222222220\n"
      "2222222222222222222222222222222222222220\n"
      "0000000000000000000000000000000000000000\n";
  EXPECT_EQ(shown.screen_text(), text);
  EXPECT_EQ(shown.screen_fg(), fg);
  EXPECT_EQ(shown.screen_bg(), bg);
  EXPECT_FALSE(shown.cursor().visible);
  EXPECT_EQ(beeps(con.log()), 0);
}

TEST(Instructions, PgDnFromTheFifthPageShowsTheLastFourLinesAndBlankRows) {
  HeadlessConsole con;
  RunState state = with_help_text();
  enter_from_menu(con);
  con.press({page_down, page_down, page_down, page_down});
  con.press(esc);
  play([&] { show_instructions(con, state); });
  // Read after Esc has ended the screen: leaving it does not clear the page.
  const Seen fifth = seen(con);
  EXPECT_EQ(page_text(fifth), fifth_page);
  // Line 40 holds the empty-slot mark in column 23 of its row.
  EXPECT_EQ(fifth.text_at(19, 23, 23), "\xFE");

  HeadlessConsole more;
  enter_from_menu(more);
  more.press({page_down, page_down, page_down, page_down, page_down, esc});
  play([&] { show_instructions(more, state); });
  EXPECT_EQ(page_text(seen_at_last_key(more)), sixth_page);
  const Seen sixth = seen(more);
  // Rows 13 to 19 are the four blank ones. Unlike the full colour map above, row_fg gives the
  // colour of cells holding spaces too, so this shows that they carry the text colour.
  for (int row = 13; row <= 19; row += 2) {
    EXPECT_EQ(sixth.row_fg(row).substr(0, 39), std::string(39, 'E')) << row;
  }
  EXPECT_EQ(beeps(more.log()), 0);
}

TEST(Instructions, PagesMoveByPgUpPgDnHomeAndEndAndBeepAtEitherEnd) {
  HeadlessConsole con;
  RunState state = with_help_text();
  enter_from_menu(con);
  const std::vector<Key> keys = {page_up,   page_down, page_down, page_down, page_down,
                                 page_down, page_down, end,       page_up,   home,
                                 home,      end,       page_up,   esc};
  con.press(keys);
  play([&] { show_instructions(con, state); });

  std::vector<int> top_lines;
  for (const Seen& p : seen_at_keys(con)) top_lines.push_back(top_line_of(p, state.help_text));
  std::vector<int> beeps_before;
  for (const KeyArrival& arrival : con.arrivals()) {
    // log_entries is how long the log was when the key arrived, so the part before it holds just
    // the beeps made by earlier keys. The counts are therefore running totals: the PgUp on page
    // one raises the second entry and those after it.
    const auto logged = con.log().begin() + static_cast<std::ptrdiff_t>(arrival.log_entries);
    beeps_before.push_back(beeps(std::vector<std::string>(con.log().begin(), logged)));
  }
  // The page on view when each key was pressed.
  EXPECT_EQ(top_lines, (std::vector<int>{1, 1, 9, 17, 25, 33, 41, 41, 41, 33, 1, 1, 41, 33}));
  // PgUp on the first page and PgDn on the sixth each beep once; nothing else does.
  EXPECT_EQ(beeps_before, (std::vector<int>{0, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2}));
  // Esc was the last key queued, so an empty queue shows that the screen did not return early.
  EXPECT_FALSE(con.keys_left());
}

TEST(Instructions, PgDnDrawsFromTheBottomRowUpAndTheOthersFromTheTopDown) {
  // The drawing order shows in where the cursor is left: a page drawn
  // bottom-up ends after line 39 of row 5, one drawn top-down below row 19.
  const std::vector<std::pair<std::vector<Key>, std::pair<int, int>>> cases = {
      {{}, {20, 1}},
      {{page_down}, {5, 40}},
      {{page_down, page_down, page_down, page_down, page_down}, {5, 40}},
      {{page_down, page_up}, {20, 1}},
      {{page_down, home}, {20, 1}},
      {{page_down, end}, {20, 1}},
  };
  // The cursor can tell the drawing order only because nothing is printed after the page text,
  // neither by the bars nor on leaving with Esc.
  for (const auto& [keys, cursor] : cases) {
    HeadlessConsole con;
    RunState state = with_help_text();
    enter_from_menu(con);
    con.press(keys);
    con.press(esc);
    play([&] { show_instructions(con, state); });
    const NextText next = next_text(con);
    EXPECT_EQ(next.row, cursor.first) << keys.size();
    EXPECT_EQ(next.column, cursor.second) << keys.size();
  }
}

TEST(Instructions, AnyOtherKeyBeepsAndRedrawsTheSamePage) {
  for (const Key& other :
       {Key("\r"), Key("a"), Key("7"), extended_key(scan::up), extended_key(scan::left)}) {
    SCOPED_TRACE(testing::PrintToString(other));
    HeadlessConsole con;
    RunState state = with_help_text();
    enter_from_menu(con);
    // PgDn comes first for a reason: it leaves the cursor on row 5, so finding it on row 20 at the
    // end proves that the other key redrew the page. On the first page the cursor would be on row
    // 20 already.
    con.press({page_down, other, esc});
    play([&] { show_instructions(con, state); });
    EXPECT_EQ(beeps(con.log()), 1);
    EXPECT_EQ(top_line_of(seen_at_last_key(con), state.help_text), 9);
    // Redrawn top-down: the cursor is below the last text row.
    EXPECT_EQ(next_text(con).row, 20);
  }
}

TEST(Instructions, KeysTypedWhileAPageIsDrawnAreDiscardedAndEachVisitStartsOnPageOne) {
  HeadlessConsole con;
  RunState state = with_help_text();
  enter_from_menu(con);
  con.press(page_down);
  con.type_ahead(page_down);
  con.type_ahead("a");
  con.press(esc);
  play([&] { show_instructions(con, state); });
  EXPECT_EQ(seen(con).text_at(5, 1, 39), state.help_text.lines[9]);
  EXPECT_EQ(beeps(con.log()), 0);

  enter_from_menu(con);
  con.press(esc);
  play([&] { show_instructions(con, state); });
  EXPECT_EQ(seen(con).text_at(5, 1, 39), state.help_text.lines[1]);
}

}  // namespace
