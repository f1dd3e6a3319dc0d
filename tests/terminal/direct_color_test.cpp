// Direct colour: which terminal entries are tried, and colours sent as red,
// green and blue whatever their value.
#include "terminal/direct_color.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs three functions over tables of inputs and compares whole results; TERM and COLORTERM come
// in as plain strings, not from the environment. One gives a PC colour's RGB value, one derives
// candidate entry names, and one rewrites a colour capability string. The tests share no state, so
// their order does not matter.
TEST(DirectColor, ThePcPaletteAsRgb) {
  // Values are 0xRRGGBB in PC order, where bit 0 is blue and bit 2 red: 1 is 0x0000AA, 4 is
  // 0xAA0000. Colour 6 breaks the pattern with its green halved to 0x55.
  const std::uint32_t expected[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                      0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                      0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(pc_rgb(pc), expected[pc]) << pc;
}

TEST(DirectColor, ADirectEntryOfTheFamilyWhereColortermSaysSo) {
  const struct {
    std::string term, colorterm;
    // Order counts in the comparison: for xterm-kitty the full name comes before the one without
    // "xterm-".
    std::vector<std::string> tried;
  } cases[] = {
      {"xterm-256color", "truecolor", {"xterm-direct"}},
      {"xterm-256color", "24bit", {"xterm-direct"}},
      {"tmux-256color", "truecolor", {"tmux-direct"}},
      {"alacritty", "truecolor", {"alacritty-direct"}},
      {"xterm-kitty", "truecolor", {"xterm-kitty-direct", "kitty-direct"}},
      {"vte-256color", "truecolor", {"vte-direct"}},
      {"rxvt-unicode-256color", "truecolor", {"rxvt-unicode-direct"}},
      {"xterm-color", "truecolor", {"xterm-direct"}},
      // Already direct, or nothing said: TERM itself.
      {"xterm-direct", "truecolor", {}},
      {"xterm-direct256", "truecolor", {}},
      {"xterm-256color", "", {}},
      {"xterm-256color", "yes", {}},
      {"", "truecolor", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(direct_color_terms(c.term, c.colorterm), c.tried) << c.term << " " << c.colorterm;
  }
}

// Only a number compared by %< becomes 0, so p1 < 0 fails for every colour and the RGB branch is
// taken: 5 gives 38:2::0:0:5, not 35. Numbers used in arithmetic, such as %{256}%/, must survive.
TEST(DirectColor, EveryValueIsSentAsRgbInTheTerminalsOwnSyntax) {
  const struct {
    std::string entry, rgb;
  } cases[] = {
      // xterm-direct: below 8 were the theme's table colours.
      {"\\E[%?%p1%{8}%<%t3%p1%d%e38:2::%p1%{65536}%/%d:%p1%{256}%/%{255}%&%d:%p1%{255}%&%d%;m",
       "\\E[%?%p1%{0}%<%t3%p1%d%e38:2::%p1%{65536}%/%d:%p1%{256}%/%{255}%&%d:%p1%{255}%&%d%;m"},
      // xterm-direct256: the tests for 16 and 256 go too; a subtraction stays.
      {"\\E[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e%?%p1%{256}%<%t38;5;%p1%d%e38;2;%;m",
       "\\E[%?%p1%{0}%<%t3%p1%d%e%p1%{0}%<%t9%p1%{8}%-%d%e%?%p1%{0}%<%t38;5;%p1%d%e38;2;%;m"},
      {"\\E[38;2;%p1%dm", "\\E[38;2;%p1%dm"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(always_rgb(c.entry), c.rgb) << c.entry;
}

}  // namespace
