#pragma once

#include <string>

// Starts the program called name from PATH in place of this one, with no
// arguments and no shell. Returns only when it could not: 0 where no program
// of that name is found (the game simply ends), 126 where one is found and
// cannot be started (a broken interpreter line), said on stderr, as a shell
// does.
int start_program_in_place(const std::string& name);

// Where name is found, as a shell searches: the first executable file of
// that name in the folders of path (colon-separated; an empty entry is the
// current folder), or name itself when it holds a slash; "" when there is
// none. A file of that name that is not executable is passed over for a
// later one.
std::string find_program(const std::string& name, const std::string& path);
