// The window edition's picture of a screen of the game, unscaled, for tests
// that compare another edition's pixels with it: runs the whole program on
// the headless console, presses the keys of a script while it waits, and
// when the script is spent and the game waits for more, writes the 360 x 400
// picture twice, with the cursor lit (PREFIX.lit.ppm) and dark
// (PREFIX.dark.ppm), since a blinking cursor may be seen either way.
//
// usage: screen_pixels PREFIX [KEYS]
// KEYS is a key script as parse_key_script reads it, e.g. "xA1<Enter>S".
#include <iostream>
#include <memory>
#include <string>

#include "tools/picture_console.hpp"
#include "tools/screen_png.hpp"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: screen_pixels PREFIX [KEYS]\n";
    return 2;
  }
  std::string error;
  const std::unique_ptr<HeadlessConsole> con = play_key_script(argc == 3 ? argv[2] : "", error);
  if (!con) {
    std::cerr << "screen_pixels: " << error << '\n';
    return 2;
  }
  const std::string prefix = argv[1];
  const TextScreen shown = shown_screen(*con);
  for (const bool lit : {true, false}) {
    if (!write_screen_ppm(shown, lit, prefix + (lit ? ".lit.ppm" : ".dark.ppm"), error)) {
      std::cerr << "screen_pixels: " << error << '\n';
      return 1;
    }
  }
  return 0;
}
