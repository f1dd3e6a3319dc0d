// Code page 437 on the terminal: each PC character's glyph, and the ASCII
// stand-ins used where the glyph cannot be shown.
#include <gtest/gtest.h>

#include "console/cp437.hpp"

namespace {

// Codes below 32 are pictures here and not controls: 13 is a note, not a carriage return. The code
// is held as an int so that a failure prints its number and not a raw character.
TEST(Cp437, CharactersShowAsTheirPcGlyphs) {
  const struct {
    int code;
    char32_t glyph;
    char ascii;
  } cases[] = {
      {0, U' ', ' '},        {1, U'☺', 'o'},   {3, U'♥', 'v'},   {13, U'♪', 'd'},
      {24, U'↑', '^'},       {31, U'▼', 'v'},  {32, U' ', ' '},  {65, U'A', 'A'},
      {92, U'\\', '\\'},     {126, U'~', '~'}, {127, U'⌂', '^'}, {128, U'Ç', 'C'},
      {130, U'é', 'e'},      {158, U'₧', 'P'}, {176, U'░', '.'}, {179, U'│', '|'},
      {186, U'║', '|'},      {196, U'─', '-'}, {201, U'╔', '+'}, {205, U'═', '='},
      {219, U'█', '#'},      {225, U'ß', 'B'}, {227, U'π', 'p'}, {254, U'■', '#'},
      {255, U'\u00A0', ' '},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cp437_to_unicode(static_cast<std::uint8_t>(c.code)), c.glyph) << c.code;
    EXPECT_EQ(cp437_to_ascii(static_cast<std::uint8_t>(c.code)), c.ascii) << c.code;
  }
}

// The round trip starts at 1 because codes 0 and 32 both show as a space, and the way back can
// give only one of them. Code 255 can take part since its glyph is the no-break space.
TEST(Cp437, EveryCharacterHasOneGlyphAndAPrintableStandIn) {
  for (int code = 1; code < 256; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(byte)), code) << code;
    const char ascii = cp437_to_ascii(byte);
    EXPECT_TRUE(ascii >= 0x20 && ascii < 0x7F) << code;
  }
  // A character outside the page gives -1, which no byte value can equal; U+009B is a control
  // character, not the glyph of code 0x9B.
  EXPECT_EQ(unicode_to_cp437(U'€'), -1);
  EXPECT_EQ(unicode_to_cp437(U'\u009B'), -1);
}

}  // namespace
