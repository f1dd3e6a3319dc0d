#pragma once

#include <cstdint>
#include <span>

// The game's icon, for the window's title bar and the desktop's list of
// windows: drawn from share/vexilar-tirven.svg when the game is built.
struct IconPixels {
  // size x size pixels, row by row, each 0xAARRGGBB (alpha not premultiplied).
  int size = 0;
  std::span<const std::uint32_t> pixels;
};

// The icon, or an empty one where the build could not draw it (no
// rsvg-convert): the desktop then shows its own.
IconPixels window_icon();
