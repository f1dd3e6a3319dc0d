// The PC's VGA font as the window edition draws it: every code page 437
// character from the font file, exact pixels in a 9 x 16 cell, the box lines
// reaching the cell's edges so that neighbours join.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "picture/glyph_font.hpp"
#include "tests/picture/vga_font.hpp"

namespace {

class VgaGlyphs : public VgaFontTest {};

using Rows = std::vector<std::string>;

TEST_F(VgaGlyphs, GlyphsAreTheFontsPixelsInTheirPlaceInTheCell) {
  const struct {
    int ch;
    Rows rows;
  } cases[] = {
      {'A',
       {".........", ".........", "...#.....", "..###....", ".##.##...", "##...##..", "##...##..",
        "#######..", "##...##..", "##...##..", "##...##..", "##...##..", ".........", ".........",
        ".........", "........."}},
      {218,  // the top left corner, its lines through to the right and bottom edges
       {".........", ".........", ".........", ".........", ".........", ".........", ".........",
        "...######", "...##....", "...##....", "...##....", "...##....", "...##....", "...##....",
        "...##....", "...##...."}},
      {254,  // the small filled square
       {".........", ".........", ".........", ".........", ".#####...", ".#####...", ".#####...",
        ".#####...", ".#####...", ".#####...", ".#####...", ".........", ".........", ".........",
        ".........", "........."}},
      {220,  // the lower half block
       {".........", ".........", ".........", ".........", ".........", ".........", ".........",
        "#########", "#########", "#########", "#########", "#########", "#########", "#########",
        "#########", "#########"}},
      {223,  // the upper half block
       {"#########", "#########", "#########", "#########", "#########", "#########", "#########",
        ".........", ".........", ".........", ".........", ".........", ".........", ".........",
        ".........", "........."}},
  };
  for (const auto& c : cases) EXPECT_EQ(glyph_rows(font(), c.ch), c.rows) << "character " << c.ch;

  const Rows blank(16, ".........");
  const Rows full(16, "#########");
  for (const int ch : {0, 32, 255}) EXPECT_EQ(glyph_rows(font(), ch), blank) << ch;
  EXPECT_EQ(glyph_rows(font(), 219), full);
}

// The rows a glyph lights in one column, or the columns it lights in one row.
std::string column_of(const GlyphFont& font, int ch, int x) {
  std::string lit;
  for (int y = 0; y < font.height; ++y) lit += font.pixel(ch, x, y) ? '#' : '.';
  return lit;
}
std::string row_of(const GlyphFont& font, int ch, int y) {
  std::string lit;
  for (int x = 0; x < font.width; ++x) lit += font.pixel(ch, x, y) ? '#' : '.';
  return lit;
}

TEST_F(VgaGlyphs, BoxLinesMeetTheirNeighboursAtTheCellEdges) {
  // Side by side: the right edge of the first lights the same rows as the
  // left edge of the second, so the line runs on without a gap.
  const int beside[][2] = {{218, 196}, {196, 196}, {196, 194}, {194, 191}, {195, 196},
                           {196, 180}, {196, 197}, {197, 196}, {192, 193}, {201, 205},
                           {205, 203}, {203, 187}, {204, 206}, {200, 202}, {219, 219}};
  for (const auto& pair : beside) {
    const std::string right_edge = column_of(font(), pair[0], 8);
    EXPECT_NE(right_edge.find('#'), std::string::npos) << pair[0];
    EXPECT_EQ(right_edge, column_of(font(), pair[1], 0)) << pair[0] << " then " << pair[1];
  }
  // One above the other: the bottom row of the first and the top row of the
  // second light the same columns.
  const int above[][2] = {{218, 179}, {179, 179}, {179, 192}, {194, 179}, {179, 193},
                          {197, 179}, {179, 197}, {195, 179}, {191, 180}, {201, 186},
                          {186, 186}, {186, 200}, {203, 186}, {186, 202}, {219, 219}};
  for (const auto& pair : above) {
    const std::string bottom_edge = row_of(font(), pair[0], 15);
    EXPECT_NE(bottom_edge.find('#'), std::string::npos) << pair[0];
    EXPECT_EQ(bottom_edge, row_of(font(), pair[1], 0)) << pair[0] << " over " << pair[1];
  }
}

TEST_F(VgaGlyphs, EveryGlyphIsWholeSquaresOfTheFontsGrid) {
  ASSERT_EQ(font().width, 9);
  ASSERT_EQ(font().height, 16);
  ASSERT_EQ(font().bits.size(), 256U * 9U * 16U);
  for (const std::uint8_t bit : font().bits) ASSERT_LE(bit, 1);

  // At twice the size every pixel of every glyph is a 2 x 2 square of the
  // same: the outlines are squares on the grid, not shapes rounded to it.
  std::string error;
  const auto doubled = load_glyph_font(font_file(), 18, 32, error);
  ASSERT_TRUE(doubled) << error;
  for (int ch = 0; ch < 256; ++ch) {
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 18; ++x) {
        ASSERT_EQ(doubled->pixel(ch, x, y), font().pixel(ch, x / 2, y / 2))
            << "character " << ch << " at " << x << ", " << y;
      }
    }
  }
}

TEST_F(VgaGlyphs, SizesAndFilesThatCannotBeDrawnExactlyAreRefused) {
  const std::string not_a_font = ::testing::TempDir() + "not_a_font.ttf";
  std::ofstream(not_a_font) << "not a font";
  // Cut short, as a download broken off leaves it: the tables stand, the
  // outlines of most glyphs are gone.
  const std::string cut_short = ::testing::TempDir() + "cut_short.ttf";
  std::filesystem::copy_file(font_file(), cut_short,
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::resize_file(cut_short, std::filesystem::file_size(cut_short) / 2);
  const struct {
    std::string file;
    int width;
    int height;
    const char* says;
  } cases[] = {
      {font_file(), 8, 16, "9 pixels wide"},      // the VGA font's cells are 9 wide
      {font_file(), 10, 18, "not whole pixels"},  // its squares would fall between pixels
      {font_file(), 0, 0, "needs a size"},       {font_file() + ".missing", 9, 16, "cannot read"},
      {not_a_font, 9, 16, "cannot read"},        {cut_short, 9, 16, "is damaged"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(load_glyph_font(c.file, c.width, c.height, error))
        << c.file << " at " << c.width << " x " << c.height;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

// Points fontconfig at a configuration of the test's own, whose only font
// folder is folder, for the life of the object.
class FontFolder {
 public:
  explicit FontFolder(const std::filesystem::path& folder) {
    const std::filesystem::path config = folder / "fonts.conf";
    std::filesystem::create_directories(folder);
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig><dir>" << folder.string()
                          << "</dir><cachedir>" << (folder / "cache").string()
                          << "</cachedir></fontconfig>\n";
    if (const char* old = std::getenv("FONTCONFIG_FILE")) old_ = old;
    setenv("FONTCONFIG_FILE", config.c_str(), 1);
  }
  ~FontFolder() {
    if (old_.empty()) {
      unsetenv("FONTCONFIG_FILE");
    } else {
      setenv("FONTCONFIG_FILE", old_.c_str(), 1);
    }
  }
  FontFolder(const FontFolder&) = delete;
  FontFolder& operator=(const FontFolder&) = delete;

 private:
  std::string old_;
};

TEST_F(VgaGlyphs, TheFontIsFoundByItsFamilyElseAtTheDebianPlace) {
  EXPECT_NE(font_file().find("Px_IBM_VGA9.ttf"), std::string::npos) << font_file();
  const std::filesystem::path elsewhere = ::testing::TempDir() + "vga_font_elsewhere";
  {
    const FontFolder fonts(elsewhere);
    std::filesystem::copy_file(font_file(), elsewhere / "vga9.ttf",
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(find_glyph_font_file(), (elsewhere / "vga9.ttf").string());
  }
  const std::filesystem::path empty = ::testing::TempDir() + "no_fonts";
  const FontFolder no_fonts(empty);
  EXPECT_EQ(find_glyph_font_file(), "/usr/share/fonts/pc/Px_IBM_VGA9.ttf");
}

TEST_F(VgaGlyphs, OtherPcFontsOfThePackageLoadAtTheirOwnCells) {
  const std::string folder = font_file().substr(0, font_file().rfind('/') + 1);
  const struct {
    const char* name;
    int width;
    int height;
  } cases[] = {{"Px_IBM_VGA8.ttf", 8, 16}, {"Px_IBM_CGA.ttf", 8, 8}};
  for (const auto& c : cases) {
    std::string error;
    EXPECT_TRUE(load_glyph_font(folder + c.name, c.width, c.height, error)) << error;
  }
}

}  // namespace
