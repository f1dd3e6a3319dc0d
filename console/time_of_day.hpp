#pragma once

#include <string>

// The machine's local time as "HH:MM:SS", for the consoles that run on it.
std::string local_time_of_day();
