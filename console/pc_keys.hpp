#pragma once

#include <string>

// A key as the PC keyboard gives it: one character for an ordinary key, or
// character 0 followed by the scan code for an extended key. Every front end
// turns what it reads into these.
using Key = std::string;

// PC scan codes of the extended keys.
namespace scan {
constexpr char ctrl_at = 3;  // Ctrl+2, the PC's way of typing character 0
constexpr char shift_tab = 15;
constexpr char f1 = 59;  // F1 to F10 are 59 to 68
constexpr char home = 71;
constexpr char up = 72;
constexpr char page_up = 73;
constexpr char left = 75;
constexpr char right = 77;
constexpr char end = 79;
constexpr char down = 80;
constexpr char page_down = 81;
constexpr char insert = 82;
constexpr char del = 83;
constexpr char f11 = static_cast<char>(133);
constexpr char f12 = static_cast<char>(134);
// A key the PC keyboard has no code for (an unknown escape sequence, Alt with
// a function key or punctuation, a character outside code page 437). Scan
// code 255 is unused on the PC, so no screen accepts it and each answers it
// as any other wrong key.
constexpr char unrecognised = static_cast<char>(255);
}  // namespace scan

inline Key extended_key(char scan_code) { return Key{'\0', scan_code}; }

// The extended key of function key F1 to F12.
Key function_key(int n);

// The PC's Alt scan code of a letter or digit (Alt+Q is 16, Alt+1 is 120),
// or 0 for any other character.
char alt_scan_code(char32_t ch);

// The PC's control character of Ctrl with a typing key: a letter 1 to 26,
// [ \ ] 27 to 29, 6 is 30 and - (or _) 31; -1 for any other character,
// with which Ctrl gives the PC nothing.
int control_character(char32_t ch);
