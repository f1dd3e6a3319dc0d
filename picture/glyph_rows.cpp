/*
 * Converts a glyph font between one byte a pixel and one 16-bit word a glyph row, each direction
 * undoing the other.
 */
#include "picture/glyph_rows.hpp"

#include <cstddef>

std::vector<std::uint16_t> pack_glyph_rows(const GlyphFont& font) {
  std::vector<std::uint16_t> rows;
  if (font.width <= 0 || font.width > 16 || font.height <= 0) return rows;
  rows.reserve(static_cast<std::size_t>(glyph_count) * static_cast<std::size_t>(font.height));
  for (int ch = 0; ch < glyph_count; ++ch) {
    for (int y = 0; y < font.height; ++y) {
      unsigned row = 0;
      // Shifting before each pixel leaves x = 0 in the highest used bit: pixels 1, 0, 1 become
      // binary 101, or 5.
      for (int x = 0; x < font.width; ++x) row = (row << 1) | (font.pixel(ch, x, y) ? 1U : 0U);
      rows.push_back(static_cast<std::uint16_t>(row));
    }
  }
  return rows;
}

GlyphFont unpack_glyph_rows(std::span<const std::uint16_t> rows, int width, int height) {
  GlyphFont font;
  if (width <= 0 || width > 16 || height <= 0 ||
      rows.size() != static_cast<std::size_t>(glyph_count) * static_cast<std::size_t>(height)) {
    return font;
  }
  font.width = width;
  font.height = height;
  font.bits.reserve(rows.size() * static_cast<std::size_t>(width));
  for (const std::uint16_t row : rows) {
    // Counting x down reads the highest used bit first, so the leftmost pixel comes out first
    // again.
    for (int x = width - 1; x >= 0; --x)
      font.bits.push_back(static_cast<std::uint8_t>((row >> x) & 1U));
  }
  return font;
}
