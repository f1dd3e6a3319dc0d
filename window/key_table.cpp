#include "window/key_table.hpp"

#include <SDL_events.h>

#include <cstdint>
#include <utility>

#include "console/cp437.hpp"
#include "console/utf8.hpp"

namespace {

constexpr char enter = 13;
constexpr char escape = 27;
constexpr char backspace = 8;
constexpr char tab = 9;

// The PC's extended keys that SDL names by key code, keypad ones included:
// without Num Lock the keypad is the cursor block.
char navigation_scan_code(SDL_Keycode sym, bool num_lock) {
  switch (sym) {
    case SDLK_UP:
      return scan::up;
    case SDLK_DOWN:
      return scan::down;
    case SDLK_LEFT:
      return scan::left;
    case SDLK_RIGHT:
      return scan::right;
    case SDLK_HOME:
      return scan::home;
    case SDLK_END:
      return scan::end;
    case SDLK_PAGEUP:
      return scan::page_up;
    case SDLK_PAGEDOWN:
      return scan::page_down;
    case SDLK_INSERT:
      return scan::insert;
    case SDLK_DELETE:
      return scan::del;
    default:
      break;
  }
  if (num_lock) return 0;
  switch (sym) {
    case SDLK_KP_8:
      return scan::up;
    case SDLK_KP_2:
      return scan::down;
    case SDLK_KP_4:
      return scan::left;
    case SDLK_KP_6:
      return scan::right;
    case SDLK_KP_7:
      return scan::home;
    case SDLK_KP_1:
      return scan::end;
    case SDLK_KP_9:
      return scan::page_up;
    case SDLK_KP_3:
      return scan::page_down;
    case SDLK_KP_0:
      return scan::insert;
    case SDLK_KP_PERIOD:
      return scan::del;
    default:
      return 0;
  }
}

// F1 to F12 as 1 to 12, else 0.
int function_number(SDL_Keycode sym) {
  if (sym >= SDLK_F1 && sym <= SDLK_F12) return static_cast<int>(sym - SDLK_F1) + 1;
  return 0;
}

// A key code that stands for a character the key types (SDL names those
// keys by their Unicode character).
bool types_character(SDL_Keycode sym) {
  return (sym & SDLK_SCANCODE_MASK) == 0 && sym >= ' ' && sym != SDLK_DELETE;
}

KeyPress pc_key(Key key, bool swallow_text = false) {
  return {KeyPress::Kind::key, std::move(key), swallow_text};
}

}  // namespace

KeyPress key_of_press(std::int32_t sym, std::uint16_t mod) {
  const bool shift = (mod & KMOD_SHIFT) != 0;
  // The right Alt is the layout's AltGr, which types characters; Ctrl with
  // it is how some systems send AltGr.
  const bool alt_gr = (mod & KMOD_RALT) != 0;
  const bool alt = (mod & KMOD_LALT) != 0 && !alt_gr;
  const bool ctrl = (mod & KMOD_CTRL) != 0 && !alt_gr;

  // Only the left Alt with Enter switches: AltGr and Enter is Enter.
  if (sym == SDLK_F11) return {KeyPress::Kind::full_screen, {}, false};
  if ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && alt) {
    return {KeyPress::Kind::full_screen, {}, false};
  }

  const char nav = navigation_scan_code(sym, (mod & KMOD_NUM) != 0);
  const int fn = function_number(sym);
  if (nav != 0 || fn != 0) {
    // The PC gives Ctrl and Alt with these keys codes of their own, which no
    // screen of the game knows.
    if (ctrl || alt) return pc_key(extended_key(scan::unrecognised));
    return pc_key(nav != 0 ? extended_key(nav) : function_key(fn));
  }

  switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return pc_key(Key(1, ctrl ? '\n' : enter));
    case SDLK_ESCAPE:
      return pc_key(alt ? extended_key(scan::unrecognised) : Key(1, escape));
    case SDLK_BACKSPACE:
      if (alt) return pc_key(extended_key(scan::unrecognised));
      return pc_key(Key(1, ctrl ? '\x7F' : backspace));
    case SDLK_TAB:
      if (ctrl || alt) return pc_key(extended_key(scan::unrecognised));
      return pc_key(shift ? extended_key(scan::shift_tab) : Key(1, tab));
    default:
      break;
  }

  if (!types_character(sym)) return {};
  if (alt) {
    const char code = alt_scan_code(static_cast<char32_t>(sym));
    return pc_key(extended_key(code != 0 ? code : scan::unrecognised), true);
  }
  if (ctrl) {
    if (sym == '2' || sym == '@') return pc_key(extended_key(scan::ctrl_at), true);
    const int control = control_character(static_cast<char32_t>(sym));
    // Ctrl with any other typing key gives the PC nothing at all.
    if (control < 0) return {KeyPress::Kind::none, {}, true};
    return pc_key(Key(1, static_cast<char>(control)), true);
  }
  return {};
}

std::vector<Key> keys_of_text(std::string_view utf8) {
  std::vector<Key> keys;
  for (const char32_t ch : utf8_characters(utf8)) {
    const int code = unicode_to_cp437(ch);
    keys.push_back(code < 0 ? extended_key(scan::unrecognised) : Key(1, static_cast<char>(code)));
  }
  return keys;
}

KeyTranslator::Result KeyTranslator::feed(const SDL_Event& event) {
  Result result;
  if (event.type == SDL_KEYDOWN) {
    const KeyPress press = key_of_press(event.key.keysym.sym, event.key.keysym.mod);
    swallow_text_ = press.swallow_text;
    if (press.kind == KeyPress::Kind::key) result.keys.push_back(press.key);
    // A held F11 switches once, not at every repeat of the key.
    result.full_screen = press.kind == KeyPress::Kind::full_screen && event.key.repeat == 0;
  } else if (event.type == SDL_TEXTINPUT) {
    if (swallow_text_) {
      swallow_text_ = false;
    } else {
      result.keys = keys_of_text(event.text.text);
    }
  }
  return result;
}
