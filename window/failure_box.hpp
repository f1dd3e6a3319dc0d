#pragma once

#include <string>
#include <string_view>

// Shows why the window did not open in a message box too, where there is
// no terminal to read it on (the game started from a desktop's menu), and
// waits for the player to close it. Nothing where stderr is a terminal or
// no display answers; the box's own program is found only in absolute PATH
// entries, and what it prints goes nowhere.
void show_failure_box(const std::string& message);

// The program called name in the first absolute entry of path (PATH's
// form, entries separated by ':') that holds it as an executable file, or
// "" where none does. Empty and relative entries, which name the folder
// the game was started in, are passed over.
std::string program_in_path(std::string_view name, std::string_view path);

// Whether a client can connect to the display that display (DISPLAY's form:
// [host]:number[.screen]) names: its local socket, or its TCP port on host.
bool x_display_answers(std::string_view display);

// Whether a client can connect to the Wayland socket that display names
// (WAYLAND_DISPLAY's form: a name in runtime_dir, or an absolute path).
bool wayland_display_answers(std::string_view display, std::string_view runtime_dir);
