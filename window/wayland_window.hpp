#pragma once

#include <SDL_events.h>

#include <memory>
#include <string>

struct wl_display;
struct wl_surface;
struct wl_shm;

// The game's own window on a Wayland display, opened with the Wayland
// client library alone: a toplevel through libdecor (decorations drawn by
// its plugin, or by the compositor where it offers them), the keyboard
// through xkbcommon with the player's layout, compose and key repeat. It
// loads no OpenGL: the picture goes to the compositor in shared memory
// (WaylandPresenter on this window's display and surface).
//
// What happens to the window arrives as SDL's events, so that the window
// console handles X and Wayland alike: key presses and the text they type,
// the close button, a new size, the window shown again after it was hidden.
class WaylandWindow {
 public:
  struct Options {
    const char* title = "";
    const char* app_id = "";
    int width = 0;
    int height = 0;
    // The window is never made smaller than this while it floats.
    int min_width = 0;
    int min_height = 0;
  };

  // What code a user event carries when the display connection broke, and
  // when the compositor has drawn the last picture and takes the next.
  static constexpr int display_lost = 1;
  static constexpr int frame_ready = 2;

  // Connects to the display WAYLAND_DISPLAY names and shows the window; or
  // says in reason why it cannot, as the display's name and what it did
  // ("wayland-1, which does not answer (...)"): XDG_RUNTIME_DIR unset, no
  // compositor there, no shell for windows; and returns nothing. What libwayland
  // prints of its own goes to stderr, which the caller keeps off the
  // terminal.
  static std::unique_ptr<WaylandWindow> open(const Options& options, std::string& reason);
  ~WaylandWindow();
  // The display the window opens on: WAYLAND_DISPLAY, else libwayland's
  // default.
  static std::string display_name();
  WaylandWindow(const WaylandWindow&) = delete;
  WaylandWindow& operator=(const WaylandWindow&) = delete;

  wl_display* display() const;
  wl_surface* surface() const;
  // The compositor's shared memory for pixels; nullptr where it offers none.
  wl_shm* shm() const;
  // The window's size in pixels: as the compositor last configured it, times
  // the scale of the screen it is on.
  int width() const;
  int height() const;
  // Pixels a unit of the compositor's sizes: the screen's scale.
  int scale() const;
  bool full_screen() const;
  // Whether the compositor shows the window: it has drawn what was last
  // committed, or has not been asked to for long (a minimised or covered
  // window is not drawn, and is told so by no frame of the compositor's).
  bool shown() const;

  // Whether the compositor has yet to draw the picture last committed: the
  // next waits for it, since the compositor would not show the one between.
  bool frame_pending() const;

  void set_full_screen(bool on);
  // To be called before each commit of a new picture, so that shown() can
  // tell whether the compositor drew it.
  void before_commit();

  // The next event already received, without waiting; false when none.
  bool poll_event(SDL_Event& event);
  // Waits up to milliseconds (-1: without end) for an event, a wake() or
  // extra_fd (-1: none) to become readable; true when any did.
  bool wait(int milliseconds, int extra_fd);
  // Reads and handles what the compositor sent, waiting up to milliseconds
  // for it: a buffer it let go of, say.
  void take_events(int milliseconds);
  // Ends a wait from any thread.
  void wake();

  // The connection, the window and the keyboard; the listeners reach it.
  struct State;

 private:
  WaylandWindow();
  std::unique_ptr<State> state_;
};
