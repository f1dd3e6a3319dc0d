// The window's icon as the build drew it from the game's SVG: the black
// tile with rounded corners, the cyan panel and the yellow stars around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "window/window_icon.hpp"

namespace {

TEST(WindowIcon, IsTheGamesTileDrawnAt64Pixels) {
  const IconPixels icon = window_icon();
  ASSERT_EQ(icon.size, 64) << "the icon was not drawn (rsvg-convert, from librsvg2-bin)";
  ASSERT_EQ(icon.pixels.size(), 64U * 64U);
  const auto at = [&icon](int x, int y) {
    return icon.pixels[std::size_t(y) * 64 + std::size_t(x)];
  };
  // The corners are rounded off: nothing there.
  for (const auto& [x, y] : {std::pair{0, 0}, {63, 0}, {0, 63}, {63, 63}}) {
    EXPECT_EQ(at(x, y) >> 24, 0U) << x << ", " << y;
  }
  // The panel, cyan (00AAAA) and opaque, left of its black lettering; the
  // tile's black between the panel and the stars.
  EXPECT_EQ(at(10, 16), 0xFF00AAAAU);
  EXPECT_EQ(at(53, 47), 0xFF00AAAAU);
  EXPECT_EQ(at(6, 32), 0xFF000000U);
  // Yellow stars around the edge: at this size a star is a few pixels, its
  // yellow (FFFF55) softened into the black at its points.
  const auto yellowish = [](std::uint32_t p) {
    const auto channel = [p](int shift) { return (p >> shift) & 0xFF; };
    return channel(16) > 0xA0 && channel(8) > 0xA0 && channel(0) < channel(8) / 2;
  };
  EXPECT_GT(std::count_if(icon.pixels.begin(), icon.pixels.end(), yellowish), 40);
  EXPECT_TRUE(yellowish(at(3, 5))) << std::hex << at(3, 5);
}

}  // namespace
