#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "picture/renderer.hpp"

// The PC's picture as the page's canvas takes it: scaled to the canvas's
// size in device pixels by the window's sharp rule, as R, G, B and A bytes,
// a rectangle of the picture at a time, so that only what changed goes to
// the canvas.
// A rectangle of the canvas that changed: its pixels to send, or one colour
// (R, G, B, A bytes) that fills it.
struct CanvasArea : PixelRect {
  bool filled = false;
  std::uint32_t color = 0;
};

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
  // stay apart, so that no pixel between them is sent. An area of one
  // colour (a cleared screen, a blank row) is filled, not scaled, and the
  // page fills it too instead of taking its pixels.
  std::vector<CanvasArea> copy(const PixelImage& picture, const std::vector<PixelRect>& rects);
  // Row by row, width() pixels a row, 4 bytes a pixel.
  const std::uint8_t* rgba() const { return reinterpret_cast<const std::uint8_t*>(canvas_.data()); }

 private:
  // The one colour of the picture's texels that the canvas's pixels of
  // area read, in the canvas's byte order; none where they differ.
  std::optional<std::uint32_t> one_color(const PixelImage& picture, PixelRect area) const;
  // Turns into texels_ the picture's texels that the canvas's pixels of
  // area read, in the canvas's byte order.
  void take_texels(const PixelImage& picture, PixelRect area);

  PictureScaler scaler_;
  // The picture's texels as the canvas's bytes, those last scaled.
  PixelImage texels_;
  int width_ = 0;
  int height_ = 0;
  // The canvas's pixels, each as its R, G, B, A bytes in memory.
  std::vector<std::uint32_t> canvas_;
};
