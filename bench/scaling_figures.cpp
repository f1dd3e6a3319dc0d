// Figures of the sharp scaling on this machine: how long drawing the whole
// picture into a window takes at the sizes a player meets, and one cell
// (what a typed letter or a blink redraws).
//
// Build and run from the worktree:
//   g++ -std=c++20 -O3 -I. bench/scaling_figures.cpp picture/renderer.cpp
//       console/text_screen.cpp -o build/scaling_figures
//   build/scaling_figures
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "picture/renderer.hpp"

int main() {
  // A picture of many colours, no two neighbours alike, so that every pixel
  // an edge crosses blends.
  PixelImage picture = blank_picture();
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    picture.pixels[i] = 0xFF000000U | pc_palette[(i * 7 + i / picture_width * 3) % 16];
  }
  constexpr int rounds = 50;
  std::printf("| output | whole picture | one cell |\n|---|---|---|\n");
  for (const auto& [width, height] :
       {std::pair{1080, 800}, std::pair{2160, 1600}, std::pair{1067, 800}, std::pair{1440, 1080},
        std::pair{1415, 1061}, std::pair{534, 400}}) {
    std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * height);
    const PictureScaler scaler(picture_width, picture_height, {0, 0, width, height});
    const auto time = [&](PixelRect source) {
      const PixelRect area = scaler.covered(source);
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < rounds; ++i) {
        scaler.draw(picture, source, out.data() + std::ptrdiff_t{area.y} * width + area.x, width);
      }
      return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                 .count() /
             rounds;
    };
    const double whole = time({0, 0, picture_width, picture_height});
    const double cell = time({9 * 12, 16 * 7, 9, 16});
    std::printf("| %d x %d | %.2f ms | %.1f us |\n", width, height, whole, cell * 1000);
  }
  return 0;
}
