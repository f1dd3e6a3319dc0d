#pragma once

#include <string_view>

#include "console/pc_keys.hpp"

// The browser's keydown events as the PC keyboard gives its keys. Characters
// come as the player's layout types them (the event's key); the keys that
// type none (Enter, Esc, arrows, function keys, Ctrl and Alt combinations)
// by their names. The table also says which events the page takes from the
// browser, so that Backspace does not go back, Space and the arrows do not
// scroll and Tab does not move the focus, while the browser keeps its own
// keys (reload, full screen, developer tools, tabs and windows, zoom).

// A keydown event, as the page reads it.
struct KeyEvent {
  // The character the key types (the event's key when it is one character),
  // else 0.
  char32_t character = 0;
  // The event's key when it names a key ("Enter", "ArrowUp", "F5"), else "".
  std::string_view name;
  // The physical key ("KeyQ", "Digit1", "NumpadEnter"): Alt with a letter or
  // a digit is the PC's Alt key of that place on the keyboard.
  std::string_view code;
  bool shift = false;
  bool ctrl = false;
  // The left Alt key is down; the right one is the layout's AltGr.
  bool alt = false;
  bool alt_graph = false;
  // The system's own key (Windows, Command): its combinations are never the game's.
  bool meta = false;
};

// What a keydown means for the page.
struct PageKey {
  enum class Kind {
    none,           // nothing for the game
    key,            // the PC key in key
    full_screen,    // Alt+Enter: the page, not the game
    page_controls,  // F10: the focus to the page's own controls (sound, full screen, links)
  };
  Kind kind = Kind::none;
  Key key;
  // The page takes the event: the browser does nothing of its own with it.
  bool taken = false;
};

PageKey key_of_event(const KeyEvent& event);
