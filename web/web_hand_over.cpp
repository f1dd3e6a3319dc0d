// A page has no other program to start: the web console ends a run with a
// line under the picture and a new run at the next key, and never calls
// this. It stands in for the native start, whose messages and search of
// PATH would only weigh down the page.
#include <cstdlib>

#include "console/hand_over.hpp"

int start_program_in_place(const std::string& /*name*/) { std::abort(); }
