// The web key table: keydown events as the PC's keys, and which of them the
// page takes from the browser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "web/key_table.hpp"

namespace {

// Makes the two-part key the PC gives for keys without a character, from its scan code; the cast
// is needed because extended_key is given a char and codes such as 129 and 255 are written as int.
// The tables below list keydown events with the answer expected: check builds each event with
// event_of, passes it to key_of_event and compares the kind, the key and whether the page takes
// the event from the browser.
Key ext(int scan_code) { return extended_key(static_cast<char>(scan_code)); }
// Expected where the game is still to get a key press but there is no PC code for it here, as with
// the euro sign, Alt+F1 or Ctrl+Home.
const Key unrecognised = ext(255);

// Single bits, so that modifiers combine with |: ctrl | alt | alt_gr is 2 + 4 + 8 = 14, and
// event_of takes them apart again.
enum Mod : unsigned { none = 0, shift = 1, ctrl = 2, alt = 4, alt_gr = 8, meta = 16 };

// A keydown: a character (the event's key when it is one character) or a
// key's name, its physical key and its modifiers.
struct EventCase {
  // Shown when a check fails, to tell which row it was.
  const char* what;
  // 0 for a named key; then name is filled instead.
  char32_t character;
  const char* name;
  // The key's place on the keyboard, whatever the layout types there. It decides where the
  // character cannot: Ctrl with a Cyrillic letter on KeyC must still be Ctrl+C.
  const char* code;
  unsigned mods;
  PageKey::Kind kind;
  // Empty in the rows whose kind is not key.
  Key key;
  // Separate from kind: Ctrl+1 gives no key but is taken, while F5 gives no key and stays with the
  // browser.
  bool taken;
};

KeyEvent event_of(const EventCase& c) {
  KeyEvent event;
  event.character = c.character;
  event.name = c.name;
  event.code = c.code;
  event.shift = (c.mods & shift) != 0;
  event.ctrl = (c.mods & ctrl) != 0;
  event.alt = (c.mods & alt) != 0;
  event.alt_graph = (c.mods & alt_gr) != 0;
  event.meta = (c.mods & meta) != 0;
  return event;
}

// Uses EXPECT, not ASSERT, so one wrong row does not hide the rows after it.
void check(const std::vector<EventCase>& cases) {
  for (const EventCase& c : cases) {
    const PageKey got = key_of_event(event_of(c));
    EXPECT_EQ(got.kind, c.kind) << c.what;
    EXPECT_EQ(got.key, c.key) << c.what;
    EXPECT_EQ(got.taken, c.taken) << c.what;
  }
}

// Short names to keep the tables narrow. In the rows, key means this kind, not the member of
// EventCase.
constexpr auto key = PageKey::Kind::key;
constexpr auto nothing = PageKey::Kind::none;

// The character counts here, not the place: z on KeyY is z. AltGr may arrive with Ctrl and Alt set
// as well, and must still type @ rather than give Alt+Q's code.
TEST(WebKeyTable, CharactersAreWhatTheLayoutTypes) {
  check({
      {"letter", 'a', "", "KeyA", none, key, "a", true},
      {"shifted letter", 'A', "", "KeyA", shift, key, "A", true},
      {"a German layout's z on the y key", 'z', "", "KeyY", none, key, "z", true},
      {"space does not scroll", ' ', "", "Space", none, key, " ", true},
      {"digit", '7', "", "Digit7", none, key, "7", true},
      {"keypad digit with num lock", '8', "", "Numpad8", none, key, "8", true},
      {"e acute is code page 437's 130", U'\u00E9', "", "Digit2", none, key, "\x82", true},
      {"AltGr types the layout's character", '@', "", "KeyQ", alt_gr, key, "@", true},
      {"AltGr sent as Ctrl+Alt likewise", '@', "", "KeyQ", ctrl | alt | alt_gr, key, "@", true},
      {"a character outside code page 437", U'\u20AC', "", "KeyE", alt_gr, key, unrecognised, true},
  });
}

// Modifiers can change a named key: Enter is \r but \n with Ctrl, and Shift+Tab has a code of its
// own. F1 to F9 run from 59 to 67. Plain F10 leaves the game for the page's controls, so Shift+F10
// is the way to send the game its 68.
TEST(WebKeyTable, NamedKeysAreThePcsKeys) {
  check({
      {"enter", 0, "Enter", "Enter", none, key, "\r", true},
      {"keypad enter", 0, "Enter", "NumpadEnter", none, key, "\r", true},
      {"ctrl+enter is line feed", 0, "Enter", "Enter", ctrl, key, "\n", true},
      {"esc", 0, "Escape", "Escape", none, key, "\x1b", true},
      {"backspace does not go back", 0, "Backspace", "Backspace", none, key, "\b", true},
      {"tab does not move the focus", 0, "Tab", "Tab", none, key, "\t", true},
      {"shift+tab", 0, "Tab", "Tab", shift, key, ext(15), true},
      {"up", 0, "ArrowUp", "ArrowUp", none, key, ext(72), true},
      {"down", 0, "ArrowDown", "ArrowDown", none, key, ext(80), true},
      {"left", 0, "ArrowLeft", "ArrowLeft", none, key, ext(75), true},
      {"right", 0, "ArrowRight", "ArrowRight", shift, key, ext(77), true},
      {"home", 0, "Home", "Home", none, key, ext(71), true},
      {"end", 0, "End", "End", none, key, ext(79), true},
      {"page up", 0, "PageUp", "PageUp", none, key, ext(73), true},
      {"page down does not scroll", 0, "PageDown", "PageDown", none, key, ext(81), true},
      {"keypad 3 without num lock", 0, "PageDown", "Numpad3", none, key, ext(81), true},
      {"insert", 0, "Insert", "Insert", none, key, ext(82), true},
      {"delete", 0, "Delete", "Delete", none, key, ext(83), true},
      {"f1", 0, "F1", "F1", none, key, ext(59), true},
      {"f9", 0, "F9", "F9", none, key, ext(67), true},
      {"f10 leads to the page's controls", 0, "F10", "F10", none, PageKey::Kind::page_controls, "",
       true},
      {"shift+f10 is the game's", 0, "F10", "F10", shift, key, ext(68), true},
      {"alt+f1", 0, "F1", "F1", alt, key, unrecognised, true},
      {"alt+left is not the browser's back", 0, "ArrowLeft", "ArrowLeft", alt, key, unrecognised,
       true},
      {"ctrl+home", 0, "Home", "Home", ctrl, key, unrecognised, true},
  });
}

// Ctrl with a letter gives its number in the alphabet, a as 1 and z as 26. Alt gives a code that
// follows the key's place, so Alt on KeyM is 50 even where the layout types another letter, and
// Shift makes no difference to Alt+Q.
TEST(WebKeyTable, CtrlAndAltGiveThePcsCodes) {
  check({
      {"ctrl+a", 'a', "", "KeyA", ctrl, key, "\x01", true},
      {"ctrl+z", 'z', "", "KeyZ", ctrl, key, "\x1a", true},
      {"ctrl+c on a Cyrillic layout", U'\u0441', "", "KeyC", ctrl, key, "\x03", true},
      {"ctrl+2 is character 0", '2', "", "Digit2", ctrl, key, ext(3), true},
      {"ctrl+[ is esc", '[', "", "BracketLeft", ctrl, key, "\x1b", true},
      {"ctrl+1 is nothing, and nothing else", '1', "", "Digit1", ctrl, nothing, "", true},
      {"alt+q", 'q', "", "KeyQ", alt, key, ext(16), true},
      {"alt+m by its place", U'\u044C', "", "KeyM", alt, key, ext(50), true},
      {"alt+shift+q", 'Q', "", "KeyQ", alt | shift, key, ext(16), true},
      {"alt+1", '1', "", "Digit1", alt, key, ext(120), true},
      {"alt+0", '0', "", "Digit0", alt, key, ext(129), true},
      {"alt+comma", ',', "", "Comma", alt, key, unrecognised, true},
      {"alt+enter is full screen", 0, "Enter", "Enter", alt, PageKey::Kind::full_screen, "", true},
  });
}

// Every row gives no key and is not taken, so the browser or the system can act on it. Ctrl with a
// letter is therefore not always the game's: Ctrl+A is taken above, but R, W, T, N, Q and L are
// left alone. Ctrl+Tab is left too, though Tab and Shift+Tab are taken.
TEST(WebKeyTable, TheBrowserKeepsItsOwnKeys) {
  check({
      {"f5 reloads", 0, "F5", "F5", none, nothing, "", false},
      {"ctrl+f5", 0, "F5", "F5", ctrl, nothing, "", false},
      {"f11 is the browser's full screen", 0, "F11", "F11", none, nothing, "", false},
      {"f12 opens its tools", 0, "F12", "F12", none, nothing, "", false},
      {"ctrl+r", 'r', "", "KeyR", ctrl, nothing, "", false},
      {"ctrl+w", 'w', "", "KeyW", ctrl, nothing, "", false},
      {"ctrl+t", 't', "", "KeyT", ctrl, nothing, "", false},
      {"ctrl+n", 'n', "", "KeyN", ctrl, nothing, "", false},
      {"ctrl+q", 'q', "", "KeyQ", ctrl, nothing, "", false},
      {"ctrl+l", 'l', "", "KeyL", ctrl, nothing, "", false},
      {"ctrl+shift+t reopens a tab", 'T', "", "KeyT", ctrl | shift, nothing, "", false},
      {"ctrl+shift+i", 'I', "", "KeyI", ctrl | shift, nothing, "", false},
      {"ctrl+minus zooms out", '-', "", "Minus", ctrl, nothing, "", false},
      {"ctrl+plus zooms in", '+', "", "Equal", ctrl | shift, nothing, "", false},
      {"ctrl+tab is the next tab", 0, "Tab", "Tab", ctrl, nothing, "", false},
      {"the system's key", 'a', "", "KeyA", meta, nothing, "", false},
      {"shift alone", 0, "Shift", "ShiftLeft", shift, nothing, "", false},
      {"a dead key of a compose sequence", 0, "Dead", "BracketLeft", none, nothing, "", false},
      {"an unknown name", 0, "AudioVolumeUp", "AudioVolumeUp", none, nothing, "", false},
  });
}

}  // namespace
