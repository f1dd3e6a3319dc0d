#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "picture/glyph_font.hpp"

// A glyph font as a compact table: one 16-bit word a glyph row, its leftmost
// pixel in the highest of the width bits used. The VGA font's 256 glyphs of
// 9 x 16 take 8 KB this way, small enough to build into a program that
// cannot load the font itself.

constexpr int glyph_count = 256;

// The rows of every glyph, glyph by glyph; empty when the glyphs are wider
// than 16 pixels.
std::vector<std::uint16_t> pack_glyph_rows(const GlyphFont& font);
// The font of such a table, glyphs of width x height; an empty font when the
// table does not hold 256 glyphs of that height.
GlyphFont unpack_glyph_rows(std::span<const std::uint16_t> rows, int width, int height);
