#include "window/window_front.hpp"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "console/message_text.hpp"
#include "console/program_name.hpp"
#include "console/stop_signals.hpp"
#include "window/window_icon.hpp"
#include "window/window_output.hpp"
#include "window/x11_desktop.hpp"
#ifdef VT_HAVE_WAYLAND_WINDOW
#include "window/wayland_window.hpp"
#else
// Never made in a build without the Wayland window.
class WaylandWindow {};
#endif

namespace {

using namespace std::chrono_literals;

// What a library says in a message is cut here: longer than an outside
// value, since it is a sentence.
constexpr std::size_t library_text_most = 200;

// The window's size where the display has room for it: 3 x 2 pixels a
// texel, every pixel exact, 1.25 % wider than 4:3. On a smaller display it
// takes this share of it.
constexpr int preferred_width = 1080;
constexpr int preferred_height = 800;
constexpr double display_share = 0.9;
// The smallest window in which every texel of the 4:3 picture has a pixel
// of its own: below it, rows and columns of the letters would be lost.
constexpr int minimum_width = 534;
constexpr int minimum_height = 400;

// The longest a single wait for events lasts; a wait meant to last longer
// simply waits again.
constexpr int longest_wait_ms = 3'600'000;
constexpr auto longest_wait = std::chrono::milliseconds(longest_wait_ms);

// Written into the signal pipe to end its watcher.
constexpr char stop_watch_byte = 'q';

// The window's title, and on Wayland the name the compositor matches it to
// its desktop entry and icon by: the application ID.
constexpr const char* window_title = "VEXILAR TIRVEN";
#ifdef VT_HAVE_WAYLAND_WINDOW
constexpr const char* app_id = VT_APP_ID;
#endif

// Whether the environment variable name is set to something.
bool named_in_environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// The window's first size: 1080 x 800 where it fits, else the largest 4:3
// that takes a comfortable share of the display, and never below the
// smallest size.
SDL_Point window_size() {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) {
    return {preferred_width, preferred_height};
  }
  const int room_width = static_cast<int>(usable.w * display_share);
  const int room_height = static_cast<int>(usable.h * display_share);
  if (room_width >= preferred_width && room_height >= preferred_height) {
    return {preferred_width, preferred_height};
  }
  const int height = std::max(minimum_height, std::min(room_height, room_width * 3 / 4));
  return {std::max(minimum_width, (height * 4 + 2) / 3), height};
}

// Gives the window the game's icon, where the build drew one.
void set_icon(SDL_Window* window) {
  const IconPixels icon = window_icon();
  if (icon.size <= 0) return;
  // SDL copies the pixels; it only reads them here.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint32_t*>(icon.pixels.data()), icon.size, icon.size, 32,
      icon.size * static_cast<int>(sizeof(std::uint32_t)), SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) return;
  SDL_SetWindowIcon(window, surface);
  SDL_FreeSurface(surface);
}

// What SDL said went wrong, or what the caller knows when it said nothing;
// escaped as outside text, since SDL may repeat what the environment said.
std::string sdl_reason(const char* otherwise) {
  const char* error = SDL_GetError();
  return error != nullptr && *error != '\0' ? message_text(error, library_text_most) : otherwise;
}

// An environment variable's value as a message shows it.
std::string shown_value(const char* name) {
  const char* value = std::getenv(name);
  return message_text(value != nullptr ? value : "");
}

// Whether the player named the video driver in SDL_VIDEODRIVER (one name,
// or a list separated by commas).
bool driver_named(const std::string& driver) {
  const char* value = std::getenv("SDL_VIDEODRIVER");
  if (value == nullptr) return false;
  const std::string names = value;
  std::size_t start = 0;
  while (start <= names.size()) {
    const std::size_t end = std::min(names.find(',', start), names.size());
    if (SDL_strcasecmp(names.substr(start, end - start).c_str(), driver.c_str()) == 0) return true;
    start = end + 1;
  }
  return false;
}

// The first video driver the player named in SDL_VIDEODRIVER, "" when none.
std::string first_driver_named() {
  const char* value = std::getenv("SDL_VIDEODRIVER");
  if (value == nullptr) return "";
  const std::string names = value;
  std::string first = names.substr(0, names.find(','));
  for (char& ch : first) ch = static_cast<char>(SDL_tolower(ch));
  return first;
}

int milliseconds_between(std::chrono::steady_clock::time_point from,
                         std::chrono::steady_clock::time_point to) {
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(to - from).count());
}

}  // namespace

std::unique_ptr<WindowFront> WindowFront::open(bool mute, WindowCore& core, std::string& reason) {
  std::unique_ptr<WindowFront> front(new WindowFront(mute, core));
  if (!front->open_window(reason)) return nullptr;
  return front;
}

WindowFront::WindowFront(bool mute, WindowCore& core) : mute_(mute), core_(core) {}

WindowFront::~WindowFront() { close_window(); }

// Made with new in open and handed to the program, which must not free what
// this module's runtime allocated.
void WindowFront::destroy() noexcept { delete this; }

bool WindowFront::open_window(std::string& reason) {
  if (!window_display_available()) {
    reason = "no display to open the window on: neither DISPLAY nor WAYLAND_DISPLAY is set";
    return false;
  }
  std::string error;
  std::optional<GlyphFont> font =
      load_glyph_font(find_glyph_font_file(), cell_width, cell_height, error);
  if (!font) {
    reason = "cannot load the PC text font (package fonts-pc): " +
             message_text(error, library_text_most);
    return false;
  }
  drawing_.emplace(std::move(*font));

  // SDL must not take Ctrl-C and SIGTERM: the game ends on them itself.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The picture is scaled into the window's own framebuffer here, a changed
  // cell at a time, and only those cells are sent to the display: a blink
  // or a typed letter costs a few thousand pixels, not the whole window.
  // That needs no graphics card, and OpenGL where the processor rasterises
  // (Xvfb, a virtual machine) costs a pool of threads and 70 MB; SDL would
  // even open a hidden OpenGL window to find out. A player can still ask for
  // it with SDL_FRAMEBUFFER_ACCELERATION.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  // A game left at its menu should not keep the display awake.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // What the libraries print of their own as the window opens, and from then
  // on, is kept in the log, off the shell the window was started from: the
  // game says in one line of its own what went wrong.
  library_log_.start();
  if (!start_video(reason)) return false;
  if (!on_wayland()) {
    const SDL_Point size = window_size();
    // Made hidden, so that its smallest size, its icon and its placement are
    // the window manager's to know before it shows it.
    window_ = SDL_CreateWindow(window_title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               size.x, size.y,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    if (window_ == nullptr) {
      reason = "cannot open a window: " + sdl_reason("the display refused it");
      return false;
    }
    SDL_SetWindowMinimumSize(window_, minimum_width, minimum_height);
    set_icon(window_);
    // The window manager places the window, so that a second game does not
    // open exactly over the first.
    x11_let_manager_place(window_);
    SDL_ShowWindow(window_);
  }
  const bool drawing = open_output(reason);
  // Read by now; the program a hand-over starts must not inherit them.
  for (const std::string& name : set_for_sdl_) unsetenv(name.c_str());
  set_for_sdl_.clear();
  if (!drawing) return false;
  drawing_->change_all();

  if (!on_wayland()) {
    // The mouse means nothing to the game; its events would only wake it.
    for (const Uint32 type :
         {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL, SDL_FINGERDOWN,
          SDL_FINGERUP, SDL_FINGERMOTION, SDL_KEYMAPCHANGED, SDL_TEXTEDITING}) {
      SDL_EventState(type, SDL_IGNORE);
    }
    SDL_StartTextInput();
  }

  if (window_ != nullptr) {
    x11_watch_display(window_, x11_loss_,
                      library_log_.started() ? library_log_.user_stderr() : STDERR_FILENO);
  }
  if (core_.decide_sound_way(mute_, speaker_built()) == SoundWay::speaker) speaker_.emplace();

  start_signal_watch();
  show_picture();
  return true;
}

void WindowFront::set_for_sdl(const std::string& name, const std::string& value) {
  // No other thread runs yet; the player's own setting stands.
  if (std::getenv(name.c_str()) != nullptr) return;
  setenv(name.c_str(), value.c_str(), 0);
  set_for_sdl_.push_back(name);
}

bool WindowFront::start_video(std::string& reason) {
  // Where the window is drawn through SDL's renderer on OpenGL and the
  // processor rasterises it (Mesa's llvmpipe), it does so in the calling
  // thread: a pool of a rasteriser thread a core would only wake to copy one
  // texture. Mesa reads this once, as the display's driver loads.
  set_for_sdl("LP_NUM_THREADS", "0");
  // On X, a TrueColor visual: the one SDL would take first on a 16-bit
  // server is DirectColor, and its colour map bends the palette.
  if (named_in_environment("DISPLAY") && !named_in_environment("SDL_VIDEO_X11_VISUALID")) {
    const std::string visual = x11_true_color_visual();
    // SDL reads this from the environment only.
    if (!visual.empty()) set_for_sdl("SDL_VIDEO_X11_VISUALID", visual);
  }
  // Only the video: a joystick or sensor subsystem makes SDL poll all the time.
  if (named_in_environment("SDL_VIDEODRIVER")) {
    if (first_driver_named() == "wayland" && wayland_built()) {
      std::string why;
      if (open_wayland(why)) return true;
      reason = "cannot open a window with SDL_VIDEODRIVER=" + shown_value("SDL_VIDEODRIVER") +
               ": the Wayland display " + why;
      return false;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      reason = "cannot open a window with SDL_VIDEODRIVER=" + shown_value("SDL_VIDEODRIVER") +
               ": " + sdl_reason("no such video driver works here");
      return false;
    }
  } else {
    // The displays the environment names, X first wherever DISPLAY is set;
    // nothing else. Left to itself SDL would end up on a driver that draws
    // nowhere, and the game would run unseen.
    struct Display {
      const char* driver;
      const char* variable;
      const char* kind;
    };
    std::string tried;
    bool started = false;
    for (const Display& display : {Display{"x11", "DISPLAY", "the X display"},
                                   Display{"wayland", "WAYLAND_DISPLAY", "the Wayland display"}}) {
      if (!named_in_environment(display.variable)) continue;
      if (!tried.empty()) tried += ", then ";
      // On Wayland the game opens its window itself, without SDL's video:
      // that would load OpenGL, which the game never draws with.
      if (std::string(display.driver) == "wayland" && wayland_built()) {
        std::string why;
        if (open_wayland(why)) return true;
        tried += std::string(display.kind) + " " + why;
        continue;
      }
      SDL_SetHint(SDL_HINT_VIDEODRIVER, display.driver);
      if (SDL_Init(SDL_INIT_VIDEO) == 0) {
        started = true;
        break;
      }
      tried += std::string(display.kind) + " " + shown_value(display.variable) +
               ", which does not answer (" + sdl_reason("no reason given") + ")";
    }
    if (!started) {
      reason = "cannot open a window: tried " + tried;
      return false;
    }
  }
  // A driver without a display (offscreen, dummy) only where it was asked for.
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string name = driver != nullptr ? driver : "";
  if ((name == "offscreen" || name == "dummy") && !driver_named(name)) {
    reason = "cannot open a window: no display could be opened, and SDL fell back to its " + name +
             " driver, which shows nothing";
    SDL_Quit();
    return false;
  }
  return true;
}

bool WindowFront::wayland_built() {
#ifdef VT_HAVE_WAYLAND_WINDOW
  return true;
#else
  return false;
#endif
}

bool WindowFront::open_wayland(std::string& why) {
#ifdef VT_HAVE_WAYLAND_WINDOW
  WaylandWindow::Options options;
  options.title = window_title;
  options.app_id = app_id;
  options.width = preferred_width;
  options.height = preferred_height;
  options.min_width = minimum_width;
  options.min_height = minimum_height;
  wayland_ = WaylandWindow::open(options, why);
  return wayland_ != nullptr;
#else
  why = "cannot be reached: this build has no Wayland window";
  return false;
#endif
}

bool WindowFront::on_wayland() const {
#ifdef VT_HAVE_WAYLAND_WINDOW
  return wayland_ != nullptr;
#else
  return false;
#endif
}

bool WindowFront::open_output(std::string& reason) {
  std::string why;
#ifdef VT_HAVE_WAYLAND_WINDOW
  if (wayland_) {
    output_ = wayland_output(*wayland_, why);
    if (!output_) reason = "cannot draw in the window: " + why;
    return output_ != nullptr;
  }
#endif
  // Where the window has a framebuffer of its own (X), the picture is
  // scaled straight into it; else it goes up into a texture of SDL's
  // renderer.
  output_ = framebuffer_output(window_);
  if (!output_) output_ = renderer_output(window_, why);
  if (!output_) reason = "cannot draw in the window: " + why;
  return output_ != nullptr;
}

void WindowFront::close_window() {
  stop_signal_watch();
  speaker_.reset();
  library_log_.stop();
  output_.reset();
  wayland_.reset();
  // With the X display gone there is nothing to give back, and SDL would
  // wait for ever for its answer to the window's closing: the connection
  // goes with the process, which ends next.
  if (x11_loss_.lost) {
    window_ = nullptr;
    return;
  }
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  window_ = nullptr;
  if (SDL_WasInit(0) != 0) SDL_Quit();
  x11_stop_watching();
}

void WindowFront::give_back() noexcept { close_window(); }

void WindowFront::start_signal_watch() {
  stop_signals_.emplace(true);
  const int fd = stop_signals_->wake_fd();
  // A Wayland window's wait watches the pipe itself.
  if (fd < 0 || on_wayland()) return;
  // The handler may only write to the pipe; this thread turns the byte into
  // an event, which wakes the window's wait.
  signal_watch_ = std::thread([fd] {
    for (;;) {
      char byte = 0;
      const ssize_t n = read(fd, &byte, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || byte == stop_watch_byte) return;
      SDL_Event event{};
      event.type = SDL_USEREVENT;
      SDL_PushEvent(&event);
    }
  });
}

void WindowFront::stop_signal_watch() {
  if (!stop_signals_) return;
  stop_signals_->release();
  if (signal_watch_.joinable()) {
    stop_signals_->write_byte(stop_watch_byte);
    signal_watch_.join();
  }
  stop_signals_.reset();
}

void WindowFront::check_signals() {
  const int sig = StopSignals::pending();
  if (sig != 0) end_game(128 + sig);
}

void WindowFront::end_game(int status) {
  if (ending_) return;
  ending_ = true;
  core_.end_game(status);
}

void WindowFront::look_for_end() {
  check_signals();
  if (x11_loss_.lost) display_lost("the X display " + x11_loss_.display);
}

bool WindowFront::ready_to_draw(bool /*may_wait*/) noexcept {
  look_for_end();
  return !ending_ && (window_ != nullptr || on_wayland());
}

void WindowFront::show(const FrameUpdate& update) noexcept {
  if (ending_) return;
  drawing_->present(update, Clock::now());
  if (drawing_->any_changed() || redraw_) show_picture();
  look_for_end();
}

bool WindowFront::shown() const {
#ifdef VT_HAVE_WAYLAND_WINDOW
  if (wayland_) return wayland_->shown();
#endif
  return visible_ &&
         (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0;
}

void WindowFront::show_picture() {
  if (!shown() || !output_) return;
  // Uncovered or resized, the window is drawn whole; else only what changed.
  output_->show(*drawing_, redraw_);
  redraw_ = false;
}

void WindowFront::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      end_game(0);
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          end_game(0);
          break;
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_MINIMIZED:
          visible_ = false;
          break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_EXPOSED:
          visible_ = true;
          redraw_ = true;
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          // SDL makes the window's framebuffer anew, even at a size it had
          // before (out of full screen, back to maximised), maybe where the
          // old one was: it is drawn whole.
          redraw_ = true;
          break;
        default:
          break;
      }
      break;
#ifdef VT_HAVE_WAYLAND_WINDOW
    case SDL_USEREVENT:
      if (event.user.code == WaylandWindow::display_lost) {
        display_lost("the Wayland display " + message_text(WaylandWindow::display_name()));
      }
      // The changes held back while the compositor drew the last picture.
      if (event.user.code == WaylandWindow::frame_ready) show_picture();
      break;
#endif
    case SDL_KEYDOWN:
    case SDL_TEXTINPUT: {
      KeyTranslator::Result result = translator_.feed(event);
      for (const Key& key : result.keys) {
        core_.key_arrived(key.data(), key.size());
        ++keys_arrived_;
      }
      if (result.full_screen) toggle_full_screen();
      break;
    }
    default:
      break;
  }
}

void WindowFront::toggle_full_screen() {
#ifdef VT_HAVE_WAYLAND_WINDOW
  // The compositor brings back the window as it was (maximised stays
  // maximised) by itself.
  if (wayland_) {
    wayland_->set_full_screen(!wayland_->full_screen());
    return;
  }
#endif
  // The window's state as it is now: the window manager may have made it
  // full screen, or taken it out, without a key of ours.
  const Uint32 flags = SDL_GetWindowFlags(window_);
  if ((flags & SDL_WINDOW_FULLSCREEN) != 0) {
    SDL_SetWindowFullscreen(window_, 0);
    if (maximised_before_full_screen_) SDL_MaximizeWindow(window_);
  } else if (x11_is_full_screen(window_)) {
    // Full screen by the window manager's doing, which SDL does not see:
    // the window manager brings back the window as it was.
    x11_leave_full_screen(window_);
  } else {
    maximised_before_full_screen_ = (flags & SDL_WINDOW_MAXIMIZED) != 0;
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  }
  redraw_ = true;
}

void WindowFront::pump(Clock::time_point deadline, const std::function<bool()>& finished) {
  for (;;) {
    SDL_Event event;
    while (!ending_ && next_event(event)) handle(event);
    look_for_end();
    if (ending_) return;
    if (redraw_) show_picture();
    if (finished && finished()) return;
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return;
    // A wait with no end (until a key, or a sound's end) is a long one.
    const int wait = deadline - now > longest_wait
                         ? longest_wait_ms
                         : std::max(1, milliseconds_between(now, deadline));
#ifdef VT_HAVE_WAYLAND_WINDOW
    if (wayland_) {
      wayland_->wait(wait, stop_signals_ ? stop_signals_->wake_fd() : -1);
      continue;
    }
#endif
    if (SDL_WaitEventTimeout(&event, wait) != 0) {
      handle(event);
    }
  }
}

bool WindowFront::next_event(SDL_Event& event) {
#ifdef VT_HAVE_WAYLAND_WINDOW
  if (wayland_) return wayland_->poll_event(event);
#endif
  return SDL_PollEvent(&event) != 0;
}

void WindowFront::wake_window() {
#ifdef VT_HAVE_WAYLAND_WINDOW
  if (wayland_) {
    wayland_->wake();
    return;
  }
#endif
  SDL_Event event{};
  event.type = SDL_USEREVENT;
  SDL_PushEvent(&event);
}

void WindowFront::display_lost(const std::string& display) {
  if (ending_) return;
  // The game's own line goes to the player's stderr, not to the log.
  const int fd = library_log_.started() ? library_log_.user_stderr() : STDERR_FILENO;
  const std::string line =
      std::string(program_name) + ": " + display + " went away; the game ends\n";
  if (write(fd, line.data(), line.size()) < 0) {
    // Nowhere left to say it.
  }
  end_game(1);
}

void WindowFront::rest(int milliseconds) noexcept {
  pump(Clock::now() + std::chrono::milliseconds(milliseconds), nullptr);
}

bool WindowFront::take_input() noexcept {
  pump(Clock::now(), nullptr);
  return false;
}

bool WindowFront::wait_for_input(int milliseconds) noexcept {
  // The rest ends for a key, or for the cursor's next blink, which the poll
  // after it draws.
  const Clock::time_point now = Clock::now();
  Clock::time_point deadline =
      milliseconds < 0 ? Clock::time_point::max() : now + std::chrono::milliseconds(milliseconds);
  // Hidden or minimised, the blink is not seen: the rest is not cut short for it.
  const int blink = shown() ? drawing_->until_blink(now) : -1;
  if (blink >= 0)
    deadline = std::min(deadline, now + std::chrono::milliseconds(std::max(blink, 1)));
  // Shown again after a rest that no blink cut short, the poll must start
  // the blink afresh: the rest ends there.
  const bool was_shown = shown();
  const std::uint64_t keys_before = keys_arrived_;
  const auto key_came = [this, keys_before] { return keys_arrived_ != keys_before; };
  pump(deadline, [this, was_shown, &key_came] { return key_came() || shown() != was_shown; });
  return key_came();
}

bool WindowFront::play_sound(double hz, double seconds) noexcept {
  if (!speaker_ || !speaker_->available()) return false;
  const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(seconds));
  // The speaker holds its caller until the sound is heard; meanwhile the
  // window is kept alive here, so that its close button still works.
  std::atomic<bool> done = false;
  bool played = false;
  std::optional<std::thread> player;
  try {
    player.emplace([&] {
      played = speaker_->play(hz, seconds);
      done = true;
      wake_window();
    });
  } catch (const std::system_error&) {
    // No thread for the sound (no memory, or the process limit): the
    // window waits out its time in silence instead.
    done = true;
  }
  pump(Clock::time_point::max(), [&done] { return done.load(); });
  if (player) player->join();
  // A sound the device gave up on is waited out in silence, to its end.
  const Clock::time_point now = Clock::now();
  if (!played && now < end) rest(milliseconds_between(now, end));
  return true;
}

PixelImage WindowFront::window_pixels() { return output_ ? output_->pixels() : PixelImage{}; }
