// The window module's one entry: the window's front end, opened for the
// program's console core, which owns it from then on and frees it with
// destroy().
#include <algorithm>
#include <cstring>
#include <string>

#include "console/program_name.hpp"
#include "window/failure_box.hpp"
#include "window/window_front.hpp"

// A window that cannot open says why in a message box as well, for a game
// started from a desktop's menu, with no terminal to read it on. The reason
// goes back as plain bytes: nothing of this module's runtime crosses.
extern "C" __attribute__((visibility("default"))) WindowFrontEnd* vexilar_tirven_window_2(
    bool mute, WindowCore* core, char* reason, std::size_t reason_size) noexcept {
  std::string why;
  std::unique_ptr<WindowFront> front = WindowFront::open(mute, *core, why);
  if (front) return front.release();
  show_failure_box(std::string(program_name) + ": " + why);
  if (reason_size > 0) {
    const std::size_t size = std::min(why.size(), reason_size - 1);
    std::memcpy(reason, why.data(), size);
    reason[size] = '\0';
  }
  return nullptr;
}
