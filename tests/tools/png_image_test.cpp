// The PNG writer of the screen pictures: what it writes decodes, by the
// rules of the format, to the pixels it was given.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/png_image.hpp"

namespace {

// Holds what decode_png reads back from a PNG, so the tests compare real pixels instead of the
// writer's bytes. Each picture goes through png_image, then decode_png fills a fresh Decoded, then
// size, colour type and pixels are compared with the input. The pixels are appended, so a Decoded
// serves one picture. color_type starts at -1, so a PNG without an IHDR is refused as neither RGB
// nor palette.
struct Decoded {
  int width = 0;
  int height = 0;
  int color_type = -1;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB
};

// Big-endian, as PNG stores its numbers: the bytes 00 00 01 90 give 400. The unsigned char cast
// keeps a byte such as 0x89 from being sign-extended over the bits already read. The caller must
// know that four bytes follow at.
std::uint32_t read_u32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

std::uint32_t rgb_at(const std::string& bytes, std::size_t at) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8) |
         static_cast<unsigned char>(bytes[at + 2]);
}

// Reads an 8-bit, non-interlaced RGB or palette PNG whose rows are not
// filtered, checking every chunk's CRC; returns what is wrong, or "".
std::string decode_png(const std::string& png, Decoded& out) {
  if (png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return "no PNG signature";
  std::size_t at = 8;
  std::vector<std::uint32_t> palette;
  std::string packed;
  bool ended = false;
  while (!ended) {
    // A chunk takes 12 bytes besides its data: length, type and CRC, four each. This first check
    // makes reading the length valid, the next one the data and the CRC.
    if (at + 12 > png.size()) return "a chunk runs past the end";
    const std::uint32_t length = read_u32(png, at);
    if (at + 12 + length > png.size()) return "a chunk runs past the end";
    const std::string type = png.substr(at + 4, 4);
    const std::string data = png.substr(at + 8, length);
    // The CRC covers the type and the data but not the length.
    const std::string body = png.substr(at + 4, 4 + length);
    const uLong crc =
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    if (crc != read_u32(png, at + 8 + length)) return "bad CRC in " + type;
    at += 12 + length;
    if (type == "IHDR") {
      if (length != 13) return "IHDR of the wrong length";
      out.width = static_cast<int>(read_u32(data, 0));
      out.height = static_cast<int>(read_u32(data, 4));
      out.color_type = static_cast<unsigned char>(data[9]);
      if (data[8] != 8 || data[10] != 0 || data[11] != 0 || data[12] != 0) {
        return "not 8-bit deflate without interlace";
      }
    } else if (type == "PLTE") {
      for (std::size_t i = 0; i + 3 <= data.size(); i += 3) palette.push_back(rgb_at(data, i));
    } else if (type == "IDAT") {
      // The IDAT chunks together hold one zlib stream, which may be cut anywhere, so they are
      // joined before inflating.
      packed += data;
    } else if (type == "IEND") {
      ended = true;
    }
  }
  if (at != png.size()) return "bytes after IEND";
  if (out.color_type != 2 && out.color_type != 3) return "neither RGB nor palette";
  const std::size_t sample = out.color_type == 2 ? 3 : 1;
  // Each row starts with a filter byte: 5 palette pixels take 6 bytes, 20 RGB pixels take 61.
  const std::size_t stride = 1 + sample * static_cast<std::size_t>(out.width);
  std::string raw(stride * static_cast<std::size_t>(out.height), '\0');
  uLongf raw_size = raw.size();
  // Too much data makes uncompress fail, but too little still gives Z_OK with a smaller raw_size,
  // so both are checked.
  if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &raw_size,
                 reinterpret_cast<const Bytef*>(packed.data()),
                 static_cast<uLong>(packed.size())) != Z_OK ||
      raw_size != raw.size()) {
    return "the image data does not inflate to its rows";
  }
  for (std::size_t row = 0; row < static_cast<std::size_t>(out.height); ++row) {
    if (raw[row * stride] != 0) return "a filtered row";
    for (std::size_t x = 0; x < static_cast<std::size_t>(out.width); ++x) {
      const std::size_t p = row * stride + 1 + x * sample;
      if (sample == 3) {
        out.pixels.push_back(rgb_at(raw, p));
      } else {
        const auto index = static_cast<unsigned char>(raw[p]);
        if (index >= palette.size()) return "an index past the palette";
        out.pixels.push_back(palette[index]);
      }
    }
  }
  return "";
}

TEST(PngImage, WritesAFileThatDecodesToItsPixels) {
  std::vector<std::uint32_t> few;  // a palette picture; the alpha byte does not count
  // Three colours, each with and without the top byte: i = 0 gives 0 and i = 3 gives 0xFF000000,
  // and both must decode to black.
  for (std::uint32_t i = 0; i < 15; ++i)
    few.push_back((i % 2 != 0 ? 0xFF000000 : 0) | (i % 3) * 0x55AA11);
  std::vector<std::uint32_t> many;  // more colours than a palette holds
  // The factor is odd, so all 400 products still differ in their low 24 bits, more than the 256 an
  // 8-bit index can name. From i = 255 they spill into the top byte, which is masked off below.
  for (std::uint32_t i = 0; i < 400; ++i) many.push_back(i * 0x010203);
  const std::vector<std::uint32_t> one = {0xFFAA5500};
  const struct {
    int width;
    int height;
    const std::vector<std::uint32_t>& pixels;
    int color_type;
  } cases[] = {{5, 3, few, 3}, {20, 20, many, 2}, {1, 1, one, 3}};
  for (const auto& c : cases) {
    const std::string png = png_image(c.width, c.height, c.pixels);
    Decoded decoded;
    ASSERT_EQ(decode_png(png, decoded), "") << c.width << " x " << c.height;
    EXPECT_EQ(decoded.width, c.width);
    EXPECT_EQ(decoded.height, c.height);
    EXPECT_EQ(decoded.color_type, c.color_type);
    std::vector<std::uint32_t> rgb;
    for (const std::uint32_t p : c.pixels) rgb.push_back(p & 0xFFFFFF);
    EXPECT_EQ(decoded.pixels, rgb);
    // Every PNG ends with the same empty IEND chunk and its CRC.
    EXPECT_EQ(png.substr(png.size() - 12), std::string("\0\0\0\0IEND\xAE\x42\x60\x82", 12));
  }
}

TEST(PngImage, WritesNothingWhenThePixelsAreNotTheSize) {
  EXPECT_EQ(png_image(2, 2, {1, 2, 3}), "");
  // No pixels do match a size of 0 x 0, yet there is still no picture to write.
  EXPECT_EQ(png_image(0, 0, {}), "");
}

}  // namespace
