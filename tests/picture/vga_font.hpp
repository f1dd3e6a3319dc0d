#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "picture/glyph_font.hpp"

// Tests that draw with the PC's VGA font, found and loaded once as the
// window edition finds it. A missing font fails every such test, saying what
// to install: the window edition cannot draw without it.
class VgaFontTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (vga_font) return;
    vga_file = find_glyph_font_file();
    vga_font = load_glyph_font(vga_file, 9, 16, vga_error);
  }

  void SetUp() override {
    ASSERT_TRUE(vga_font.has_value()) << "the VGA font did not load from " << vga_file << ": "
                                      << vga_error << " (install the package fonts-pc)";
  }

  static const GlyphFont& font() { return *vga_font; }
  static const std::string& font_file() { return vga_file; }

 private:
  static inline std::optional<GlyphFont> vga_font;
  static inline std::string vga_file;
  static inline std::string vga_error;
};

// A glyph as rows of text, '#' for foreground and '.' for background.
inline std::vector<std::string> glyph_rows(const GlyphFont& font, int ch) {
  std::vector<std::string> rows;
  for (int y = 0; y < font.height; ++y) {
    std::string row;
    for (int x = 0; x < font.width; ++x) row += font.pixel(ch, x, y) ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}
