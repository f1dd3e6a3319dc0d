#include "picture/glyph_font.hpp"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string_view>

#include "console/cp437.hpp"

namespace {

constexpr const char* font_family = "Px IBM VGA9";
constexpr const char* debian_font_file = "/usr/share/fonts/pc/Px_IBM_VGA9.ttf";

struct LibraryCloser {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceCloser {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
struct ConfigCloser {
  void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
struct PatternCloser {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Library = std::unique_ptr<FT_LibraryRec_, LibraryCloser>;
using Face = std::unique_ptr<FT_FaceRec_, FaceCloser>;
using Config = std::unique_ptr<FcConfig, ConfigCloser>;
using Pattern = std::unique_ptr<FcPattern, PatternCloser>;

// "character 65 (U+0041)", how an error names a glyph.
std::string character_name(int code) {
  char name[40];
  std::snprintf(name, sizeof name, "character %d (U+%04X)", code,
                static_cast<unsigned>(cp437_to_unicode(static_cast<std::uint8_t>(code))));
  return name;
}

// Whether the pattern fontconfig matched is of the family asked for; it
// answers with some other font when that family is not installed.
bool has_family(FcPattern* pattern, std::string_view family) {
  FcChar8* name = nullptr;
  for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    if (family == reinterpret_cast<const char*>(name)) return true;
  }
  return false;
}

// Places the glyph rendered in slot into a cell of width x height, the
// baseline ascender pixels down, a set bit of a mono bitmap as 255; false
// when a pixel falls outside the cell.
bool place_glyph(const FT_GlyphSlot slot, int width, int height, int ascender, bool mono,
                 std::vector<std::uint8_t>& cell) {
  const FT_Bitmap& bitmap = slot->bitmap;
  const int area = width * height;
  cell.assign(static_cast<std::size_t>(area), 0);
  for (int r = 0; r < static_cast<int>(bitmap.rows); ++r) {
    const unsigned char* line = bitmap.buffer + static_cast<std::ptrdiff_t>(r) * bitmap.pitch;
    for (int c = 0; c < static_cast<int>(bitmap.width); ++c) {
      const int value = mono ? ((line[c / 8] >> (7 - c % 8)) & 1) * 255 : line[c];
      if (value == 0) continue;
      const int x = slot->bitmap_left + c;
      const int y = ascender - slot->bitmap_top + r;
      if (x < 0 || x >= width || y < 0 || y >= height) return false;
      const int index = y * width + x;
      cell[static_cast<std::size_t>(index)] = static_cast<std::uint8_t>(value);
    }
  }
  return true;
}

// Loads and renders glyph index into the face's slot; false on a FreeType error.
bool render(FT_Face face, FT_UInt index, FT_Int32 load_flags, FT_Render_Mode mode) {
  return FT_Load_Glyph(face, index, load_flags) == 0 && FT_Render_Glyph(face->glyph, mode) == 0;
}

}  // namespace

std::string find_glyph_font_file() {
  const Config config(FcInitLoadConfigAndFonts());
  const Pattern pattern(FcPatternCreate());
  if (!config || !pattern) return debian_font_file;
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(font_family));
  FcConfigSubstitute(config.get(), pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  const Pattern match(FcFontMatch(config.get(), pattern.get(), &result));
  FcChar8* file = nullptr;
  if (match && has_family(match.get(), font_family) &&
      FcPatternGetString(match.get(), FC_FILE, 0, &file) == FcResultMatch) {
    return reinterpret_cast<const char*>(file);
  }
  return debian_font_file;
}

std::optional<GlyphFont> load_glyph_font(const std::string& file, int width, int height,
                                         std::string& error) {
  if (width <= 0 || height <= 0) {
    error = "a glyph needs a size";
    return std::nullopt;
  }
  FT_Library raw_library = nullptr;
  if (FT_Init_FreeType(&raw_library) != 0) {
    error = "FreeType cannot start";
    return std::nullopt;
  }
  const Library library(raw_library);
  FT_Face raw_face = nullptr;
  if (FT_New_Face(library.get(), file.c_str(), 0, &raw_face) != 0) {
    error = "cannot read the font " + file;
    return std::nullopt;
  }
  const Face face(raw_face);
  const int em = face->units_per_EM;
  const int cell_units = face->ascender - face->descender;
  if (!FT_IS_SCALABLE(face.get()) || em <= 0 || cell_units <= 0) {
    error = file + " is not an outline font";
    return std::nullopt;
  }
  // The font's cell, ascender to descender, is height pixels at this size:
  // its squares then land on whole pixels.
  const int ppem = (height * em + cell_units / 2) / cell_units;
  const int ascender = (face->ascender * ppem + em / 2) / em;
  if (ppem <= 0 || FT_Set_Pixel_Sizes(face.get(), 0, static_cast<FT_UInt>(ppem)) != 0) {
    error = file + " cannot be drawn " + std::to_string(height) + " pixels high";
    return std::nullopt;
  }
  const std::string size = std::to_string(width) + " x " + std::to_string(height);

  GlyphFont font;
  font.width = width;
  font.height = height;
  const int all_glyphs = 256 * width * height;
  font.bits.reserve(static_cast<std::size_t>(all_glyphs));
  std::vector<std::uint8_t> mono;
  std::vector<std::uint8_t> grey;
  for (int code = 0; code < 256; ++code) {
    const FT_UInt index =
        FT_Get_Char_Index(face.get(), cp437_to_unicode(static_cast<std::uint8_t>(code)));
    if (index == 0) {
      error = file + " has no glyph for " + character_name(code);
      return std::nullopt;
    }
    if (!render(face.get(), index, FT_LOAD_TARGET_MONO, FT_RENDER_MODE_MONO)) {
      error = file + " cannot draw " + character_name(code);
      return std::nullopt;
    }
    if (face->glyph->advance.x != static_cast<FT_Pos>(width) * 64) {
      error = file + " is not a font of " + size + " cells: " + character_name(code) + " is " +
              std::to_string(face->glyph->advance.x / 64) + " pixels wide";
      return std::nullopt;
    }
    if (!place_glyph(face->glyph, width, height, ascender, true, mono)) {
      error = file + ": " + character_name(code) + " does not fit in a cell of " + size;
      return std::nullopt;
    }
    // Unhinted and smooth, a glyph whose squares sit on the pixel grid covers
    // each pixel wholly or not at all, and so shows the same pixels.
    if (!render(face.get(), index, FT_LOAD_NO_HINTING, FT_RENDER_MODE_NORMAL) ||
        !place_glyph(face->glyph, width, height, ascender, false, grey) || grey != mono) {
      error =
          file + ": the squares of " + character_name(code) + " are not whole pixels at " + size;
      return std::nullopt;
    }
    // Every character but the blanks (NUL, space, the no-break space) has
    // ink on the PC: a glyph without any is a damaged file (one cut short
    // keeps its table of glyphs and loses their outlines).
    const bool blank = code == 0 || code == ' ' || code == 255;
    if (!blank && std::find(mono.begin(), mono.end(), 255) == mono.end()) {
      error = file + " is damaged: " + character_name(code) + " has no pixels";
      return std::nullopt;
    }
    for (const std::uint8_t value : mono) font.bits.push_back(value != 0 ? 1 : 0);
  }
  return font;
}
