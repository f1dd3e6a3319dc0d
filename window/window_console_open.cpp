// The window console on the front end linked in, for tests and tools.
#include <utility>

#include "window/window_console.hpp"
#include "window/window_front.hpp"

namespace {

WindowFrontEnd* open_front(bool mute, WindowCore* core, char* reason,
                           std::size_t reason_size) noexcept {
  std::string why;
  std::unique_ptr<WindowFront> front = WindowFront::open(mute, *core, why);
  if (!front && reason_size > 0) reason[why.copy(reason, reason_size - 1)] = '\0';
  return front.release();
}

}  // namespace

std::unique_ptr<WindowConsole> WindowConsole::open(WindowOptions options, std::string& reason) {
  auto con = std::make_unique<WindowConsole>(open_front, std::move(options), reason);
  if (!con->opened()) return nullptr;
  return con;
}

// The front end here is always a WindowFront: made by open_front.
const PixelImage& WindowConsole::picture() const {
  return static_cast<const WindowFront*>(front_)->picture();
}

PixelImage WindowConsole::window_pixels() {
  return static_cast<WindowFront*>(front_)->window_pixels();
}
