#pragma once

#include <chrono>

#include "console/console_core.hpp"

// The blinking block cursor of a front end that draws it over the cells
// itself (the window, the page): lit for 250 ms, then dark as long, and lit
// afresh wherever it arrives, so that it is seen at once.
class BlinkingCursor {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int blink_ms = 250;

  // The cells to draw again for the cursor as it stands at now: the one it
  // left or went dark on (without the cursor) and the one it is lit on
  // (with it); a spot not visible means none.
  struct Redraw {
    CursorSpot unlit;
    CursorSpot lit;
  };
  // steady: the cursor does not blink (nobody sees it) and stays lit.
  Redraw follow(const CursorSpot& cursor, Clock::time_point now, bool steady = false);
  // A cell was drawn afresh: the cursor is no longer lit on it.
  void cell_drawn(int row, int col);
  // Milliseconds from now until the cursor next lights or goes dark; -1
  // when it is not shown.
  int until_change(Clock::time_point now) const;

 private:
  CursorSpot cursor_;
  Clock::time_point start_{};
  // Where the cursor is drawn lit (not visible: nowhere).
  CursorSpot lit_;
};
