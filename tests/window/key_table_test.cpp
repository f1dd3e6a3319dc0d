// The key table: SDL's key presses and text input as the PC's keys, one key
// per keystroke.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <SDL_events.h>

#include "window/key_table.hpp"

namespace {

// Scan codes above 127, such as 134 for F12, go past a signed char's range; the cast keeps their
// low byte, so the expected key carries the same byte on either kind of char.
Key ext(int scan_code) { return extended_key(static_cast<char>(scan_code)); }
// Expected both for a press the table has no PC key for and for text with no PC character. It is a
// real key, unlike the empty key that goes with Kind::none.
const Key unrecognised = ext(255);

// One press and its expected outcome. The key stays empty in each row whose kind is not Kind::key.
struct PressCase {
  const char* what;
  SDL_Keycode sym;
  Uint16 mod;
  KeyPress::Kind kind;
  Key key;
};

// A press ends in one of three ways: a key, a full screen switch, or nothing, which leaves the
// character to a later text event. The rows with two modifiers fix which one wins: with ctrl and
// AltGr together the press gives nothing, so the layout's character can still arrive as text.
TEST(KeyTable, KeyPressesGiveThePcKeysOrLeaveTheCharacterToTextInput) {
  using Kind = KeyPress::Kind;
  // The mask with no modifier held, not to be mixed up with Kind::none, the outcome in the same
  // rows.
  const Uint16 none = KMOD_NONE;
  // Ctrl with a letter expects the letter's place in the alphabet: a is 1, z is 26, or 0x1a. The
  // numbered runs are not unbroken: F1 to F10 are 59 to 68, but F12 is 134. Alt with the digit row
  // runs from 120 for 1 to 129 for 0, as 0 stands last on the keyboard.
  const std::vector<PressCase> cases = {
      {"letter: text input types it", SDLK_a, none, Kind::none, ""},
      {"shifted letter", SDLK_a, KMOD_LSHIFT, Kind::none, ""},
      {"space", SDLK_SPACE, none, Kind::none, ""},
      {"digit", SDLK_7, none, Kind::none, ""},
      {"shift alone", SDLK_LSHIFT, KMOD_LSHIFT, Kind::none, ""},
      {"caps lock", SDLK_CAPSLOCK, none, Kind::none, ""},
      {"enter", SDLK_RETURN, none, Kind::key, "\r"},
      {"keypad enter", SDLK_KP_ENTER, KMOD_NUM, Kind::key, "\r"},
      {"esc", SDLK_ESCAPE, none, Kind::key, "\x1b"},
      {"backspace", SDLK_BACKSPACE, none, Kind::key, "\b"},
      {"tab", SDLK_TAB, none, Kind::key, "\t"},
      {"shift+tab", SDLK_TAB, KMOD_RSHIFT, Kind::key, ext(15)},
      {"ctrl+a", SDLK_a, KMOD_LCTRL, Kind::key, "\x01"},
      {"ctrl+shift+z", SDLK_z, KMOD_RCTRL | KMOD_LSHIFT, Kind::key, "\x1a"},
      {"ctrl+2 is character 0", SDLK_2, KMOD_LCTRL, Kind::key, ext(3)},
      {"ctrl+[ is esc", SDLK_LEFTBRACKET, KMOD_LCTRL, Kind::key, "\x1b"},
      {"ctrl+1 is nothing", SDLK_1, KMOD_LCTRL, Kind::none, ""},
      {"up", SDLK_UP, none, Kind::key, ext(72)},
      {"down", SDLK_DOWN, none, Kind::key, ext(80)},
      {"left", SDLK_LEFT, none, Kind::key, ext(75)},
      {"right", SDLK_RIGHT, KMOD_LSHIFT, Kind::key, ext(77)},
      {"home", SDLK_HOME, none, Kind::key, ext(71)},
      {"end", SDLK_END, none, Kind::key, ext(79)},
      {"page up", SDLK_PAGEUP, none, Kind::key, ext(73)},
      {"page down", SDLK_PAGEDOWN, none, Kind::key, ext(81)},
      {"insert", SDLK_INSERT, none, Kind::key, ext(82)},
      {"delete", SDLK_DELETE, none, Kind::key, ext(83)},
      {"keypad 8 without num lock", SDLK_KP_8, none, Kind::key, ext(72)},
      {"keypad 3 without num lock", SDLK_KP_3, none, Kind::key, ext(81)},
      {"keypad . without num lock", SDLK_KP_PERIOD, none, Kind::key, ext(83)},
      {"keypad 8 with num lock types 8", SDLK_KP_8, KMOD_NUM, Kind::none, ""},
      {"f1", SDLK_F1, none, Kind::key, ext(59)},
      {"f10", SDLK_F10, none, Kind::key, ext(68)},
      {"f12", SDLK_F12, none, Kind::key, ext(134)},
      {"f11 is full screen", SDLK_F11, none, Kind::full_screen, ""},
      {"alt+enter is full screen", SDLK_RETURN, KMOD_LALT, Kind::full_screen, ""},
      {"alt+q", SDLK_q, KMOD_LALT, Kind::key, ext(16)},
      {"alt+m", SDLK_m, KMOD_LALT, Kind::key, ext(50)},
      {"alt+1", SDLK_1, KMOD_LALT, Kind::key, ext(120)},
      {"alt+0", SDLK_0, KMOD_LALT, Kind::key, ext(129)},
      {"alt+comma", SDLK_COMMA, KMOD_LALT, Kind::key, unrecognised},
      {"alt+f1", SDLK_F1, KMOD_LALT, Kind::key, unrecognised},
      {"ctrl+left", SDLK_LEFT, KMOD_LCTRL, Kind::key, unrecognised},
      {"altgr+q types the layout's character", SDLK_q, KMOD_RALT, Kind::none, ""},
      {"ctrl+altgr+q likewise", SDLK_q, KMOD_LCTRL | KMOD_RALT, Kind::none, ""},
  };
  for (const PressCase& c : cases) {
    // Only the symbol and the modifiers go in, with no repeat flag and no earlier events, so
    // whatever depends on those is tested through KeyTranslator below.
    const KeyPress press = key_of_press(c.sym, c.mod);
    EXPECT_EQ(press.kind, c.kind) << c.what;
    // Checked for the other kinds too, so a press that gives nothing must not leave a key behind.
    EXPECT_EQ(press.key, c.key) << c.what;
  }
}

// The text is UTF-8, and a key is expected per character, not per byte: the four bytes of the last
// whole character give a single unrecognised key. A sequence cut short also gives one, and must
// not swallow the letter after it. That row's literal is split because "\xC3a" would read the a as
// another hex digit.
TEST(KeyTable, TextGivesOneCodePage437KeyPerCharacter) {
  const std::vector<std::pair<std::string, std::vector<Key>>> cases = {
      {"a", {"a"}},
      {"Q", {"Q"}},
      {" ", {" "}},
      {"~", {"~"}},
      {"\xC3\xA9", {"\x82"}},            // e acute
      {"\xC3\x9C", {"\x9A"}},            // U umlaut
      {"\xE2\x96\xA0", {"\xFE"}},        // the small filled square
      {"\xE2\x82\xAC", {unrecognised}},  // the euro sign: no PC character
      {"\xF0\x9F\x98\x80", {unrecognised}},
      {"ab", {"a", "b"}},
      {"\xC3", {unrecognised}},  // cut short
      {"\xC3"
       "a",
       {unrecognised, "a"}},
  };
  for (const auto& [text, keys] : cases) EXPECT_EQ(keys_of_text(text), keys) << text;
}

// The key is named by its symbol alone; no scancode is set. A repeat is a further press with no
// release between, as SDL reports a key held down.
SDL_Event press(SDL_Keycode sym, Uint16 mod = KMOD_NONE, bool repeat = false) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.keysym.sym = sym;
  event.key.keysym.mod = mod;
  event.key.repeat = repeat ? 1 : 0;
  return event;
}

SDL_Event release(SDL_Keycode sym) {
  SDL_Event event{};
  event.type = SDL_KEYUP;
  event.key.keysym.sym = sym;
  return event;
}

SDL_Event text(const char* utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  // The event holds its text in a fixed array of its own, so the string is copied in, cut to fit
  // if need be and always terminated.
  SDL_strlcpy(event.text.text, utf8, sizeof event.text.text);
  return event;
}

// Each call starts a new translator, so nothing carries over between cases, while within a case
// the events share its state. The counter is added to, never reset: the caller sets it to 0 first.
std::vector<Key> feed_all(const std::vector<SDL_Event>& events, int* full_screen = nullptr) {
  KeyTranslator translator;
  std::vector<Key> keys;
  for (const SDL_Event& event : events) {
    const KeyTranslator::Result result = translator.feed(event);
    keys.insert(keys.end(), result.keys.begin(), result.keys.end());
    if (full_screen != nullptr && result.full_screen) ++*full_screen;
  }
  return keys;
}

// Whichever event gives the key, the other must give none. For a plain letter the press is silent
// and the text counts; for ctrl+a the press gives "\x01" and the text "a" is dropped. Ctrl+1 gives
// no key, yet its text is dropped too. The dropping must not outlast the keystroke: after a ctrl+a
// that brought no text, the b still arrives.
TEST(KeyTable, EveryKeystrokeIsOneKeyThoughALetterComesAsAPressAndAsText) {
  struct Case {
    const char* what;
    std::vector<SDL_Event> events;
    std::vector<Key> keys;
  };
  const std::vector<Case> cases = {
      {"a letter", {press(SDLK_a), text("a"), release(SDLK_a)}, {"a"}},
      {"held: repeats",
       {press(SDLK_a), text("a"), press(SDLK_a, KMOD_NONE, true), text("a"), release(SDLK_a)},
       {"a", "a"}},
      {"a layout's letter", {press(SDLK_e), text("\xC3\xA9")}, {"\x82"}},
      {"ctrl+a, even with text", {press(SDLK_a, KMOD_LCTRL), text("a")}, {"\x01"}},
      {"alt+x with its text", {press(SDLK_x, KMOD_LALT), text("x")}, {ext(45)}},
      {"ctrl+1 and its text: nothing", {press(SDLK_1, KMOD_LCTRL), text("1")}, {}},
      {"ctrl+a without text, then b",
       {press(SDLK_a, KMOD_LCTRL), release(SDLK_a), press(SDLK_b), text("b")},
       {"\x01", "b"}},
      {"altgr+q typing @", {press(SDLK_q, KMOD_RALT), text("@")}, {"@"}},
      {"enter then a letter", {press(SDLK_RETURN), press(SDLK_z), text("z")}, {"\r", "z"}},
  };
  for (const Case& c : cases) EXPECT_EQ(feed_all(c.events), c.keys) << c.what;
}

// Since key_of_press is not told of repeats, it is the translator that must hold them back. A held
// left alt+enter must also give no "\r" from its repeats.
TEST(KeyTable, F11AndLeftAltEnterSwitchFullScreenOncePerPress) {
  const struct {
    const char* what;
    std::vector<SDL_Event> events;
    int toggles;
    std::vector<Key> keys;
  } cases[] = {
      {"f11", {press(SDLK_F11), release(SDLK_F11)}, 1, {}},
      {"f11 held: its repeats are not presses",
       {press(SDLK_F11), press(SDLK_F11, KMOD_NONE, true), press(SDLK_F11, KMOD_NONE, true),
        release(SDLK_F11)},
       1,
       {}},
      {"f11 twice", {press(SDLK_F11), release(SDLK_F11), press(SDLK_F11)}, 2, {}},
      {"left alt+enter", {press(SDLK_RETURN, KMOD_LALT)}, 1, {}},
      {"left alt+keypad enter, held",
       {press(SDLK_KP_ENTER, KMOD_LALT), press(SDLK_KP_ENTER, KMOD_LALT, true)},
       1,
       {}},
      {"altgr+enter is enter", {press(SDLK_RETURN, KMOD_RALT)}, 0, {"\r"}},
      {"both alts and enter: altgr wins", {press(SDLK_RETURN, KMOD_LALT | KMOD_RALT)}, 0, {"\r"}},
  };
  for (const auto& c : cases) {
    int toggles = 0;
    // This call fills in the count that the next line checks, so the order of the two matters.
    EXPECT_EQ(feed_all(c.events, &toggles), c.keys) << c.what;
    EXPECT_EQ(toggles, c.toggles) << c.what;
  }
}

}  // namespace
