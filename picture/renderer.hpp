#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "console/text_screen.hpp"
#include "picture/glyph_font.hpp"

// Cells to pixels: the 40 x 25 screen as the PC's video card drew it, 9 x 16
// pixels a cell, 360 x 400 in all. Pure functions: no window is needed.

constexpr int cell_width = 9;
constexpr int cell_height = 16;
constexpr int picture_width = screen_columns * cell_width;  // 360
constexpr int picture_height = screen_rows * cell_height;   // 400

// The 16 text colours, 0xRRGGBB.
constexpr std::array<std::uint32_t, 16> pc_palette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Pixels row by row, each 0xAARRGGBB with alpha FF (SDL's ARGB8888).
struct PixelImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  std::uint32_t at(int x, int y) const {
    const int index = y * width + x;
    return pixels[static_cast<std::size_t>(index)];
  }
};

// A black picture of the whole screen, 360 x 400.
PixelImage blank_picture();
// Draws one cell (row and column from 1) into a 360 x 400 picture; with the
// cursor on it, the cell is the PC's full block in the cell's foreground.
void render_cell(PixelImage& picture, const GlyphFont& font, int row, int col, const Cell& cell,
                 bool cursor = false);
// Draws every cell of the screen, and the cursor when it is shown and cursor_on.
void render_screen(PixelImage& picture, const GlyphFont& font, const TextScreen& screen,
                   bool cursor_on);

// A rectangle of pixels: of the picture, or of the output.
struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// Where the picture goes in an output of width x height pixels, centred
// (the rest is black bars): the largest 4:3 rectangle that fits, or a whole
// multiple of the picture that is as large and within 1.25 % of 4:3 (1080 x
// 800, 3 x 2 pixels a texel).
PixelRect fit_picture(int output_width, int output_height);

// Sharp scaling of a picture into a viewport of the output, a rectangle at a
// time. Every picture pixel (a texel) covers the same share of the viewport:
// an output pixel that a texel edge crosses blends the texels it covers by
// the share of it that each one takes, in their colour values as they are,
// and every other output pixel is its texel's colour exactly. At a whole
// multiple no edge crosses a pixel, and the picture comes out unblended. A
// rectangle drawn on its own gets exactly the pixels that scaling the whole
// picture would give it.
class PictureScaler {
 public:
  PictureScaler() = default;
  PictureScaler(int source_width, int source_height, PixelRect view);

  // The output pixels that the picture's rectangle covers, wholly or in part.
  PixelRect covered(PixelRect source) const;
  // Writes the pixels that the picture's rectangle covers, row by row and
  // stride pixels apart, from its top left pixel at out; a pixel at the
  // rectangle's edge takes its share of the texels beyond it too.
  void draw(const PixelImage& picture, PixelRect source, std::uint32_t* out,
            std::ptrdiff_t stride) const;

  // The texels one output pixel of an axis covers: the first and how many,
  // and from where in weights_ their shares are.
  struct Span {
    int first = 0;
    int count = 0;
    int weights_at = 0;
  };

 private:
  // Of the picture's rectangle [begin, end) on one axis, the output pixels
  // [first, end) it covers.
  static std::pair<int, int> covered_axis(int begin, int end, int source_size, int output_size);

  PixelRect view_;
  int source_width_ = 0;
  int source_height_ = 0;
  // Each output column's and row's texels; their shares are whole numbers
  // that add up to the picture's width (columns) or height (rows).
  std::vector<Span> columns_;
  std::vector<Span> rows_;
  std::vector<std::uint32_t> weights_;
};

// The picture scaled sharply to width x height, as PictureScaler draws it.
PixelImage scale_picture(const PixelImage& picture, int width, int height);
