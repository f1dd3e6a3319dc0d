#pragma once

#include <string>

// Starts the program called name from PATH in place of this one, with no
// arguments and no shell. Where no program of that name is found, this one
// simply ends with status 0; where one is found and cannot be started (not
// executable, a broken interpreter line), it says why on stderr and ends
// with status 126, as a shell does. Never returns: the hand-over is the end
// of the game, whatever happens.
[[noreturn]] void start_program_in_place(const std::string& name);

// Where name is found: the first file of that name in the folders of path
// (colon-separated; an empty entry is the current folder), or name itself
// when it holds a slash; "" when there is none.
std::string find_program(const std::string& name, const std::string& path);
