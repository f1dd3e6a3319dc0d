#pragma once

#include <optional>
#include <string>
#include <string_view>

// Typed text arrives as UTF-8. The rule is the strict one: lead bytes C2 to
// F4, no overlong forms, no surrogates, nothing above U+10FFFF. A byte that
// cannot go on with the character under way breaks it off and then counts on
// its own, so a broken character never swallows the key typed after it.

inline constexpr char32_t replacement_character = 0xFFFD;

// What one byte gave.
struct Utf8Step {
  // The character under way was cut short by this byte: one U+FFFD comes first.
  bool cut_short = false;
  // The character this byte completes; U+FFFD for a byte that can begin nothing.
  std::optional<char32_t> character;
};

// Assembles characters one byte at a time, as a terminal delivers them.
class Utf8Decoder {
 public:
  Utf8Step feed(unsigned char byte);
  // The input has ended: true when a character was cut short, one U+FFFD.
  bool finish();

 private:
  // A first byte, with nothing under way.
  Utf8Step begin(unsigned char byte);

  char32_t value_ = 0;
  int needed_ = 0;  // continuation bytes still to come
  // The range of the next continuation byte; narrower after E0, ED, F0 and
  // F4, which is what keeps out overlong forms, surrogates and values above
  // U+10FFFF.
  unsigned char lowest_ = 0x80;
  unsigned char highest_ = 0xBF;
};

// Every character of text; each broken character, a cut-off end included,
// is one U+FFFD.
std::u32string utf8_characters(std::string_view text);

// Adds ch to out in UTF-8, for a screen shown as text.
void append_utf8(std::string& out, char32_t ch);
