/*
 * Packs a grid of 0xRRGGBB pixels into the bytes of a PNG, all in memory. The palette is gathered
 * first, and whether it came back empty decides three things that must agree: the bytes per pixel
 * in the rows, the colour type in the header and whether a PLTE chunk is written. The rows are
 * then compressed in one go and wrapped in chunks. An empty string is the sign of failure.
 */
#include "tools/png_image.hpp"

#include <zlib.h>

#include <algorithm>
#include <string_view>

namespace {

constexpr std::uint32_t rgb_mask = 0xFFFFFF;
constexpr std::size_t max_palette = 256;

// Most significant byte first, as PNG stores its numbers: 1080, which is 0x438, becomes 00 00 04
// 38.
void append_u32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += static_cast<char>((value >> shift) & 0xFF);
  }
}

void append_rgb(std::string& out, std::uint32_t color) {
  out += static_cast<char>((color >> 16) & 0xFF);
  out += static_cast<char>((color >> 8) & 0xFF);
  out += static_cast<char>(color & 0xFF);
}

// One chunk: length, type, data and the CRC of type and data.
void append_chunk(std::string& out, std::string_view type, std::string_view data) {
  append_u32(out, static_cast<std::uint32_t>(data.size()));
  std::string body(type);
  body += data;
  out += body;
  append_u32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                   static_cast<uInt>(body.size()))));
}

// The picture's colours in order of first use, or nothing when there are
// more than a palette holds.
std::vector<std::uint32_t> palette_of(const std::vector<std::uint32_t>& pixels) {
  std::vector<std::uint32_t> palette;
  std::uint32_t last = 0;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const std::uint32_t color = pixels[i] & rgb_mask;
    // A run of one colour skips the search. Without i > 0 an all-black picture would match the
    // initial last, leave the palette empty and be written as RGB.
    if (i > 0 && color == last) continue;
    last = color;
    if (std::find(palette.begin(), palette.end(), color) != palette.end()) continue;
    if (palette.size() == max_palette) return {};
    palette.push_back(color);
  }
  return palette;
}

}  // namespace

std::string png_image(int width, int height, const std::vector<std::uint32_t>& pixels) {
  if (width <= 0 || height <= 0 ||
      pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return {};
  }
  const std::vector<std::uint32_t> palette = palette_of(pixels);
  // There is at least one pixel here, so an empty palette can only mean more than 256 colours.
  const bool indexed = !palette.empty();

  // Every row starts with its filter, 0: the bytes as they are.
  std::string raw;
  raw.reserve(pixels.size() * (indexed ? 1 : 3) + static_cast<std::size_t>(height));
  auto pixel = pixels.begin();
  for (int y = 0; y < height; ++y) {
    raw += '\0';
    for (int x = 0; x < width; ++x, ++pixel) {
      const std::uint32_t color = *pixel & rgb_mask;
      if (indexed) {
        // The colour is found, since palette_of masked the same pixels in the same way, and its
        // index is at most 255, so it fits a byte.
        raw +=
            static_cast<char>(std::find(palette.begin(), palette.end(), color) - palette.begin());
      } else {
        append_rgb(raw, color);
      }
    }
  }
  // The worst case is allotted first; compress2 then sets packed_size to the length it used, and
  // the string is cut to that.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packed_size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                Z_BEST_COMPRESSION) != Z_OK) {
    return {};
  }
  packed.resize(packed_size);

  std::string header;
  append_u32(header, static_cast<std::uint32_t>(width));
  append_u32(header, static_cast<std::uint32_t>(height));
  header += '\x08';                     // bits per sample
  header += indexed ? '\x03' : '\x02';  // colour type: palette or RGB
  header += std::string(3, '\0');       // deflate, adaptive filters, not interlaced

  std::string png = "\x89PNG\r\n\x1a\n";
  append_chunk(png, "IHDR", header);
  // PLTE has to come before IDAT, with three bytes per colour in index order.
  if (indexed) {
    std::string colors;
    for (const std::uint32_t color : palette) append_rgb(colors, color);
    append_chunk(png, "PLTE", colors);
  }
  append_chunk(png, "IDAT", packed);
  append_chunk(png, "IEND", "");
  return png;
}
