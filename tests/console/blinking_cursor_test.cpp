// The blinking cursor drawn over the cells: lit 250 ms, dark 250 ms, lit
// afresh where it arrives, and the cell it leaves drawn again.
#include <gtest/gtest.h>

#include <chrono>

#include "console/blinking_cursor.hpp"

namespace {

using Clock = BlinkingCursor::Clock;
using std::chrono::milliseconds;

const CursorSpot menu_cursor{19, 27, true};
// In a Redraw this default spot means there is nothing to draw; handed to follow() it means the
// cursor is hidden.
const CursorSpot none{};

// The time is passed into each call, so the test steps through the phases without sleeping.
TEST(BlinkingCursor, LitThenDarkEveryQuarterSecondWhereItStands) {
  BlinkingCursor cursor;
  const Clock::time_point start{};
  BlinkingCursor::Redraw redraw = cursor.follow(menu_cursor, start);
  EXPECT_EQ(redraw.lit, menu_cursor) << "lit at once where it arrives";
  EXPECT_EQ(redraw.unlit, none);
  // 100 ms into a 250 ms phase leaves 150 ms.
  EXPECT_EQ(cursor.until_change(start + milliseconds(100)), 150);
  redraw = cursor.follow(menu_cursor, start + milliseconds(100));
  EXPECT_EQ(redraw.lit, none) << "nothing to draw while it stays lit";
  EXPECT_EQ(redraw.unlit, none);
  redraw = cursor.follow(menu_cursor, start + milliseconds(260));
  EXPECT_EQ(redraw.unlit, menu_cursor) << "dark: the cell comes back";
  EXPECT_EQ(redraw.lit, none);
  // 510 ms is past the second phase's end at 500 and also 250 ms after the call at 260, so this
  // holds whether phases run from the arrival or from the late call.
  redraw = cursor.follow(menu_cursor, start + milliseconds(510));
  EXPECT_EQ(redraw.lit, menu_cursor) << "lit again";
}

// The move comes at 300 ms, when the old cell was due to go dark but was still drawn lit, so it
// must be returned as unlit. The new cell starts a full phase of its own, hence 250 ms left and
// not 200.
TEST(BlinkingCursor, AMoveDrawsTheOldCellBackAndLightsTheNewAtOnce) {
  BlinkingCursor cursor;
  const Clock::time_point start{};
  cursor.follow({8, 13, true}, start);
  const BlinkingCursor::Redraw redraw = cursor.follow({8, 15, true}, start + milliseconds(300));
  EXPECT_EQ(redraw.unlit, (CursorSpot{8, 13, true}));
  EXPECT_EQ(redraw.lit, (CursorSpot{8, 15, true}));
  EXPECT_EQ(cursor.until_change(start + milliseconds(300)), 250);
}

// The -1 is no duration: it says that no change is due, so a caller must not count it down as
// milliseconds.
TEST(BlinkingCursor, HiddenItIsNowhereAndNeverWakesAnyone) {
  BlinkingCursor cursor;
  const Clock::time_point start{};
  cursor.follow(menu_cursor, start);
  const BlinkingCursor::Redraw redraw = cursor.follow(none, start + milliseconds(10));
  EXPECT_EQ(redraw.unlit, menu_cursor);
  EXPECT_EQ(redraw.lit, none);
  EXPECT_EQ(cursor.until_change(start + milliseconds(10)), -1);
}

TEST(BlinkingCursor, ACellDrawnAfreshUnderItIsLitAgainAtTheNextFrame) {
  BlinkingCursor cursor;
  const Clock::time_point start{};
  cursor.follow(menu_cursor, start);
  // Without this call the cursor would still count as drawn, and follow() 20 ms into the lit phase
  // would return nothing to light.
  cursor.cell_drawn(19, 27);
  EXPECT_EQ(cursor.follow(menu_cursor, start + milliseconds(20)).lit, menu_cursor);
}

TEST(BlinkingCursor, SteadyItStaysLit) {
  BlinkingCursor cursor;
  const Clock::time_point start{};
  cursor.follow(menu_cursor, start);
  // The last argument asks for a steady cursor; without it, 300 ms would fall in the dark phase
  // and the cell would be returned as unlit.
  const BlinkingCursor::Redraw redraw = cursor.follow(menu_cursor, start + milliseconds(300), true);
  EXPECT_EQ(redraw.unlit, none);
  EXPECT_EQ(redraw.lit, none);
}

}  // namespace
