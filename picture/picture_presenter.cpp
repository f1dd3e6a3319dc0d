/*
 * Keeps a pixel picture in step with the frames it is given and remembers, for each row of cells,
 * the span of columns drawn since the output last took them. Every drawing goes through render,
 * which paints the cell and widens its row's span; take_changed turns the spans into rectangles
 * and empties them.
 */
#include "picture/picture_presenter.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>

PicturePresenter::PicturePresenter(GlyphFont font)
    : font_(std::move(font)), picture_(blank_picture()) {
  // A zeroed span of 0 to 0 would count as changed, so the spans must be set before the first
  // take.
  change_all();
}

void PicturePresenter::render(int row, int col, const Cell& cell, bool lit) {
  render_cell(picture_, font_, row, col, cell, lit);
  auto& [first, last] = changed_[static_cast<std::size_t>(row - 1)];
  first = std::min(first, col);
  last = std::max(last, col);
  any_changed_ = true;
}

void PicturePresenter::present(const FrameUpdate& update, Clock::time_point now, bool steady) {
  const auto cell = [&update](int row, int col) -> const Cell& {
    return update.next[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)];
  };
  for (int r = 1; r <= screen_rows; ++r) {
    if (update.change.cells[static_cast<std::size_t>(r - 1)] == 0) continue;
    for (int c = 1; c <= screen_columns; ++c) {
      if (!update.change.changed(r, c)) continue;
      render(r, c, cell(r, c), false);
      cursor_.cell_drawn(r, c);
    }
  }
  // The cursor is drawn over the cells: where it was lit, the cell comes back.
  const BlinkingCursor::Redraw redraw = cursor_.follow(update.change.cursor, now, steady);
  // The unlit cell is drawn first, so if both name the same cell it ends up lit.
  if (redraw.unlit.visible) {
    render(redraw.unlit.row, redraw.unlit.column, cell(redraw.unlit.row, redraw.unlit.column),
           false);
  }
  if (redraw.lit.visible) {
    render(redraw.lit.row, redraw.lit.column, cell(redraw.lit.row, redraw.lit.column), true);
  }
}

void PicturePresenter::change_all() {
  changed_.fill({1, screen_columns});
  any_changed_ = true;
}

std::vector<PixelRect> PicturePresenter::take_changed() {
  std::vector<PixelRect> rects;
  for (int r = 1; r <= screen_rows; ++r) {
    auto& [first, last] = changed_[static_cast<std::size_t>(r - 1)];
    if (first > last) continue;
    // One rectangle spans first to last: changes in columns 3 and 10 send all 8 cells between and
    // including them.
    rects.push_back({(first - 1) * cell_width, (r - 1) * cell_height,
                     (last - first + 1) * cell_width, cell_height});
    first = screen_columns + 1;
    last = 0;
  }
  any_changed_ = false;
  return rects;
}
