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
// What the front end learns of the X display's connection going away.
struct X11DisplayLoss {
  // The display's name, as a message shows it.
  std::string display;
  // Set by Xlib's handler once the connection is broken; Xlib's calls on
  // the display fail and return from then on.
  bool lost = false;
};
// From now on, the X display under window going away sets loss.lost, for
// the front end to end the game with its line (Xlib would print its own
// words and exit with 1). Where Xlib cannot go on after a lost connection
// (libX11 before 1.7), and for any other display, the game ends in the
// handler instead, with the line on stderr_fd.
void x11_watch_display(SDL_Window* window, X11DisplayLoss& loss, int stderr_fd);
// The window's display is closed: its loss is no longer watched.
void x11_stop_watching();
