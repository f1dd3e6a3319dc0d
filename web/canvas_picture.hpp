#pragma once

#include <cstdint>
#include <vector>

#include "picture/renderer.hpp"

// The PC's picture as the page's canvas takes it: scaled to the canvas's
// size in device pixels by the window's sharp rule, as R, G, B and A bytes,
// a rectangle of the picture at a time, so that only what changed goes to
// the canvas.
class CanvasPicture {
 public:
  // At the picture's own size, 360 x 400, black.
  CanvasPicture();

  // The canvas is width x height device pixels from now on, black; the
  // picture fills it. Sizes of no pixels are refused.
  void set_size(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }

  // Scales the picture's rectangles into the canvas and returns the
  // rectangles of the canvas they changed, top to bottom, those of rows
  // one below the other and as wide joined into one; far apart changes
  // stay apart, so that no pixel between them is sent.
  std::vector<PixelRect> copy(const PixelImage& picture, const std::vector<PixelRect>& rects);
  // Row by row, width() pixels a row, 4 bytes a pixel.
  const std::uint8_t* rgba() const { return reinterpret_cast<const std::uint8_t*>(canvas_.data()); }

 private:
  PictureScaler scaler_;
  int width_ = 0;
  int height_ = 0;
  // The canvas's pixels, each as its R, G, B, A bytes in memory.
  std::vector<std::uint32_t> canvas_;
};
