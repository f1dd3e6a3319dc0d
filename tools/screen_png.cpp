/*
 * Draws a text screen with the window's renderer and writes it to a file, as a scaled PNG or as an
 * unscaled PPM. Both ways load the font afresh on each call and before the file is opened, so a
 * font failure leaves an existing file as it was, with the loader's message in error.
 */
#include "tools/screen_png.hpp"

#include <fstream>

#include "picture/glyph_font.hpp"
#include "picture/renderer.hpp"
#include "tools/png_image.hpp"

bool write_screen_png(const TextScreen& screen, const std::string& file, std::string& error) {
  const std::optional<GlyphFont> font =
      load_glyph_font(find_glyph_font_file(), cell_width, cell_height, error);
  if (!font) return false;
  PixelImage picture = blank_picture();
  render_screen(picture, *font, screen, true);
  const PixelRect view = fit_picture(screen_png_width, screen_png_height);
  const PixelImage shown = scale_picture(picture, view.width, view.height);
  const std::string png = png_image(shown.width, shown.height, shown.pixels);
  std::ofstream out(file, std::ios::binary);
  out << png;
  // An empty png means png_image failed; the file has already been opened and emptied by then.
  if (png.empty() || !out) {
    error = "cannot write " + file;
    return false;
  }
  return true;
}

bool write_screen_ppm(const TextScreen& screen, bool cursor_lit, const std::string& file,
                      std::string& error) {
  const std::optional<GlyphFont> font =
      load_glyph_font(find_glyph_font_file(), cell_width, cell_height, error);
  if (!font) return false;
  PixelImage picture = blank_picture();
  render_screen(picture, *font, screen, cursor_lit);
  std::string ppm =
      "P6\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n255\n";
  // After the text header come three bytes a pixel, red first, with no padding between rows; the
  // top byte is dropped.
  for (const std::uint32_t pixel : picture.pixels) {
    ppm += static_cast<char>((pixel >> 16) & 0xFF);
    ppm += static_cast<char>((pixel >> 8) & 0xFF);
    ppm += static_cast<char>(pixel & 0xFF);
  }
  std::ofstream out(file, std::ios::binary);
  out << ppm;
  if (!out) {
    error = "cannot write " + file;
    return false;
  }
  return true;
}
