#pragma once

#include <array>
#include <chrono>
#include <utility>
#include <vector>

#include "console/blinking_cursor.hpp"
#include "console/console_core.hpp"
#include "picture/glyph_font.hpp"
#include "picture/renderer.hpp"

// The frames of the screen as the PC's 360 x 400 picture, for every front
// end that shows pixels (the window, the page): the cells a frame changed
// are drawn into the picture, the blinking block cursor over them, and the
// picture's rectangles that changed are kept until the output takes them to
// scale and send. The presenter reads nothing of the screen but the frames
// it is given.
class PicturePresenter {
 public:
  using Clock = std::chrono::steady_clock;

  explicit PicturePresenter(GlyphFont font);

  // Draws what the frame changed and the cursor as it stands at now;
  // steady: the cursor does not blink (nobody sees it) and stays lit.
  void present(const FrameUpdate& update, Clock::time_point now, bool steady = false);
  // Whether any rectangle is waiting to be taken.
  bool any_changed() const { return any_changed_; }
  // The whole picture is taken at the next take, as when the output was
  // made afresh.
  void change_all();
  // The picture's rectangles drawn since the last take, one a row of
  // cells, top to bottom; and a fresh start for the next.
  std::vector<PixelRect> take_changed();
  // Milliseconds until the cursor next lights or goes dark; -1 when hidden.
  int until_blink(Clock::time_point now) const { return cursor_.until_change(now); }
  const PixelImage& picture() const { return picture_; }
  const GlyphFont& font() const { return font_; }

 private:
  // Draws one cell (row and column from 1), lit by the cursor or not.
  void render(int row, int col, const Cell& cell, bool lit);

  GlyphFont font_;
  PixelImage picture_;
  BlinkingCursor cursor_;
  // Each row's changed columns, first and last (first > last: none).
  std::array<std::pair<int, int>, screen_rows> changed_{};
  bool any_changed_ = false;
};
