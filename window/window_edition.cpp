// The program's side of the window edition: the window module, loaded when
// the window is chosen, under the program's console core.
#include <memory>
#include <utility>

#include "console/message_text.hpp"
#include "console/module_loader.hpp"
#include "window/window_console.hpp"
#include "window/window_module.hpp"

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
  auto con = std::make_unique<WindowConsole>(reinterpret_cast<OpenWindowFrontEnd*>(entry),
                                             std::move(options), reason);
  if (!con->opened()) return nullptr;
  return con;
}
