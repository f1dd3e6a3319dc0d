/*
 * Checks the title picture and the animation that follows it by drawing both onto a
 * HeadlessConsole and reading back its cells, frames, log, random draws and keys. The title tests
 * call show_title and look at the final screen or the pauses; the attract tests go on to
 * run_attract with the same console and state, because the moving gap is cut into the star box the
 * title left there. They script key presses before starting the animation, since a key is what
 * ends it. The helpers gap_column and gaps_seen turn the recorded frames into a list of gap
 * positions that can be compared with the expected sweep.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "screens/screens.hpp"
#include "tests/support/screen_text.hpp"

namespace {

// 17 stars, the width of the box: with 11 spaces before and 12 after they fill a 40-column row, so
// the box covers columns 12 to 28.
const std::string stars = "*****************";

TEST(Title, DrawsTheStarBoxWithTheCyanPanelAndTheTwoWords) {
  HeadlessConsole con;
  RunState state;
  show_title(con, state);
  const Seen shown = seen(con);

  // The first string is row 1, so the box takes rows 2 to 11 and the two lines of text below it
  // are rows 15 and 16.
  const std::string text =
      "                                        \n"
      "           *****************            \n"
      "           *               *            \n"
      "           *               *            \n"
      "           *               *            \n"
      "           *    VEXILAR    *            \n"
      "           *    TIRVEN     *            \n"
      "           *               *            \n"
      "           *               *            \n"
      "           *               *            \n"
      "           *****************            \n"
      "                                        \n"
      "                                        \n"
      "                                        \n"
      "     GUESS THE SECRET LETTER CODE       \n"
      "          FREE SOFTWARE - MIT           \n"
      "                                        \n"
      "                                        \n"
      "                                        \n"
      "                                        \n"
      "                                        \n"
      "                                        \n"
      "                                        \n"
      "                                        \n"
      "                                        \n";
  // One hex digit per character gives its colour, and a space in the text stays a space here. The
  // colour of blanks is therefore not covered by this dump; fg_at does report it, as the next test
  // uses.
  const std::string fg =
      "                                        \n"
      "           EEEEEEEEEEEEEEEEE            \n"
      "           E               E            \n"
      "           E               E            \n"
      "           E               E            \n"
      "           E    0000000    E            \n"
      "           E    000000     E            \n"
      "           E               E            \n"
      "           E               E            \n"
      "           E               E            \n"
      "           EEEEEEEEEEEEEEEEE            \n"
      "                                        \n"
      "                                        \n"
      "                                        \n"
      "     AAAAA AAA AAAAAA AAAAAA AAAA       \n"
      "          AAAA AAAAAAAA A AAA           \n"
      "                                        \n"
      "                                        \n"
      "                                        \n"
      "                                        \n"
      "                                        \n"
      "                                        \n"
      "                                        \n"
      "                                        \n"
      "                                        \n";
  // Unlike the foreground dump, this one has a digit for blank cells too, which is how the panel
  // shows around the words. It fills rows 4 to 9 and leaves rows 3 and 10 black inside the border.
  const std::string bg =
      "0000000000000000000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000000000000000000000000000000000\n"
      "0000000000000333333333333300000000000000\n"
      "0000000000000333333333333300000000000000\n"
      "0000000000000333333333333300000000000000\n"
      "0000000000000333333333333300000000000000\n"
      "0000000000000333333333333300000000000000\n"
      "0000000000000333333333333300000000000000\n"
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
      "0000000000000000000000000000000000000000\n";
  EXPECT_EQ(shown.screen_text(), text);
  EXPECT_EQ(shown.screen_fg(), fg);
  EXPECT_EQ(shown.screen_bg(), bg);
}

TEST(Title, CreditAndRightsLinesFillTheirColumnsInLightGreen) {
  HeadlessConsole con;
  RunState state;
  show_title(con, state);
  const Seen shown = seen(con);
  // Credit: 28 characters over columns 6 to 33; rights: 19 over columns 11 to 29.
  EXPECT_NE(shown.text_at(15, 6, 6), " ");
  EXPECT_NE(shown.text_at(15, 33, 33), " ");
  // Both ends of a range are included: columns 1 to 5 give 5 blanks and 34 to 40 give 7, together
  // 12. With the non-blank checks at 6 and 33 this pins the line's exact extent.
  EXPECT_EQ(shown.text_at(15, 1, 5) + shown.text_at(15, 34, 40), spaces(12));
  // All 28 cells must be light green, including the spaces between the words.
  EXPECT_EQ(shown.fg_at(15, 6, 33), std::string(28, 'A'));
  EXPECT_NE(shown.text_at(16, 11, 11), " ");
  EXPECT_NE(shown.text_at(16, 29, 29), " ");
  // 10 blanks on the left and 11 on the right make 21.
  EXPECT_EQ(shown.text_at(16, 1, 10) + shown.text_at(16, 30, 40), spaces(21));
  EXPECT_EQ(shown.fg_at(16, 11, 29), std::string(19, 'A'));
}

TEST(Title, HoldsThePictureForAFixedPauseWithoutReadingKeys) {
  HeadlessConsole con;
  RunState state;
  con.type_ahead("x");
  show_title(con, state);
  // One pause with the whole title on view; before it, only the frames the
  // drawing passed through, each held for a frame time.
  ASSERT_FALSE(con.log().empty());
  EXPECT_EQ(con.log().back(), "rest 2000");
  // Writing i + 1 < size() leaves out the last entry, the long pause checked above, and cannot
  // wrap around as size() - 1 would on an empty log.
  for (std::size_t i = 0; i + 1 < con.log().size(); ++i) EXPECT_EQ(con.log()[i], "rest 16") << i;
  const std::size_t frames_before_looking = con.frames().size();
  con.look();
  // If drawing were still pending when the pause began, looking now would add a frame and the
  // count would grow.
  EXPECT_EQ(con.frames().size(), frames_before_looking) << "the title was whole before the pause";
  EXPECT_EQ(con.input_rests(), 0);
  EXPECT_TRUE(con.draws().empty());
  EXPECT_FALSE(seen(con).cursor().visible);
  const NextText next = next_text(con);
  // Row 17 follows the rights line on row 16, and colour 10 is the A of the dumps.
  EXPECT_EQ(next.row, 17);
  EXPECT_EQ(next.fg, 10);
  EXPECT_EQ(next.bg, 0);
  // The key typed during the title is still waiting.
  EXPECT_EQ(con.read_key(), "x");
}

// The start column of the gap on the top star row in a frame, 0 when whole.
int gap_column(const Seen& frame) {
  // Strings count from 0, so index 11 is column 12, the first star.
  const std::size_t at = frame.row_text(2).find("   ", 11);
  // The last place for a three-wide gap is index 25, columns 26 to 28. On a whole row the search
  // first succeeds at index 28, in the margin right of the box, which must not count as a gap.
  if (at == std::string::npos || at > 25) return 0;
  EXPECT_EQ(frame.row_text(11).find("   ", 11), at) << "the bottom row moves with the top row";
  // Back to a column counted from 1. A real gap gives at least 12, so 0 is free to mean a whole
  // row.
  return static_cast<int>(at) + 1;
}

// The gaps in the frames shown from the first-th on.
std::vector<int> gaps_seen(const HeadlessConsole& con, std::size_t first) {
  std::vector<int> gaps;
  for (const Seen& frame : frames_seen(con, first)) {
    // Frames with the row whole are dropped, so the result lists gap positions in order of
    // appearance.
    if (const int column = gap_column(frame); column != 0) gaps.push_back(column);
  }
  return gaps;
}

TEST(Attract, GapSweepsRightToColumn26AndBackTo12DrawingOneRandomNumberPerPoll) {
  HeadlessConsole con;
  RunState state;
  show_title(con, state);
  // Marks where the title's frames end. A title frame whose top row was still blank would read as
  // a gap at column 12 and spoil the list.
  const std::size_t title_frames = con.frames().size();
  // The key arrives after 30 rests without one, so the poll that finds it is the 31st.
  con.wait_rests(30);
  con.press("k");
  play([&] { run_attract(con, state); });

  std::vector<int> expected;
  // 15 positions going right, 14 coming back and 2 of the next sweep make 31, one per poll. The
  // turning points 26 and 12 are not repeated.
  for (int c = 12; c <= 26; ++c) expected.push_back(c);
  for (int c = 25; c >= 12; --c) expected.push_back(c);
  expected.insert(expected.end(), {13, 14});
  EXPECT_EQ(gaps_seen(con, title_frames), expected);
  // Every poll blanks one gap, and every poll draws one number.
  EXPECT_EQ(con.draws().size(), expected.size());
  const Seen shown = seen(con);
  // The last gap must be filled in again before the animation returns, in the stars' own colour.
  EXPECT_EQ(shown.row_text(2), spaces(11) + stars + spaces(12));
  EXPECT_EQ(shown.row_text(11), spaces(11) + stars + spaces(12));
  EXPECT_EQ(shown.fg_at(2, 12, 28), std::string(17, 'E'));
  EXPECT_EQ(shown.fg_at(11, 12, 28), std::string(17, 'E'));
  EXPECT_FALSE(con.keys_left());
}

TEST(Attract, ShowsThePromptUnderTheBoxAndIgnoresKeysTypedDuringTheTitle) {
  HeadlessConsole con;
  RunState state;
  show_title(con, state);
  const std::size_t title_frames = con.frames().size();
  // These two keys are already waiting when the animation starts, one plain and one extended, so
  // the flush has to remove both kinds.
  con.type_ahead("x");
  con.type_ahead(extended_key(scan::down));
  con.press("k");
  play([&] { run_attract(con, state); });
  const Seen shown = seen(con);

  EXPECT_EQ(shown.row_text(22), spaces(11) + "_________________" + spaces(12));
  // The prompt is 17 columns wide like the box, and its colours are checked under the blanks as
  // well.
  EXPECT_EQ(shown.fg_at(22, 12, 28), std::string(17, '7'));
  EXPECT_EQ(shown.bg_at(22, 12, 28), std::string(17, '0'));
  EXPECT_EQ(shown.row_text(23), spaces(11) + " Press Something " + spaces(12));
  EXPECT_EQ(shown.fg_at(23, 12, 28), std::string(17, '1'));
  EXPECT_EQ(shown.bg_at(23, 12, 28), std::string(17, 'F'));
  // The typed keys were flushed: the pressed key ended the first poll.
  EXPECT_EQ(gaps_seen(con, title_frames), std::vector<int>{12});
  EXPECT_EQ(con.draws().size(), 1u);
  EXPECT_FALSE(shown.cursor().visible);
}

TEST(Attract, AnExtendedKeyEndsTheAnimationAndIsConsumed) {
  HeadlessConsole con;
  RunState state;
  show_title(con, state);
  const std::size_t title_frames = con.frames().size();
  con.wait_rests(3);
  con.press(extended_key(scan::up));
  play([&] { run_attract(con, state); });
  // Three rests pass before the key, so four polls move the gap from 12 to 15. The extra
  // parentheses keep the macro from splitting the list at its commas.
  EXPECT_EQ(gaps_seen(con, title_frames), (std::vector<int>{12, 13, 14, 15}));
  EXPECT_EQ(con.draws().size(), 4u);
  // An extended key must be taken whole; a leftover part would answer the next prompt.
  EXPECT_FALSE(con.keys_left());
}

}  // namespace
