/*
 * Works out from the time since the cursor last changed whether it shows, and reports a redraw
 * only when what is lit differs from the last call.
 */
#include "console/blinking_cursor.hpp"

namespace {

// Rounds up, so that waiting the time until_change gives lands in the next phase.
int milliseconds_between(std::chrono::steady_clock::time_point from,
                         std::chrono::steady_clock::time_point to) {
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(to - from).count());
}

}  // namespace

BlinkingCursor::Redraw BlinkingCursor::follow(const CursorSpot& cursor, Clock::time_point now,
                                              bool steady) {
  if (cursor != cursor_) {
    cursor_ = cursor;
    start_ = now;
  }
  // Even phases are lit, so a cursor that just moved shows at once.
  const bool on = steady || milliseconds_between(start_, now) / blink_ms % 2 == 0;
  const CursorSpot lit = cursor.visible && on ? cursor : CursorSpot{};
  Redraw redraw;
  if (lit != lit_) {
    redraw.unlit = lit_;
    redraw.lit = lit;
    lit_ = lit;
  }
  return redraw;
}

// Drawing the cell wiped the cursor; forgetting it makes the next follow light it again if it is
// due.
void BlinkingCursor::cell_drawn(int row, int col) {
  if (lit_.visible && lit_.row == row && lit_.column == col) lit_ = {};
}

int BlinkingCursor::until_change(Clock::time_point now) const {
  if (!cursor_.visible) return -1;
  return blink_ms - milliseconds_between(start_, now) % blink_ms;
}
