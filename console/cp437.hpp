#pragma once

#include <cstdint>

// Code page 437, the PC's character set, as a terminal shows it.

// The Unicode character that looks like PC character code; character 0 is a
// blank cell, the control codes 1-31 are their PC glyphs (1 a smiling face,
// 254 a small filled square).
char32_t cp437_to_unicode(std::uint8_t code);

// Whether code shows nothing but its cell's background: 0, the space and
// the PC's no-break space (255).
constexpr bool cp437_blank(std::uint8_t code) { return code == 0 || code == ' ' || code == 255; }

// A plain ASCII character that stands in for code where the terminal cannot
// show the glyph (no UTF-8 locale, or a glyph that is not one column wide):
// box lines become + - |, accented letters their base letter, 254 is '#'.
char cp437_to_ascii(std::uint8_t code);

// The PC character code of a Unicode character, or -1 when code page 437
// has no such character. Character 0 and the control glyphs are not looked
// up: a typed U+263A is 1, but nothing gives 0.
int unicode_to_cp437(char32_t ch);
