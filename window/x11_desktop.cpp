#include "window/x11_desktop.hpp"

#ifdef VT_HAVE_X11

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/message_text.hpp"
#include "console/program_name.hpp"

namespace {

// The display whose loss the front end handles, and where the line that a
// display went away is written otherwise: the player's stderr. Xlib's
// handler for a lost connection takes no data of its own, and there is one
// such handler in a process, so these are kept beside it.
Display* watched_display = nullptr;
int lost_display_fd = -1;

// Says that the X display went away, and ends the game at once: where
// nothing else can carry the news, the handler must not return, since
// Xlib then exits the process itself with words of its own.
[[noreturn]] void end_here(Display* display) {
  const std::string line = std::string(program_name) + ": the X display " +
                           message_text(DisplayString(display)) + " went away; the game ends\n";
  if (write(lost_display_fd, line.data(), line.size()) < 0) {
    // Nowhere left to say it.
  }
  std::_Exit(1);
}

int display_went_away(Display* display) {
#ifdef VT_HAVE_X_IO_ERROR_EXIT
  // For the watched display Xlib goes on to its exit handler, which only
  // notes the loss: the front end ends the game.
  if (display == watched_display) return 0;
#endif
  end_here(display);
}

#ifdef VT_HAVE_X_IO_ERROR_EXIT
// Where Xlib would exit: noting the loss and returning leaves the display
// broken, its calls failing, and the game to end from its main flow.
void note_display_lost(Display* /*display*/, void* loss) {
  static_cast<X11DisplayLoss*>(loss)->lost = true;
}
#endif

// The X display and window under the SDL window, when it is on X.
bool x11_window(SDL_Window* window, Display*& display, Window& xwindow) {
  if (window == nullptr) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return false;
  }
  display = info.info.x11.display;
  xwindow = info.info.x11.window;
  return display != nullptr;
}

// Sends the window manager a change of the window's _NET_WM_STATE.
void change_state(Display* display, Window xwindow, long action, Atom state) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = xwindow;
  event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = action;
  event.xclient.data.l[1] = static_cast<long>(state);
  event.xclient.data.l[3] = 1;  // from an application
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
}

}  // namespace

std::string x11_true_color_visual() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return "";
  const int screen = DefaultScreen(display);
  XVisualInfo info{};
  std::string id;
  if (XMatchVisualInfo(display, screen, DefaultDepth(display, screen), TrueColor, &info) != 0) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", info.visualid);
    id = text;
  }
  XCloseDisplay(display);
  return id;
}

bool x11_is_full_screen(SDL_Window* window) {
  Display* display = nullptr;
  Window xwindow = 0;
  if (!x11_window(window, display, xwindow)) return false;
  const Atom wm_state = XInternAtom(display, "_NET_WM_STATE", False);
  const Atom full_screen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  bool full = false;
  if (XGetWindowProperty(display, xwindow, wm_state, 0, 1024, False, XA_ATOM, &type, &format,
                         &count, &after, &data) == Success &&
      data != nullptr) {
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) full = full || atoms[i] == full_screen;
  }
  if (data != nullptr) XFree(data);
  return full;
}

void x11_leave_full_screen(SDL_Window* window) {
  Display* display = nullptr;
  Window xwindow = 0;
  if (!x11_window(window, display, xwindow)) return;
  constexpr long remove = 0;
  change_state(display, xwindow, remove, XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False));
}

void x11_let_manager_place(SDL_Window* window) {
  Display* display = nullptr;
  Window xwindow = 0;
  if (!x11_window(window, display, xwindow)) return;
  XSizeHints* hints = XAllocSizeHints();
  if (hints == nullptr) return;
  long supplied = 0;
  if (XGetWMNormalHints(display, xwindow, hints, &supplied) != 0) {
    hints->flags &= ~(USPosition | PPosition);
    XSetWMNormalHints(display, xwindow, hints);
  }
  XFree(hints);
}

void x11_watch_display(SDL_Window* window, X11DisplayLoss& loss, int stderr_fd) {
  lost_display_fd = stderr_fd;
  XSetIOErrorHandler(display_went_away);
  Display* display = nullptr;
  Window xwindow = 0;
  if (!x11_window(window, display, xwindow)) return;
  loss.display = message_text(DisplayString(display));
#ifdef VT_HAVE_X_IO_ERROR_EXIT
  watched_display = display;
  XSetIOErrorExitHandler(display, note_display_lost, &loss);
#endif
}

void x11_stop_watching() { watched_display = nullptr; }

#else

std::string x11_true_color_visual() { return ""; }
bool x11_is_full_screen(SDL_Window* /*window*/) { return false; }
void x11_leave_full_screen(SDL_Window* /*window*/) {}
void x11_let_manager_place(SDL_Window* /*window*/) {}
void x11_watch_display(SDL_Window* /*window*/, X11DisplayLoss& /*loss*/, int /*stderr_fd*/) {}
void x11_stop_watching() {}

#endif
