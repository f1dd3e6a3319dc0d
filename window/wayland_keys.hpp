#pragma once

#include <cstdint>

// The key code SDL gives a key, from the symbol xkbcommon gives it with no
// modifier held, so that the keys of a Wayland window go through the same
// table to the PC's keys as on X. A key that types a character is named by
// that character (letters in lower case); a key SDL knows no code for is 0.
std::int32_t sdl_key_of_symbol(std::uint32_t keysym);
