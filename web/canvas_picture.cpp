#include "web/canvas_picture.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <optional>
#include <utility>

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

// Where a pixel's bytes are R, G, B, A and A is the word's top byte, the
// scaler blends the three colours and makes the pixel opaque whatever order
// they come in: the texels can be turned to the canvas's order before they
// are scaled, which is a sixth of the pixels at 3 x 2 a texel and fewer at
// any larger size.
constexpr bool scaled_in_canvas_order = std::endian::native == std::endian::little;

// Of one axis, the texels [first, end) that output pixels [begin, end)
// read, the picture (texels in all) filling the output (pixels in all).
std::pair<int, int> texels_read(int begin, int end, int texels, int pixels) {
  const long long s = texels;
  const long long o = pixels;
  const auto first = static_cast<int>(begin * s / o);
  const auto last = static_cast<int>((end * s + o - 1) / o);
  return {std::clamp(first, 0, texels), std::clamp(last, 0, texels)};
}

// Fills width x height pixels, rows stride apart from corner, with color:
// the first row pixel by pixel, the others copied from it. A page's first
// frames run on code its browser compiled in haste, while a copy of many
// bytes is done by the browser itself: pixel by pixel, the canvas's fill
// took longer than the rest of the first frame.
void fill_area(std::uint32_t* corner, std::ptrdiff_t stride, int width, int height,
               std::uint32_t color) {
  if (width <= 0 || height <= 0) return;
  std::fill_n(corner, width, color);
  const auto row_bytes = static_cast<std::size_t>(width) * sizeof(std::uint32_t);
  if (stride == width) {
    // One block: it doubles with each copy.
    const std::size_t all = row_bytes * static_cast<std::size_t>(height);
    auto* bytes = reinterpret_cast<std::uint8_t*>(corner);
    for (std::size_t done = row_bytes; done < all; done *= 2) {
      std::memcpy(bytes + done, bytes, std::min(done, all - done));
    }
    return;
  }
  for (int y = 1; y < height; ++y) {
    std::memcpy(corner + std::ptrdiff_t{y} * stride, corner, row_bytes);
  }
}

}  // namespace

CanvasPicture::CanvasPicture()
    : texels_{
          picture_width, picture_height,
          std::vector<std::uint32_t>(std::size_t{picture_width} * std::size_t{picture_height})} {
  set_size(picture_width, picture_height);
}

void CanvasPicture::set_size(int width, int height) {
  if (width <= 0 || height <= 0) return;
  scaler_ = PictureScaler(picture_width, picture_height, {0, 0, width, height});
  width_ = width;
  height_ = height;
  canvas_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  fill_area(canvas_.data(), width, width, height, canvas_pixel(0xFF000000U));
}

std::optional<std::uint32_t> CanvasPicture::one_color(const PixelImage& picture,
                                                      PixelRect area) const {
  const auto [x0, x1] = texels_read(area.x, area.x + area.width, picture_width, width_);
  const auto [y0, y1] = texels_read(area.y, area.y + area.height, picture_height, height_);
  if (x1 <= x0 || y1 <= y0) return std::nullopt;
  const std::uint32_t first = picture.at(x0, y0);
  for (int y = y0; y < y1; ++y) {
    const auto line = picture.pixels.begin() + std::ptrdiff_t{y} * picture_width;
    if (!std::all_of(line + x0, line + x1, [first](std::uint32_t p) { return p == first; })) {
      return std::nullopt;
    }
  }
  return canvas_pixel(first);
}

void CanvasPicture::take_texels(const PixelImage& picture, PixelRect area) {
  const auto [x0, x1] = texels_read(area.x, area.x + area.width, picture_width, width_);
  const auto [y0, y1] = texels_read(area.y, area.y + area.height, picture_height, height_);
  for (int y = y0; y < y1; ++y) {
    const std::ptrdiff_t line = std::ptrdiff_t{y} * picture_width;
    const auto from = picture.pixels.begin() + line;
    std::transform(from + x0, from + x1, texels_.pixels.begin() + line + x0, canvas_pixel);
  }
}

std::vector<CanvasArea> CanvasPicture::copy(const PixelImage& picture,
                                            const std::vector<PixelRect>& rects) {
  std::vector<CanvasArea> changed;
  if (picture.width != picture_width || picture.height != picture_height) return changed;
  const std::ptrdiff_t stride = width_;
  for (const PixelRect& rect : rects) {
    const PixelRect area = scaler_.covered(rect);
    if (area.width <= 0 || area.height <= 0) continue;
    std::uint32_t* corner = canvas_.data() + std::ptrdiff_t{area.y} * stride + area.x;
    const std::optional<std::uint32_t> color = one_color(picture, area);
    if (color) {
      fill_area(corner, stride, area.width, area.height, *color);
    } else if constexpr (scaled_in_canvas_order) {
      take_texels(picture, area);
      scaler_.draw(texels_, rect, corner, stride);
    } else {
      scaler_.draw(picture, rect, corner, stride);
      for (int y = 0; y < area.height; ++y) {
        std::uint32_t* line = corner + std::ptrdiff_t{y} * stride;
        std::transform(line, line + area.width, line, canvas_pixel);
      }
    }
    if (!changed.empty()) {
      CanvasArea& last = changed.back();
      if (last.x == area.x && last.width == area.width && area.y <= last.y + last.height &&
          last.filled == color.has_value() && (!color || last.color == *color)) {
        last.height = std::max(last.height, area.y + area.height - last.y);
        continue;
      }
    }
    changed.push_back({area, color.has_value(), color.value_or(0)});
  }
  return changed;
}
