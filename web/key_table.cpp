#include "web/key_table.hpp"

#include <array>
#include <utility>

#include "console/cp437.hpp"

namespace {

constexpr char enter = 13;
constexpr char ctrl_enter = 10;
constexpr char escape = 27;
constexpr char backspace = 8;
constexpr char ctrl_backspace = 127;
constexpr char tab = 9;

struct NamedKey {
  std::string_view name;
  char scan_code;
};

// The PC's extended keys by the names the browser gives them; without Num
// Lock the keypad's keys come by these names too.
constexpr std::array<NamedKey, 10> navigation_keys = {{
    {"ArrowUp", scan::up},
    {"ArrowDown", scan::down},
    {"ArrowLeft", scan::left},
    {"ArrowRight", scan::right},
    {"Home", scan::home},
    {"End", scan::end},
    {"PageUp", scan::page_up},
    {"PageDown", scan::page_down},
    {"Insert", scan::insert},
    {"Delete", scan::del},
}};

char navigation_scan_code(std::string_view name) {
  for (const NamedKey& key : navigation_keys) {
    if (key.name == name) return key.scan_code;
  }
  return 0;
}

// F1 to F10 as 1 to 10; 0 for any other name (F11 and F12 are the browser's).
int function_number(std::string_view name) {
  if (name.size() < 2 || name.size() > 3 || name[0] != 'F') return 0;
  int n = 0;
  for (const char ch : name.substr(1)) {
    if (ch < '0' || ch > '9') return 0;
    n = n * 10 + (ch - '0');
  }
  return n >= 1 && n <= 10 && name[1] != '0' ? n : 0;
}

// The letter or digit of a physical key ("KeyQ" is q, "Digit1" is 1), or 0.
char32_t place_character(std::string_view code) {
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') {
    return static_cast<char32_t>(code[3] - 'A' + 'a');
  }
  if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9') {
    return static_cast<char32_t>(code[5]);
  }
  return 0;
}

// The letter of Ctrl with a key: the one the layout types where it is a
// Latin letter, else the one of the key's place (a Cyrillic layout keeps
// Ctrl+C where the C key is).
char32_t control_letter(const KeyEvent& event) {
  const char32_t ch = event.character;
  if (ch >= 'a' && ch <= 'z') return ch;
  if (ch >= 'A' && ch <= 'Z') return ch - 'A' + 'a';
  const char32_t place = place_character(event.code);
  return place >= 'a' && place <= 'z' ? place : 0;
}

// The browser's own Ctrl keys: reload, close, new tab and window, quit, the
// address bar, and the zoom a reader of any page may need.
bool browser_control_key(const KeyEvent& event, char32_t letter) {
  switch (letter) {
    case 'r':
    case 'w':
    case 't':
    case 'n':
    case 'q':
    case 'l':
      return true;
    default:
      break;
  }
  switch (event.character) {
    case '+':
    case '=':
    case '-':
    case '0':
      return true;
    default:
      return false;
  }
}

PageKey game_key(Key key) { return {PageKey::Kind::key, std::move(key), true}; }

PageKey unrecognised_key() { return game_key(extended_key(scan::unrecognised)); }

// A key that the browser keeps.
PageKey browser_key() { return {}; }

// A key that does nothing in the game, taken so that it does nothing else either.
PageKey dead_key() { return {PageKey::Kind::none, {}, true}; }

PageKey named_key(const KeyEvent& event, bool alt, bool ctrl) {
  const std::string_view name = event.name;
  // F5 reloads the page, with any modifier.
  if (name == "F5") return browser_key();
  // F10 alone leads to the page's controls: no screen gives it a meaning of
  // its own, and the README names it.
  if (name == "F10" && !ctrl && !alt && !event.shift)
    return {PageKey::Kind::page_controls, {}, true};
  const char nav = navigation_scan_code(name);
  const int fn = function_number(name);
  if (nav != 0 || fn != 0) {
    // The PC gives Ctrl and Alt with these keys codes of their own, which no
    // screen of the game knows; Alt+Left is then not the browser's Back.
    if (ctrl || alt) return unrecognised_key();
    return game_key(nav != 0 ? extended_key(nav) : function_key(fn));
  }
  if (name == "Enter") return game_key(Key(1, ctrl ? ctrl_enter : enter));
  if (name == "Escape") return alt ? unrecognised_key() : game_key(Key(1, escape));
  if (name == "Backspace") {
    if (alt) return unrecognised_key();
    return game_key(Key(1, ctrl ? ctrl_backspace : backspace));
  }
  if (name == "Tab") {
    // Ctrl+Tab goes to the next tab of the browser.
    if (ctrl) return browser_key();
    if (alt) return unrecognised_key();
    return game_key(event.shift ? extended_key(scan::shift_tab) : Key(1, tab));
  }
  // The modifiers alone, the locks, a dead key of a compose sequence, an
  // input method's keys, the browser's F11 and F12, media keys.
  return browser_key();
}

}  // namespace

PageKey key_of_event(const KeyEvent& event) {
  if (event.meta) return browser_key();
  // Windows sends AltGr as Ctrl and Alt together; with AltGr the layout
  // types a character, neither Ctrl nor Alt is meant.
  const bool alt = event.alt && !event.alt_graph;
  const bool ctrl = event.ctrl && !event.alt_graph;

  if (event.name == "Enter" && (event.alt || event.alt_graph)) {
    return {PageKey::Kind::full_screen, {}, true};
  }
  if (event.character == 0) return named_key(event, alt, ctrl);

  if (alt) {
    const char code = alt_scan_code(place_character(event.code));
    return game_key(extended_key(code != 0 ? code : scan::unrecognised));
  }
  if (ctrl) {
    // Ctrl with Shift is the browser's (reopen a tab, its developer tools).
    if (event.shift && control_letter(event) != 0) return browser_key();
    const char32_t letter = control_letter(event);
    if (browser_control_key(event, letter)) return browser_key();
    if (event.character == '2' || event.character == '@') {
      return game_key(extended_key(scan::ctrl_at));
    }
    const int control = control_character(letter != 0 ? letter : event.character);
    // Ctrl with any other typing key gives the PC nothing at all.
    if (control < 0) return dead_key();
    return game_key(Key(1, static_cast<char>(control)));
  }
  const int code = unicode_to_cp437(event.character);
  return game_key(code < 0 ? extended_key(scan::unrecognised) : Key(1, static_cast<char>(code)));
}
