#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Outside text (TERM, say) as it may appear in one of the game's messages:
// every byte that is not printable ASCII, and the backslash, written as
// \xHH, and the whole cut to at most `most` bytes of the original, marked
// with "..." where it was cut. Nothing of it can reach the terminal as a
// control, and a huge value gives a short line.
std::string message_text(std::string_view text, std::size_t most = 64);
