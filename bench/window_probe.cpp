// Times the game's window from the X server's side: process start to the
// first picture in the window, and a key to its pixels. It starts the game
// itself, watches the root window for the game's window to be created, puts
// a Damage on it, and types with XTest, so that no helper process's own
// start-up is in the figures.
//
// Build (bench/window_bench.py does this):
//   g++ -std=c++20 -O2 bench/window_probe.cpp $(pkg-config --cflags --libs x11 xtst xdamage)
//       -o build/window_probe
// Usage: window_probe [--title ROW COL RRGGBB] -- GAME ARGS...
// The first line out is
//   pid P window 0xW create MS map MS first-damage MS title MS
// (milliseconds from just before the fork; title is -1 without --title or
// when the cell never showed the colour within 10 s). Then it reads commands
// from standard input, one a line, and answers each with one line:
//   key KEYSYM                   press and release; "ok"
//   time KEYSYM ROW COL [RGB,..] press, wait until the cell's pixels change
//                                (to exactly those colours, when given),
//                                release; "sync MS first MS cell MS" from
//                                just before the press: the server has taken
//                                the key, the first damage, the damage after
//                                which the cell had changed (-1: not in 2 s)
//   snap ROW COL                 keeps the cell's pixels: the next "time"
//                                waits for pixels unlike these too (what a
//                                blink of the cursor would uncover); "ok"
//   wait ROW COL RGB[,RGB...] MS until the cell's colours are exactly those;
//                                "ok MS" or "timeout"
//   quit                         kills the game and ends
// Rows and columns are the game's text cells (1-based, 40 x 25 of 9 x 16
// pixels), read at their pixels' centres through the 4:3 fit in the window.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int cell_w = 9;
constexpr int cell_h = 16;
constexpr int picture_w = 360;
constexpr int picture_h = 400;

double ms(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

struct Fit {
  int x, y, w, h;
};

// Where the game draws its picture in width x height, centred: the largest
// 4:3 rectangle, or a whole multiple of the picture within 1.25 % of 4:3
// (1080 x 800) where one fits that is no smaller.
Fit fit(int width, int height) {
  Fit f{};
  if (3LL * width >= 4LL * height) {
    f.h = height;
    f.w = std::min(width, static_cast<int>((8LL * height + 3) / 6));
  } else {
    f.w = width;
    f.h = std::min(height, static_cast<int>((6LL * width + 4) / 8));
  }
  for (int down = 1; down * picture_h <= height; ++down) {
    for (int across = width / picture_w; across >= 1; --across) {
      const long long w = 1LL * across * picture_w;
      const long long h = 1LL * down * picture_h;
      if (80 * std::llabs(3 * w - 4 * h) <= 4 * h && w * h >= 1LL * f.w * f.h) {
        f.w = static_cast<int>(w);
        f.h = static_cast<int>(h);
        break;
      }
    }
  }
  f.x = (width - f.w) / 2;
  f.y = (height - f.h) / 2;
  return f;
}

struct Probe {
  Display* display = nullptr;
  Window root = 0;
  Window window = 0;
  int width = 0;
  int height = 0;
  int damage_event = 0;
  Damage damage = 0;
  pid_t game = -1;
  Clock::time_point last_damage{};
  Clock::time_point created{};
  Clock::time_point mapped{};

  // Handles one event; true when it was damage to the game's window.
  bool handle(const XEvent& event, Clock::time_point now) {
    if (event.type == CreateNotify && window == 0 && event.xcreatewindow.parent == root &&
        event.xcreatewindow.width > 100) {
      window = event.xcreatewindow.window;
      width = event.xcreatewindow.width;
      height = event.xcreatewindow.height;
      damage = XDamageCreate(display, window, XDamageReportRawRectangles);
      XFlush(display);
      created = now;
    } else if (event.type == MapNotify && event.xmap.window == window && window != 0) {
      mapped = now;
    } else if (event.type == ConfigureNotify && event.xconfigure.window == window) {
      width = event.xconfigure.width;
      height = event.xconfigure.height;
    } else if (event.type == damage_event + XDamageNotify) {
      const auto* notify = reinterpret_cast<const XDamageNotifyEvent*>(&event);
      if (notify->drawable == window) {
        last_damage = now;
        return true;
      }
    }
    return false;
  }

  // Waits up to timeout for events; true when one or more were damage.
  bool pump(Clock::time_point deadline) {
    bool damaged = false;
    for (;;) {
      while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        damaged |= handle(event, Clock::now());
      }
      if (damaged) return true;
      const double left = ms(Clock::now(), deadline);
      if (left <= 0) return false;
      pollfd fd{ConnectionNumber(display), POLLIN, 0};
      poll(&fd, 1, std::max(1, static_cast<int>(left)));
    }
  }

  // The 9 x 16 pixels of a cell as 0xRRGGBB, each read at its centre.
  std::vector<unsigned long> cell(int row, int col) {
    std::vector<unsigned long> out;
    if (window == 0 || width <= 0 || height <= 0) return out;
    const Fit f = fit(width, height);
    std::vector<int> xs;
    std::vector<int> ys;
    for (int x = 0; x < cell_w; ++x) {
      const int px = (col - 1) * cell_w + x;
      xs.push_back(f.x + static_cast<int>((px + 0.5) * f.w / picture_w));
    }
    for (int y = 0; y < cell_h; ++y) {
      const int py = (row - 1) * cell_h + y;
      ys.push_back(f.y + static_cast<int>((py + 0.5) * f.h / picture_h));
    }
    const int x0 = xs.front();
    const int y0 = ys.front();
    const auto w = static_cast<unsigned>(xs.back() - x0 + 1);
    const auto h = static_cast<unsigned>(ys.back() - y0 + 1);
    XImage* image = XGetImage(display, window, x0, y0, w, h, AllPlanes, ZPixmap);
    if (image == nullptr) return out;
    for (const int y : ys) {
      for (const int x : xs) {
        const unsigned long p = XGetPixel(image, x - x0, y - y0);
        const auto channel = [p](unsigned long mask) {
          int shift = 0;
          while (mask != 0 && (mask & 1) == 0) {
            mask >>= 1;
            ++shift;
          }
          return (p >> shift) & 0xFF;
        };
        out.push_back(channel(image->red_mask) << 16 | channel(image->green_mask) << 8 |
                      channel(image->blue_mask));
      }
    }
    XDestroyImage(image);
    return out;
  }

  std::set<unsigned long> colors(int row, int col) {
    const std::vector<unsigned long> pixels = cell(row, col);
    return {pixels.begin(), pixels.end()};
  }

  bool press(const std::string& name, bool down) {
    const KeySym sym = XStringToKeysym(name.c_str());
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
    if (code == 0) return false;
    XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
    return true;
  }
};

std::set<unsigned long> parse_colors(const std::string& text) {
  std::set<unsigned long> out;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) out.insert(std::strtoul(item.c_str(), nullptr, 16));
  return out;
}

void answer(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

int usage() {
  std::fprintf(stderr, "usage: window_probe [--title ROW COL RRGGBB] -- GAME ARGS...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int title_row = 0;
  int title_col = 0;
  unsigned long title_color = 0;
  int first = 1;
  while (first < argc && std::strcmp(argv[first], "--") != 0) {
    if (std::strcmp(argv[first], "--title") == 0 && first + 3 < argc) {
      title_row = std::atoi(argv[first + 1]);
      title_col = std::atoi(argv[first + 2]);
      title_color = std::strtoul(argv[first + 3], nullptr, 16);
      first += 4;
    } else {
      return usage();
    }
  }
  if (first + 1 >= argc) return usage();
  char** game_argv = argv + first + 1;

  Probe probe;
  probe.display = XOpenDisplay(nullptr);
  if (probe.display == nullptr) {
    std::fprintf(stderr, "window_probe: cannot open the display\n");
    return 1;
  }
  int error_base = 0;
  int major = 0;
  int minor = 0;
  int xtest_event = 0;
  if (!XDamageQueryExtension(probe.display, &probe.damage_event, &error_base) ||
      !XTestQueryExtension(probe.display, &xtest_event, &error_base, &major, &minor)) {
    std::fprintf(stderr, "window_probe: the X server lacks DAMAGE or XTEST\n");
    return 1;
  }
  probe.root = DefaultRootWindow(probe.display);
  XSelectInput(probe.display, probe.root, SubstructureNotifyMask);
  XSync(probe.display, False);

  const Clock::time_point start = Clock::now();
  probe.game = fork();
  if (probe.game == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    close(ConnectionNumber(probe.display));
    execvp(game_argv[0], game_argv);
    _exit(127);
  }
  double create = -1;
  double map = -1;
  double first_damage = -1;
  double title = -1;
  const Clock::time_point deadline = start + std::chrono::seconds(10);
  while (Clock::now() < deadline && (title < 0 && (title_row > 0 || first_damage < 0))) {
    const bool damaged =
        probe.pump(std::min(deadline, Clock::now() + std::chrono::milliseconds(50)));
    if (probe.window != 0 && create < 0) create = ms(start, probe.created);
    if (probe.mapped != Clock::time_point{} && map < 0) map = ms(start, probe.mapped);
    if (!damaged) {
      if (waitpid(probe.game, nullptr, WNOHANG) == probe.game) {
        std::fprintf(stderr, "window_probe: the game ended at start\n");
        return 1;
      }
      continue;
    }
    if (first_damage < 0) first_damage = ms(start, probe.last_damage);
    if (title_row > 0 && probe.colors(title_row, title_col).count(title_color) != 0) {
      title = ms(start, probe.last_damage);
    }
  }
  char line[200];
  std::snprintf(line, sizeof line,
                "pid %d window 0x%lx create %.1f map %.1f first-damage %.1f title %.1f",
                static_cast<int>(probe.game), probe.window, create, map, first_damage, title);
  answer(line);
  if (probe.window == 0) return 1;
  XSetInputFocus(probe.display, probe.window, RevertToParent, CurrentTime);
  XSync(probe.display, False);

  std::vector<unsigned long> snapped;
  std::string command;
  while (std::getline(std::cin, command)) {
    std::stringstream in(command);
    std::string verb;
    in >> verb;
    if (verb == "key") {
      std::string name;
      in >> name;
      if (!probe.press(name, true)) {
        answer("error: no key " + name);
        continue;
      }
      probe.press(name, false);
      XSync(probe.display, False);
      answer("ok");
    } else if (verb == "time") {
      std::string name;
      int row = 0;
      int col = 0;
      std::string spec;
      in >> name >> row >> col >> spec;
      const std::set<unsigned long> want = parse_colors(spec);
      probe.pump(Clock::now());
      const std::vector<unsigned long> before = probe.cell(row, col);
      const Clock::time_point t0 = Clock::now();
      if (!probe.press(name, true)) {
        answer("error: no key " + name);
        continue;
      }
      XSync(probe.display, False);
      const double sync = ms(t0, Clock::now());
      double first_seen = -1;
      double changed = -1;
      const Clock::time_point until = t0 + std::chrono::seconds(2);
      while (changed < 0 && probe.pump(until)) {
        if (first_seen < 0) first_seen = ms(t0, probe.last_damage);
        const Clock::time_point seen = probe.last_damage;
        const std::vector<unsigned long> now = probe.cell(row, col);
        const bool shows = want.empty() || std::set<unsigned long>(now.begin(), now.end()) == want;
        if (now != before && now != snapped && shows) changed = ms(t0, seen);
      }
      probe.press(name, false);
      XSync(probe.display, False);
      snapped.clear();
      std::snprintf(line, sizeof line, "sync %.3f first %.3f cell %.3f", sync, first_seen, changed);
      answer(line);
    } else if (verb == "snap") {
      int row = 0;
      int col = 0;
      in >> row >> col;
      probe.pump(Clock::now());
      snapped = probe.cell(row, col);
      answer("ok");
    } else if (verb == "wait") {
      int row = 0;
      int col = 0;
      std::string spec;
      int timeout = 0;
      in >> row >> col >> spec >> timeout;
      const std::set<unsigned long> want = parse_colors(spec);
      const Clock::time_point t0 = Clock::now();
      const Clock::time_point until = t0 + std::chrono::milliseconds(timeout);
      bool found = probe.colors(row, col) == want;
      while (!found && Clock::now() < until) {
        probe.pump(std::min(until, Clock::now() + std::chrono::milliseconds(100)));
        found = probe.colors(row, col) == want;
      }
      std::snprintf(line, sizeof line, "ok %.1f", ms(t0, Clock::now()));
      answer(found ? line : "timeout");
    } else if (verb == "quit") {
      break;
    } else if (!verb.empty()) {
      answer("error: " + verb);
    }
  }
  kill(probe.game, SIGKILL);
  waitpid(probe.game, nullptr, 0);
  XCloseDisplay(probe.display);
  return 0;
}
