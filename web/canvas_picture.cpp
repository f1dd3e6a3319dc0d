#include "web/canvas_picture.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>

namespace {

// 0xAARRGGBB as the bytes R, G, B, A in memory, opaque.
std::uint32_t canvas_pixel(std::uint32_t argb) {
  const std::uint32_t r = (argb >> 16) & 0xFF;
  const std::uint32_t g = (argb >> 8) & 0xFF;
  const std::uint32_t b = argb & 0xFF;
  if constexpr (std::endian::native == std::endian::little) {
    return 0xFF000000U | b << 16 | g << 8 | r;
  } else {
    return r << 24 | g << 16 | b << 8 | 0xFFU;
  }
}

}  // namespace

CanvasPicture::CanvasPicture() { set_size(picture_width, picture_height); }

void CanvasPicture::set_size(int width, int height) {
  if (width <= 0 || height <= 0) return;
  scaler_ = PictureScaler(picture_width, picture_height, {0, 0, width, height});
  width_ = width;
  height_ = height;
  canvas_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                 canvas_pixel(0xFF000000U));
}

std::vector<PixelRect> CanvasPicture::copy(const PixelImage& picture,
                                           const std::vector<PixelRect>& rects) {
  std::vector<PixelRect> changed;
  if (picture.width != picture_width || picture.height != picture_height) return changed;
  const std::ptrdiff_t stride = width_;
  for (const PixelRect& rect : rects) {
    const PixelRect area = scaler_.covered(rect);
    if (area.width <= 0 || area.height <= 0) continue;
    std::uint32_t* corner = canvas_.data() + std::ptrdiff_t{area.y} * stride + area.x;
    scaler_.draw(picture, rect, corner, stride);
    for (int y = 0; y < area.height; ++y) {
      std::uint32_t* line = corner + std::ptrdiff_t{y} * stride;
      std::transform(line, line + area.width, line, canvas_pixel);
    }
    if (!changed.empty()) {
      PixelRect& last = changed.back();
      if (last.x == area.x && last.width == area.width && area.y <= last.y + last.height) {
        last.height = std::max(last.height, area.y + area.height - last.y);
        continue;
      }
    }
    changed.push_back(area);
  }
  return changed;
}
