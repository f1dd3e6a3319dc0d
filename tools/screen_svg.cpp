// Draws a picture of the game: runs the whole program on the headless
// console, presses the keys of a script while it waits, and when the script
// is spent and the game waits for more, writes the screen as an SVG, and
// beside it (the same name, ending .png) the window edition's picture of it.
//
// usage: screen_svg OUTPUT.svg TITLE [KEYS]
// KEYS is a key script as parse_key_script reads it, e.g.
//   "xA2<Enter>P{code=BFED}ABCD<Enter>"
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "tools/picture_console.hpp"
#include "tools/screen_picture.hpp"
#include "tools/screen_png.hpp"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::cerr << "usage: screen_svg OUTPUT.svg TITLE [KEYS]\n";
    return 2;
  }
  const std::string output = argv[1];
  std::string error;
  const std::unique_ptr<HeadlessConsole> con = play_key_script(argc == 4 ? argv[3] : "", error);
  if (!con) {
    std::cerr << "screen_svg: " << error << '\n';
    return 2;
  }

  const TextScreen shown = shown_screen(*con);
  std::ofstream file(output, std::ios::binary);
  file << screen_svg(shown, argv[2]);
  if (!file) {
    std::cerr << "screen_svg: cannot write " << output << '\n';
    return 1;
  }
  const std::string png = output.substr(0, output.rfind('.')) + ".png";
  if (!write_screen_png(shown, png, error)) {
    std::cerr << "screen_svg: " << error << '\n';
    return 1;
  }
  return 0;
}
