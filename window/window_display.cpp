// Whether there is a display for the window: asked by the program before it
// loads the module, and by the front end as it opens.
#include <cstdlib>

#include "window/window_module.hpp"

namespace {

// Whether the environment variable name is set to something.
bool named_in_environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

bool window_display_available() {
  return named_in_environment("DISPLAY") || named_in_environment("WAYLAND_DISPLAY") ||
         named_in_environment("SDL_VIDEODRIVER");
}
