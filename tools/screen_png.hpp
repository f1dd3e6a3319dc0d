#pragma once

#include <string>

#include "console/text_screen.hpp"

// Pictures of the window edition: the screen drawn by its renderer in the
// PC's VGA font, shown at 4:3 as a PC monitor showed the 40-column mode.

// The size of the picture: the window's own, 3 x 2 pixels a texel, so that
// every pixel is exactly one of the 16 colours (1.25 % wider than 4:3).
constexpr int screen_png_width = 1080;
constexpr int screen_png_height = 800;

// Writes the screen, with its cursor where it is shown, as a PNG file;
// false, and error says why, when the font or the file fails.
bool write_screen_png(const TextScreen& screen, const std::string& file, std::string& error);

// Writes the 360 x 400 picture itself, unscaled, as a binary PPM file (P6),
// with the cursor lit where it is shown when cursor_lit, else dark; false,
// and error says why, when the font or the file fails.
bool write_screen_ppm(const TextScreen& screen, bool cursor_lit, const std::string& file,
                      std::string& error);
