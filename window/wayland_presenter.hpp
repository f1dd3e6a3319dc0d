#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;

// Shows the game's own framebuffer on the window's Wayland surface through
// buffers in shared memory, the path Wayland itself offers for pixels drawn
// by the processor: no OpenGL, no thread, and only the rectangles that
// changed are copied and named to the compositor.
class WaylandPresenter {
 public:
  struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
  };

  // Takes the Wayland surface of a window SDL made; nothing (and reason
  // says why) where the window is not on Wayland, the compositor offers no
  // shared memory or the game was built without the Wayland client library.
  static std::unique_ptr<WaylandPresenter> open(SDL_Window* window, std::string& reason);
  ~WaylandPresenter();
  WaylandPresenter(const WaylandPresenter&) = delete;
  WaylandPresenter& operator=(const WaylandPresenter&) = delete;

  // Shows width x height pixels (0xAARRGGBB, row by row, stride pixels
  // apart) of which the rectangles changed since the last call (all of them
  // when whole); false when no buffer could be had.
  bool present(const std::uint32_t* pixels, int width, int height, int stride, bool whole,
               const std::vector<Rect>& changed);

 private:
  WaylandPresenter() = default;

  // The shared memory, the buffers and the queue their events come on.
  struct State;
  std::unique_ptr<State> state_;
};
