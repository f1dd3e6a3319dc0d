#include "web/canvas_picture.hpp"

#include <algorithm>
#include <cstddef>

CanvasPicture::CanvasPicture()
    : rgba_(static_cast<std::size_t>(picture_width) * picture_height * 4, 0xFF) {
  // Black, opaque: the blank picture.
  for (std::size_t i = 0; i < rgba_.size(); i += 4) rgba_[i] = rgba_[i + 1] = rgba_[i + 2] = 0;
}

PixelRect CanvasPicture::copy(const PixelImage& picture, const std::vector<PixelRect>& rects) {
  int left = picture_width;
  int top = picture_height;
  int right = 0;
  int bottom = 0;
  for (const PixelRect& rect : rects) {
    const int x0 = std::max(rect.x, 0);
    const int y0 = std::max(rect.y, 0);
    const int x1 = std::min(rect.x + rect.width, picture_width);
    const int y1 = std::min(rect.y + rect.height, picture_height);
    if (x0 >= x1 || y0 >= y1) continue;
    // 0xFFRRGGBB to the canvas's R, G, B, A.
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const std::uint32_t pixel = picture.at(x, y);
        const std::size_t out =
            (static_cast<std::size_t>(y) * picture_width + static_cast<std::size_t>(x)) * 4;
        rgba_[out] = static_cast<std::uint8_t>(pixel >> 16);
        rgba_[out + 1] = static_cast<std::uint8_t>(pixel >> 8);
        rgba_[out + 2] = static_cast<std::uint8_t>(pixel);
      }
    }
    left = std::min(left, x0);
    top = std::min(top, y0);
    right = std::max(right, x1);
    bottom = std::max(bottom, y1);
  }
  if (left >= right) return {};
  return {left, top, right - left, bottom - top};
}
