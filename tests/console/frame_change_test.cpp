// What the core works out once of each frame for every front end: the cells
// that changed, a scroll where one explains the change, and the cursor.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "console/console_core.hpp"

namespace {

// The line that is the nth of a list: every line unlike its neighbours.
std::string nth_line(int n) { return std::string(30, static_cast<char>('A' + n)); }

// A screen with the lines first..last of a list on rows first..last.
TextScreen lines(int first, int last) {
  TextScreen screen;
  for (int r = first; r <= last; ++r) {
    screen.move_cursor(r, 3);
    screen.print_text(nth_line(r));
  }
  return screen;
}

int cells_changed(const CellMask& mask) {
  int n = 0;
  for (const std::uint64_t row : mask) n += std::popcount(row);
  return n;
}

TEST(FrameChange, OnlyTheCellsThatDifferAreChanged) {
  TextScreen shown;
  TextScreen next;
  next.move_cursor(7, 40);
  next.print_text("x");
  const FrameChange same = frame_change(shown.cells(), shown.cells(), false, {}, {});
  EXPECT_FALSE(same.any());
  const FrameChange one = frame_change(shown.cells(), next.cells(), false, {}, {});
  EXPECT_TRUE(one.changed(7, 40));
  EXPECT_EQ(cells_changed(one.cells), 1);
  EXPECT_FALSE(one.scrolled);
  // The cursor alone is a change to show; its cell is not.
  const FrameChange moved = frame_change(shown.cells(), shown.cells(), false, {}, {3, 4, true});
  EXPECT_TRUE(moved.any());
  EXPECT_EQ(cells_changed(moved.cells), 0);
}

TEST(FrameChange, WithoutAPictureEveryCellIsChangedAndNothingScrolls) {
  const TextScreen screen = lines(1, 24);
  const FrameChange change = frame_change(screen.cells(), screen.cells(), true, {}, {});
  EXPECT_TRUE(change.whole);
  EXPECT_EQ(cells_changed(change.cells), 25 * 40);
  EXPECT_FALSE(change.scrolled);
}

TEST(FrameChange, RowsMovedUpOneAreAScrollAndOnlyWhatDiffersAfterItIsDrawn) {
  // The main menu rising: every line one row higher, a new one on row 24,
  // and row 25 as it was.
  TextScreen shown = lines(5, 24);
  TextScreen next;
  for (int r = 4; r <= 23; ++r) {
    next.move_cursor(r, 3);
    next.print_text(nth_line(r + 1));
  }
  next.move_cursor(24, 3);
  next.print_text("new");
  for (TextScreen* s : {&shown, &next}) {
    s->move_cursor(25, 1);
    s->print_text("bottom");
  }
  const FrameChange change = frame_change(shown.cells(), next.cells(), false, {}, {});
  ASSERT_TRUE(change.scrolled);
  EXPECT_GT(cells_changed(change.cells), 100) << "unscrolled, most lines differ";
  EXPECT_EQ(change.after_scroll[23], (std::uint64_t{1} << 40) - 1) << "row 24 comes in blank";
  EXPECT_EQ(cells_changed(change.after_scroll), 40) << "after the scroll only row 24 is left";
  EXPECT_EQ(change.after_scroll[24], 0U) << "row 25 never scrolls";
}

TEST(FrameChange, AFewRowsThatHappenToMatchTheRowBelowAreNoScroll) {
  // Two short lines change; moving every row up would spare too little.
  TextScreen shown;
  TextScreen next;
  shown.move_cursor(10, 1);
  shown.print_text("ab");
  next.move_cursor(9, 1);
  next.print_text("ab");
  const FrameChange change = frame_change(shown.cells(), next.cells(), false, {}, {});
  EXPECT_FALSE(change.scrolled);
}

}  // namespace
