#pragma once

#include <cstdint>
#include <vector>

#include "picture/renderer.hpp"

// The PC's picture as the page's canvas takes it: 360 x 400 pixels of R, G,
// B and A bytes, copied from the picture a rectangle at a time, so that only
// the rectangle around what changed goes to the canvas.
class CanvasPicture {
 public:
  CanvasPicture();

  // Copies the picture's rectangles into the canvas's bytes and returns the
  // rectangle around them all (width 0: none).
  PixelRect copy(const PixelImage& picture, const std::vector<PixelRect>& rects);
  // Row by row, 4 bytes a pixel.
  const std::vector<std::uint8_t>& rgba() const { return rgba_; }

 private:
  std::vector<std::uint8_t> rgba_;
};
