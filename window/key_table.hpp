#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "console/pc_keys.hpp"

union SDL_Event;

// SDL's keyboard events as the PC keyboard gives its keys. Characters come
// from text input, so the player's layout decides what a key types; the keys
// that type no character (Enter, Esc, arrows, function keys, Ctrl and Alt
// combinations) come from the key events.

// What a key press means, when it is not left to text input.
struct KeyPress {
  enum class Kind {
    none,         // nothing: the key types a character, or is a modifier alone
    key,          // the PC key in key
    full_screen,  // F11 or Alt+Enter: the window, not the game
  };
  Kind kind = Kind::none;
  Key key;
  // The press made a key of a character-typing key (Ctrl+letter, Alt+digit):
  // the text input that may follow for it is not a second key.
  bool swallow_text = false;
};

// A key press of SDL key code sym (SDL_Keycode) with modifiers mod (SDL_Keymod bits).
KeyPress key_of_press(std::int32_t sym, std::uint16_t mod);

// The keys of a text input event: one per character, its code page 437 code,
// or the unrecognised extended key for a character outside code page 437.
std::vector<Key> keys_of_text(std::string_view utf8);

// Events in, keys out: one key per keystroke, although a letter arrives both
// as a key press and as text.
class KeyTranslator {
 public:
  struct Result {
    std::vector<Key> keys;
    bool full_screen = false;
  };
  Result feed(const SDL_Event& event);

 private:
  bool swallow_text_ = false;
};
