#include "tools/screen_png.hpp"

#include <fstream>

#include "picture/glyph_font.hpp"
#include "picture/renderer.hpp"
#include "tools/png_image.hpp"

bool write_screen_png(const TextScreen& screen, const std::string& file, std::string& error) {
  const std::optional<GlyphFont> font =
      load_glyph_font(find_glyph_font_file(), cell_width, cell_height, error);
  if (!font) return false;
  Picture picture = blank_picture();
  render_screen(picture, *font, screen, true);
  const Viewport view = fit_picture(screen_png_width, screen_png_height);
  const Picture shown = scale_nearest(picture, view.width, view.height);
  const std::string png = png_image(shown.width, shown.height, shown.pixels);
  std::ofstream out(file, std::ios::binary);
  out << png;
  if (png.empty() || !out) {
    error = "cannot write " + file;
    return false;
  }
  return true;
}
