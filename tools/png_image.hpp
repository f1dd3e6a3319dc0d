#pragma once

#include <cstdint>
#include <string>
#include <vector>

// PNG files of pictures, compressed by zlib. Pixels row by row, each
// 0xRRGGBB (a top byte, such as alpha, is ignored).

// The PNG file's bytes: 8-bit colour indices with a palette when the picture
// has at most 256 colours, else 8-bit RGB. Empty when width x height is not
// the number of pixels or zlib fails.
std::string png_image(int width, int height, const std::vector<std::uint32_t>& pixels);
