// The glyph table built into the browser edition: the VGA font packed a row
// to a word and unpacked again is the font the window draws, pixel for pixel.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "picture/glyph_rows.hpp"
#include "tests/picture/vga_font.hpp"

namespace {

class GlyphRows : public VgaFontTest {};

TEST_F(GlyphRows, TheVgaFontPackedAndUnpackedIsTheSameFont) {
  const std::vector<std::uint16_t> rows = pack_glyph_rows(font());
  ASSERT_EQ(rows.size(), 256U * 16U);
  const GlyphFont back = unpack_glyph_rows(rows, 9, 16);
  EXPECT_EQ(back.width, 9);
  EXPECT_EQ(back.height, 16);
  EXPECT_EQ(back.bits, font().bits);
}

TEST(GlyphRowsTable, TheLeftmostPixelIsTheHighestBitOfTheWidth) {
  GlyphFont font{9, 16, std::vector<std::uint8_t>(std::size_t{256} * 16 * 9, 0)};
  font.bits[('A' * 16 + 2) * 9 + 0] = 1;  // 'A', row 2, the leftmost pixel
  font.bits[('A' * 16 + 3) * 9 + 8] = 1;  // row 3, the rightmost one
  const std::vector<std::uint16_t> rows = pack_glyph_rows(font);
  EXPECT_EQ(rows['A' * 16 + 2], 0x100);
  EXPECT_EQ(rows['A' * 16 + 3], 0x001);
  EXPECT_EQ(unpack_glyph_rows(rows, 9, 16).bits, font.bits);
}

TEST(GlyphRowsTable, ATableOfTheWrongSizeGivesNoFont) {
  const std::vector<std::uint16_t> short_table(std::size_t{255} * 16, 0);
  EXPECT_TRUE(unpack_glyph_rows(short_table, 9, 16).bits.empty());
  EXPECT_TRUE(pack_glyph_rows(GlyphFont{17, 16, {}}).empty());
}

}  // namespace
