#pragma once

#include <string>

struct SDL_Window;

// What SDL2 does not do for the window on an X desktop, through Xlib. Each
// does nothing (or says no) where the window is not on X, or the game was
// built without Xlib.

// The id of the default screen's TrueColor visual at its default depth, as
// SDL_VIDEO_X11_VISUALID takes it; "" when there is none, or no X display.
// SDL would take a DirectColor visual first, whose colour map bends the
// palette on a 16-bit server (black as 080008).
std::string x11_true_color_visual();
// Whether the window manager shows the window full screen now, whoever
// asked for it (SDL knows only of its own requests).
bool x11_is_full_screen(SDL_Window* window);
// Asks the window manager to take the window out of full screen.
void x11_leave_full_screen(SDL_Window* window);
// Lets the window manager place the window, not yet shown, where it places
// new windows: SDL asks for the display's centre, which stacks a second
// game exactly over the first.
void x11_let_manager_place(SDL_Window* window);
// From now on, the X display going away ends the game with one line on
// stderr_fd that says so (Xlib would print its own words and exit with 1).
void x11_end_when_display_lost(int stderr_fd);
