// The picture as the canvas takes it: the presenter's pixels in the canvas's
// byte order, and only the rectangle around what changed since it was last
// sent.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "picture/picture_presenter.hpp"
#include "web/canvas_picture.hpp"

namespace {

// A font whose every glyph lights its top left pixel only, so that the
// foreground and background of a cell both show.
GlyphFont dot_font() {
  GlyphFont font{cell_width, cell_height,
                 std::vector<std::uint8_t>(std::size_t{256} * cell_width * cell_height, 0)};
  for (int ch = 0; ch < 256; ++ch) {
    font.bits[static_cast<std::size_t>(ch) * cell_width * cell_height] = 1;
  }
  return font;
}

// The canvas's pixel at x, y as 0xRRGGBB, and whether it is opaque.
std::uint32_t canvas_pixel(const CanvasPicture& canvas, int x, int y, bool& opaque) {
  const std::size_t at =
      (static_cast<std::size_t>(y) * picture_width + static_cast<std::size_t>(x)) * 4;
  const std::vector<std::uint8_t>& rgba = canvas.rgba();
  opaque = rgba[at + 3] == 0xFF;
  return (std::uint32_t{rgba[at]} << 16) | (std::uint32_t{rgba[at + 1]} << 8) | rgba[at + 2];
}

// Presents screen as a frame after the frame shown (whole: the first).
void present(PicturePresenter& presenter, ScreenCells& shown, const TextScreen& screen,
             bool whole) {
  const FrameChange change = frame_change(shown, screen.cells(), whole, {}, {});
  presenter.present(FrameUpdate{shown, screen.cells(), change}, PicturePresenter::Clock::now());
  shown = screen.cells();
}

TEST(CanvasPicture, TheCanvasBytesAreTheRenderersPixels) {
  const GlyphFont font = dot_font();
  PicturePresenter presenter(font);
  CanvasPicture canvas;
  TextScreen screen;
  screen.set_colors(14, 1);
  screen.move_cursor(3, 5);
  screen.print_text("AB");
  ScreenCells shown{};
  present(presenter, shown, screen, true);
  canvas.copy(presenter.picture(), presenter.take_changed());
  PixelImage expected = blank_picture();
  render_screen(expected, font, screen, false);
  int wrong = 0;
  for (int y = 0; y < picture_height; ++y) {
    for (int x = 0; x < picture_width; ++x) {
      bool opaque = false;
      if (canvas_pixel(canvas, x, y, opaque) != (expected.at(x, y) & 0xFFFFFF) || !opaque) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
  bool opaque = false;
  EXPECT_EQ(canvas_pixel(canvas, 4 * cell_width, 2 * cell_height, opaque), 0xFFFF55U);  // A's dot
  EXPECT_EQ(canvas_pixel(canvas, 4 * cell_width + 1, 2 * cell_height, opaque), 0x0000AAU);
}

TEST(CanvasPicture, OnlyTheCellsChangedSinceTheLastTakeAreSent) {
  PicturePresenter presenter(dot_font());
  CanvasPicture canvas;
  TextScreen screen;
  ScreenCells shown{};
  present(presenter, shown, screen, true);
  canvas.copy(presenter.picture(), presenter.take_changed());
  EXPECT_EQ(canvas.copy(presenter.picture(), presenter.take_changed()).width, 0)
      << "nothing changed since";
  screen.move_cursor(19, 27);
  screen.set_colors(10, 0);
  screen.print_text("x");
  present(presenter, shown, screen, false);
  const PixelRect one = canvas.copy(presenter.picture(), presenter.take_changed());
  EXPECT_EQ(one.x, 26 * cell_width);
  EXPECT_EQ(one.y, 18 * cell_height);
  EXPECT_EQ(one.width, cell_width);
  EXPECT_EQ(one.height, cell_height);
  // Two cells far apart: the rectangle around both.
  screen.move_cursor(2, 38);
  screen.print_text("x");
  screen.move_cursor(5, 3);
  screen.print_text("y");
  present(presenter, shown, screen, false);
  const PixelRect both = canvas.copy(presenter.picture(), presenter.take_changed());
  EXPECT_EQ(both.x, 2 * cell_width);
  EXPECT_EQ(both.y, 1 * cell_height);
  EXPECT_EQ(both.width, 36 * cell_width);
  EXPECT_EQ(both.height, 4 * cell_height);
}

}  // namespace
