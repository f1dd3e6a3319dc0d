#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The PC's text font as bitmaps: one glyph per code page 437 character, each
// exact pixels of foreground or background.
struct GlyphFont {
  int width = 0;   // pixels of a glyph across (9 for the VGA font)
  int height = 0;  // pixels down (16)
  // 256 glyphs, each height rows of width pixels, row by row; 1 is foreground.
  std::vector<std::uint8_t> bits;

  bool pixel(int ch, int x, int y) const {
    const int index = (ch * height + y) * width + x;
    return bits[static_cast<std::size_t>(index)] != 0;
  }
};

// The font file of the PC's 9 x 16 VGA text font, found through fontconfig,
// else where the Debian package puts it.
std::string find_glyph_font_file();
// The font rendered at width x height pixels a glyph, or nothing (and error
// says why) when the file cannot be read or is not such a font.
std::optional<GlyphFont> load_glyph_font(const std::string& file, int width, int height,
                                         std::string& error);
