#include "window/wayland_keys.hpp"

#include <SDL_keycode.h>
#include <xkbcommon/xkbcommon.h>

#include <array>
#include <utility>

namespace {

// The keys that type no character, and the keypad's: SDL names a keypad
// key the same with Num Lock on or off, and the table to the PC's keys
// tells the two apart.
constexpr std::array<std::pair<xkb_keysym_t, SDL_Keycode>, 54> named_keys = {{
    {XKB_KEY_Return, SDLK_RETURN},
    {XKB_KEY_Escape, SDLK_ESCAPE},
    {XKB_KEY_BackSpace, SDLK_BACKSPACE},
    {XKB_KEY_Tab, SDLK_TAB},
    {XKB_KEY_ISO_Left_Tab, SDLK_TAB},
    {XKB_KEY_Delete, SDLK_DELETE},
    {XKB_KEY_Insert, SDLK_INSERT},
    {XKB_KEY_Home, SDLK_HOME},
    {XKB_KEY_End, SDLK_END},
    {XKB_KEY_Prior, SDLK_PAGEUP},
    {XKB_KEY_Next, SDLK_PAGEDOWN},
    {XKB_KEY_Up, SDLK_UP},
    {XKB_KEY_Down, SDLK_DOWN},
    {XKB_KEY_Left, SDLK_LEFT},
    {XKB_KEY_Right, SDLK_RIGHT},
    {XKB_KEY_KP_Enter, SDLK_KP_ENTER},
    {XKB_KEY_KP_Insert, SDLK_KP_0},
    {XKB_KEY_KP_0, SDLK_KP_0},
    {XKB_KEY_KP_End, SDLK_KP_1},
    {XKB_KEY_KP_1, SDLK_KP_1},
    {XKB_KEY_KP_Down, SDLK_KP_2},
    {XKB_KEY_KP_2, SDLK_KP_2},
    {XKB_KEY_KP_Next, SDLK_KP_3},
    {XKB_KEY_KP_3, SDLK_KP_3},
    {XKB_KEY_KP_Left, SDLK_KP_4},
    {XKB_KEY_KP_4, SDLK_KP_4},
    {XKB_KEY_KP_Begin, SDLK_KP_5},
    {XKB_KEY_KP_5, SDLK_KP_5},
    {XKB_KEY_KP_Right, SDLK_KP_6},
    {XKB_KEY_KP_6, SDLK_KP_6},
    {XKB_KEY_KP_Home, SDLK_KP_7},
    {XKB_KEY_KP_7, SDLK_KP_7},
    {XKB_KEY_KP_Up, SDLK_KP_8},
    {XKB_KEY_KP_8, SDLK_KP_8},
    {XKB_KEY_KP_Prior, SDLK_KP_9},
    {XKB_KEY_KP_9, SDLK_KP_9},
    {XKB_KEY_KP_Delete, SDLK_KP_PERIOD},
    {XKB_KEY_KP_Decimal, SDLK_KP_PERIOD},
    {XKB_KEY_F1, SDLK_F1},
    {XKB_KEY_F2, SDLK_F2},
    {XKB_KEY_F3, SDLK_F3},
    {XKB_KEY_F4, SDLK_F4},
    {XKB_KEY_F5, SDLK_F5},
    {XKB_KEY_F6, SDLK_F6},
    {XKB_KEY_F7, SDLK_F7},
    {XKB_KEY_F8, SDLK_F8},
    {XKB_KEY_F9, SDLK_F9},
    {XKB_KEY_F10, SDLK_F10},
    {XKB_KEY_F11, SDLK_F11},
    {XKB_KEY_F12, SDLK_F12},
    {XKB_KEY_Shift_L, SDLK_LSHIFT},
    {XKB_KEY_Control_L, SDLK_LCTRL},
    {XKB_KEY_Alt_L, SDLK_LALT},
    {XKB_KEY_Alt_R, SDLK_RALT},
}};

}  // namespace

std::int32_t sdl_key_of_symbol(std::uint32_t keysym) {
  for (const auto& [sym, code] : named_keys) {
    if (sym == keysym) return code;
  }
  const std::uint32_t ch = xkb_keysym_to_utf32(xkb_keysym_to_lower(keysym));
  // The keypad's operators and the modifiers alone type nothing SDL names.
  if (ch < ' ' || ch == 0x7F) return 0;
  return static_cast<std::int32_t>(ch);
}
