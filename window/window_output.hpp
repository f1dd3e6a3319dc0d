#pragma once

#include <memory>
#include <string>

#include "picture/picture_presenter.hpp"
#include "picture/renderer.hpp"

struct SDL_Window;
class WaylandWindow;

// One way of taking the picture to the window's pixels, chosen once when the
// window opens: the rectangles the picture changed are scaled sharply into
// the window's size, black bars around, and only those are sent.
class WindowOutput {
 public:
  virtual ~WindowOutput() = default;
  // Scales what the picture changed into the window and sends it; all of
  // it when whole (the window uncovered or resized, its pixels lost).
  virtual void show(PicturePresenter& drawing, bool whole) = 0;
  // The window's pixels as last sent, bars included.
  virtual PixelImage pixels() const = 0;
};

// Straight into the window's own framebuffer (X, SDL's dummy driver);
// nothing where the window has none.
std::unique_ptr<WindowOutput> framebuffer_output(SDL_Window* window);
// Into a framebuffer of the game's own that goes up into a texture of SDL's
// renderer, shown only when something changed; nothing (with reason) where
// no renderer works.
std::unique_ptr<WindowOutput> renderer_output(SDL_Window* window, std::string& reason);
// Into buffers in shared memory that the Wayland compositor shows, the path
// Wayland itself offers for pixels drawn by the processor: no OpenGL, no
// thread; nothing (with reason) where the compositor offers no shared memory.
std::unique_ptr<WindowOutput> wayland_output(WaylandWindow& window, std::string& reason);
