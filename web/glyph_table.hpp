#pragma once

#include <cstdint>
#include <span>

// The PC's 9 x 16 VGA glyphs as rows (see picture/glyph_rows.hpp), made at
// build time by tools/glyph_table from the font the window edition loads.
std::span<const std::uint16_t> vga_glyph_rows();
