// The program's side of the window edition: whether there is a display,
// and the window module, loaded when the window is chosen.
#include <cstdlib>
#include <utility>

#include "console/message_text.hpp"
#include "console/module_loader.hpp"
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

std::unique_ptr<Console> open_window_edition(WindowOptions options, const ModulePrint& print,
                                             std::string& reason) {
  std::string trouble;
  void* entry =
      load_module_entry(module_places(), window_module_file, window_module_entry, print, trouble);
  if (entry == nullptr) {
    // The loader's words name files by path, which may hold anything.
    reason = "the window edition cannot be opened: " + message_text(trouble, 200);
    return nullptr;
  }
  return std::unique_ptr<Console>(reinterpret_cast<OpenWindowConsole*>(entry)(&options, &reason));
}
