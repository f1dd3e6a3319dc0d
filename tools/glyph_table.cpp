// Rasterises the PC's 9 x 16 VGA text font through the window's own font
// loader and writes it as C++ source, a table of rows that the browser
// edition compiles in: the page then draws exactly the window's glyphs and
// needs no font library of its own.
//
// usage: glyph_table OUTPUT.cpp [FONT_FILE]
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "picture/glyph_font.hpp"
#include "picture/glyph_rows.hpp"
#include "picture/renderer.hpp"

namespace {

// The source of the table, eight rows (half a glyph) a line.
std::string table_source(const std::vector<std::uint16_t>& rows) {
  std::ostringstream out;
  out << "// The PC's VGA glyphs, 9 x 16, rasterised from Px IBM VGA9 (fonts-pc,\n"
         "// CC BY-SA 4.0) when the browser edition was built. Made by glyph_table.\n"
         "#include \"web/glyph_table.hpp\"\n\n"
         "std::span<const std::uint16_t> vga_glyph_rows() {\n"
         "  static constexpr std::uint16_t rows[] = {\n";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    char word[16];
    std::snprintf(word, sizeof word, "0x%03X,", static_cast<unsigned>(rows[i]));
    out << (i % 8 == 0 ? "      " : " ") << word << (i % 8 == 7 ? "\n" : "");
  }
  out << "  };\n  return rows;\n}\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: glyph_table OUTPUT.cpp [FONT_FILE]\n";
    return 2;
  }
  const std::string file = argc == 3 ? argv[2] : find_glyph_font_file();
  std::string error;
  const std::optional<GlyphFont> font = load_glyph_font(file, cell_width, cell_height, error);
  if (!font) {
    std::cerr << "glyph_table: cannot load the PC text font (package fonts-pc): " << error << '\n';
    return 1;
  }
  const std::string output = argv[1];
  const std::string source = table_source(pack_glyph_rows(*font));
  // The same table is left as it is, so that the build has nothing to redo.
  {
    std::ifstream in(output, std::ios::binary);
    std::ostringstream old;
    old << in.rdbuf();
    if (in && old.str() == source) return 0;
  }
  // Written beside the table and moved over it, so that a build never
  // compiles half a table.
  const std::string partial = output + ".part";
  {
    std::ofstream out(partial, std::ios::binary);
    out << source;
    if (!out) {
      std::cerr << "glyph_table: cannot write " << partial << '\n';
      return 1;
    }
  }
  if (std::rename(partial.c_str(), output.c_str()) != 0) {
    std::cerr << "glyph_table: cannot write " << output << '\n';
    return 1;
  }
  return 0;
}
