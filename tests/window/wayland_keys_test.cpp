// The keys of a Wayland window: xkbcommon's symbols named as SDL names the
// keys, and through the same table to the PC's keys as on X.
#ifdef VT_HAVE_WAYLAND_WINDOW
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include <SDL_keycode.h>

#include <vector>

#include "window/key_table.hpp"
#include "window/wayland_keys.hpp"

namespace {

Key ext(int scan_code) { return extended_key(static_cast<char>(scan_code)); }

// The symbol is xkbcommon's but the modifiers are SDL's mask, the form key_of_press takes.
struct SymbolCase {
  const char* what;
  xkb_keysym_t keysym;  // the key's symbol with no modifier held
  Uint16 mod;
  KeyPress::Kind kind;
  Key key;
};

// Tests two steps in a row: the symbol is turned into SDL's key without sight of the modifiers,
// then key_of_press applies them. A wrong name in the first step shows up as a wrong PC key here.
TEST(WaylandKeys, SymbolsGiveThePcKeysAsOnX) {
  using Kind = KeyPress::Kind;
  const Uint16 none = KMOD_NONE;
  // Keypad 7 comes as KP_Home in both its rows, so only KMOD_NUM tells home from a typed 7.
  // ISO_Left_Tab has to become the plain tab key, for the shift in the mask to make it scan code
  // 15.
  const std::vector<SymbolCase> cases = {
      {"letter: text input types it", XKB_KEY_a, none, Kind::none, ""},
      {"enter", XKB_KEY_Return, none, Kind::key, "\r"},
      {"keypad enter", XKB_KEY_KP_Enter, KMOD_NUM, Kind::key, "\r"},
      {"ctrl+enter", XKB_KEY_Return, KMOD_LCTRL, Kind::key, "\n"},
      {"esc", XKB_KEY_Escape, none, Kind::key, "\x1b"},
      {"backspace", XKB_KEY_BackSpace, none, Kind::key, "\b"},
      {"shift+tab, as xkb names it", XKB_KEY_ISO_Left_Tab, KMOD_LSHIFT, Kind::key, ext(15)},
      {"up", XKB_KEY_Up, none, Kind::key, ext(72)},
      {"page down", XKB_KEY_Next, none, Kind::key, ext(81)},
      {"delete", XKB_KEY_Delete, none, Kind::key, ext(83)},
      {"keypad 7 without num lock is home", XKB_KEY_KP_Home, none, Kind::key, ext(71)},
      {"keypad 7 with num lock types 7", XKB_KEY_KP_Home, KMOD_NUM, Kind::none, ""},
      {"keypad decimal without num lock is delete", XKB_KEY_KP_Delete, none, Kind::key, ext(83)},
      {"F1", XKB_KEY_F1, none, Kind::key, function_key(1)},
      {"F12", XKB_KEY_F12, none, Kind::key, function_key(12)},
      {"F11", XKB_KEY_F11, none, Kind::full_screen, ""},
      {"left alt+enter", XKB_KEY_Return, KMOD_LALT, Kind::full_screen, ""},
      {"altgr+enter is enter", XKB_KEY_Return, KMOD_RALT, Kind::key, "\r"},
      {"ctrl+a", XKB_KEY_a, KMOD_LCTRL, Kind::key, "\x01"},
      {"ctrl+shift+A, named by its lower case", XKB_KEY_A, KMOD_LCTRL | KMOD_LSHIFT, Kind::key,
       "\x01"},
      {"alt+x", XKB_KEY_x, KMOD_LALT, Kind::key, ext(45)},
      {"alt+1", XKB_KEY_1, KMOD_LALT, Kind::key, ext(120)},
      {"altgr+q: text input types what the layout gives", XKB_KEY_q, KMOD_RALT, Kind::none, ""},
      {"shift alone", XKB_KEY_Shift_L, KMOD_LSHIFT, Kind::none, ""},
      {"a dead key types nothing by itself", XKB_KEY_dead_acute, none, Kind::none, ""},
  };
  for (const SymbolCase& c : cases) {
    const KeyPress press = key_of_press(sdl_key_of_symbol(c.keysym), c.mod);
    EXPECT_EQ(press.kind, c.kind) << c.what;
    EXPECT_EQ(press.key, c.key) << c.what;
  }
}

// An xkb symbol's number need not be its character's: Cyrillic_a has a number of its own, yet must
// come out as U+0430. The capital gives the same value, as SDL names a key by its unshifted
// character. No symbol gives 0, which is SDLK_UNKNOWN.
TEST(WaylandKeys, KeysOfOtherLayoutsAreNamedByTheirCharacter) {
  EXPECT_EQ(sdl_key_of_symbol(XKB_KEY_Cyrillic_a), 0x430);
  EXPECT_EQ(sdl_key_of_symbol(XKB_KEY_Cyrillic_A), 0x430);
  EXPECT_EQ(sdl_key_of_symbol(XKB_KEY_eacute), 0xE9);
  EXPECT_EQ(sdl_key_of_symbol(XKB_KEY_NoSymbol), 0);
}

}  // namespace
#endif
