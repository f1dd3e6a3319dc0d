#include "window/wayland_window.hpp"

#include <libdecor.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "console/message_text.hpp"
#include "window/wayland_keys.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A window whose last picture the compositor has not drawn for this long
// is taken to be out of sight (minimised, on another workspace, covered).
constexpr auto unseen_after = 300ms;
// How long the window waits for the compositor's first word on its size.
constexpr int first_configure_ms = 5000;

// The environment variable's value, or "" when it is not set.
std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The locale whose compose sequences (dead keys) the keyboard follows.
std::string compose_locale() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const std::string value = environment(name);
    if (!value.empty()) return value;
  }
  return "C";
}

}  // namespace

struct WaylandWindow::State {
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  wl_seat* seat = nullptr;
  wl_keyboard* keyboard = nullptr;
  wl_surface* surface = nullptr;
  wl_callback* frame_callback = nullptr;
  libdecor* decor = nullptr;
  libdecor_frame* frame = nullptr;
  // libdecor keeps pointers to these for as long as the window lives.
  libdecor_interface decor_listener{};
  libdecor_frame_interface frame_listener{};
  int wake_fd = -1;

  Options options;
  int width = 0;
  int height = 0;
  // The size the window floats at, kept for when it leaves full screen.
  int floating_width = 0;
  int floating_height = 0;
  bool configured = false;
  bool full_screen = false;
  bool was_floating = true;
  bool lost = false;
  std::string decor_error;
  Clock::time_point frame_asked;

  xkb_context* xkb = nullptr;
  xkb_keymap* keymap = nullptr;
  xkb_state* keys = nullptr;
  xkb_compose_table* compose_table = nullptr;
  xkb_compose_state* compose = nullptr;
  bool left_alt = false;
  bool right_alt = false;
  // Key repeat, which a Wayland client does itself at the rate the
  // compositor names.
  int repeat_rate = 25;
  int repeat_delay_ms = 600;
  bool repeating = false;
  xkb_keycode_t repeat_key = 0;
  Clock::time_point repeat_at;

  std::deque<SDL_Event> events;

  // The displays (outputs) and their scales; the window is drawn at the
  // largest scale of those it is on, so that each texel keeps its own
  // pixels on a high-density screen.
  struct Output {
    wl_output* output = nullptr;
    int scale = 1;
  };
  std::vector<Output> outputs;
  std::vector<wl_output*> entered;
  int scale = 1;

  // The scale the window should be drawn at now; a change is a new size.
  void rescale() {
    int wanted = 1;
    for (const Output& o : outputs) {
      if (std::find(entered.begin(), entered.end(), o.output) != entered.end()) {
        wanted = std::max(wanted, o.scale);
      }
    }
    if (wanted == scale) return;
    // The output names the scale with the first buffer drawn at it.
    scale = wanted;
    push_window_event(SDL_WINDOWEVENT_SIZE_CHANGED);
    push_window_event(SDL_WINDOWEVENT_EXPOSED);
  }

  ~State() {
    if (compose != nullptr) xkb_compose_state_unref(compose);
    if (compose_table != nullptr) xkb_compose_table_unref(compose_table);
    if (keys != nullptr) xkb_state_unref(keys);
    if (keymap != nullptr) xkb_keymap_unref(keymap);
    if (xkb != nullptr) xkb_context_unref(xkb);
    if (frame_callback != nullptr) wl_callback_destroy(frame_callback);
    if (frame != nullptr) libdecor_frame_unref(frame);
    if (decor != nullptr) libdecor_unref(decor);
    if (keyboard != nullptr) wl_keyboard_destroy(keyboard);
    if (seat != nullptr) wl_seat_destroy(seat);
    if (surface != nullptr) wl_surface_destroy(surface);
    for (const Output& o : outputs) wl_output_destroy(o.output);
    if (compositor != nullptr) wl_compositor_destroy(compositor);
    if (shm != nullptr) wl_shm_destroy(shm);
    if (registry != nullptr) wl_registry_destroy(registry);
    if (display != nullptr) wl_display_disconnect(display);
    if (wake_fd >= 0) close(wake_fd);
  }

  void push_window_event(std::uint8_t what) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = what;
    events.push_back(event);
  }

  void connection_lost() {
    if (lost) return;
    lost = true;
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    event.user.code = display_lost;
    events.push_back(event);
  }

  // The compositor's size and state for the window, taken as they are
  // except that a floating window never goes below its smallest size, even
  // where the compositor does not hold it there.
  void configure(libdecor_configuration* configuration) {
    libdecor_window_state state = LIBDECOR_WINDOW_STATE_NONE;
    if (!libdecor_configuration_get_window_state(configuration, &state)) {
      state = LIBDECOR_WINDOW_STATE_NONE;
    }
    full_screen = (state & LIBDECOR_WINDOW_STATE_FULLSCREEN) != 0;
    const bool floating =
        (state & (LIBDECOR_WINDOW_STATE_FULLSCREEN | LIBDECOR_WINDOW_STATE_MAXIMIZED |
                  LIBDECOR_WINDOW_STATE_TILED_LEFT | LIBDECOR_WINDOW_STATE_TILED_RIGHT |
                  LIBDECOR_WINDOW_STATE_TILED_TOP | LIBDECOR_WINDOW_STATE_TILED_BOTTOM)) == 0;
    int w = 0;
    int h = 0;
    // Back from full screen or maximised, the window takes the size it
    // floated at before: the size libdecor gives then counts the title bar
    // in, and the window would grow by it each time.
    if (!libdecor_configuration_get_content_size(configuration, frame, &w, &h) || w <= 0 ||
        h <= 0 || (floating && !was_floating)) {
      w = floating_width;
      h = floating_height;
    }
    was_floating = floating;
    if (floating) {
      w = std::max(w, options.min_width);
      h = std::max(h, options.min_height);
      floating_width = w;
      floating_height = h;
    }
    libdecor_state* size = libdecor_state_new(w, h);
    libdecor_frame_commit(frame, size, configuration);
    libdecor_state_free(size);
    if (configured && (w != width || h != height)) {
      push_window_event(SDL_WINDOWEVENT_SIZE_CHANGED);
    }
    width = w;
    height = h;
    configured = true;
    // Every configure is answered with a picture committed at its size.
    push_window_event(SDL_WINDOWEVENT_EXPOSED);
  }

  void keymap_from(std::uint32_t format, int fd, std::uint32_t size) {
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
      close(fd);
      return;
    }
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (text == MAP_FAILED) return;
    xkb_keymap* fresh = xkb_keymap_new_from_buffer(
        xkb, static_cast<const char*>(text), strnlen(static_cast<const char*>(text), size),
        XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    munmap(text, size);
    if (fresh == nullptr) return;
    if (keys != nullptr) xkb_state_unref(keys);
    if (keymap != nullptr) xkb_keymap_unref(keymap);
    keymap = fresh;
    keys = xkb_state_new(keymap);
    repeating = false;
  }

  // SDL's modifier bits for the keys held now. The right Alt stays apart
  // from the left, as on X: it is AltGr on most layouts.
  std::uint16_t modifiers() const {
    std::uint16_t mod = 0;
    const auto active = [this](const char* name) {
      return xkb_state_mod_name_is_active(keys, name, XKB_STATE_MODS_EFFECTIVE) > 0;
    };
    if (active(XKB_MOD_NAME_SHIFT)) mod |= KMOD_LSHIFT;
    if (active(XKB_MOD_NAME_CTRL)) mod |= KMOD_LCTRL;
    if (active(XKB_MOD_NAME_ALT)) mod |= right_alt && !left_alt ? KMOD_RALT : KMOD_LALT;
    if (right_alt || active("Mod5")) mod |= KMOD_RALT;
    if (active(XKB_MOD_NAME_NUM)) mod |= KMOD_NUM;
    if (active(XKB_MOD_NAME_CAPS)) mod |= KMOD_CAPS;
    return mod;
  }

  // The key's symbol with no modifier, by which SDL names the key.
  xkb_keysym_t plain_symbol(xkb_keycode_t key) const {
    const xkb_keysym_t* syms = nullptr;
    const int count = xkb_keymap_key_get_syms_by_level(
        keymap, key, xkb_state_key_get_layout(keys, key), 0, &syms);
    return count > 0 ? syms[0] : XKB_KEY_NoSymbol;
  }

  // A key pressed, or repeated: its press, and the text it types.
  void emit_key(xkb_keycode_t key, bool repeat) {
    SDL_Event down{};
    down.type = SDL_KEYDOWN;
    down.key.state = SDL_PRESSED;
    down.key.repeat = repeat ? 1 : 0;
    down.key.keysym.sym = sdl_key_of_symbol(plain_symbol(key));
    down.key.keysym.mod = modifiers();
    events.push_back(down);

    char text[sizeof(SDL_Event{}.text.text)] = {};
    const xkb_keysym_t sym = xkb_state_key_get_one_sym(keys, key);
    bool typed = true;
    if (compose != nullptr && !repeat &&
        xkb_compose_state_feed(compose, sym) == XKB_COMPOSE_FEED_ACCEPTED) {
      switch (xkb_compose_state_get_status(compose)) {
        case XKB_COMPOSE_COMPOSING:
          typed = false;
          break;
        case XKB_COMPOSE_COMPOSED:
          xkb_compose_state_get_utf8(compose, text, sizeof text);
          xkb_compose_state_reset(compose);
          typed = false;
          push_text(text);
          break;
        case XKB_COMPOSE_CANCELLED:
          xkb_compose_state_reset(compose);
          typed = false;
          break;
        case XKB_COMPOSE_NOTHING:
          break;
      }
    }
    if (!typed) return;
    xkb_state_key_get_utf8(keys, key, text, sizeof text);
    push_text(text);
  }

  // Text as SDL's text input gives it: only what types a character, never
  // the control codes of Enter, Backspace or Ctrl with a letter.
  void push_text(const char* text) {
    const auto first = static_cast<unsigned char>(text[0]);
    if (first < ' ' || first == 0x7F) return;
    SDL_Event typed{};
    typed.type = SDL_TEXTINPUT;
    std::memcpy(typed.text.text, text, strnlen(text, sizeof typed.text.text - 1));
    events.push_back(typed);
  }

  void key(std::uint32_t wayland_key, std::uint32_t state) {
    if (keys == nullptr) return;
    // Wayland's key numbers are the kernel's; xkb's are 8 more.
    const xkb_keycode_t key = wayland_key + 8;
    const bool pressed = state == WL_KEYBOARD_KEY_STATE_PRESSED;
    const xkb_keysym_t plain = plain_symbol(key);
    if (plain == XKB_KEY_Alt_L) left_alt = pressed;
    if (plain == XKB_KEY_Alt_R || plain == XKB_KEY_ISO_Level3_Shift) right_alt = pressed;
    if (!pressed) {
      if (repeating && repeat_key == key) repeating = false;
      return;
    }
    emit_key(key, false);
    if (repeat_rate > 0 && xkb_keymap_key_repeats(keymap, key) != 0) {
      repeating = true;
      repeat_key = key;
      repeat_at = Clock::now() + std::chrono::milliseconds(repeat_delay_ms);
    } else {
      repeating = false;
    }
  }

  // The repeats of a held key that are due.
  void repeat_keys() {
    if (!repeating) return;
    const Clock::time_point now = Clock::now();
    const auto interval = std::chrono::microseconds(1'000'000 / repeat_rate);
    if (repeat_at > now) return;
    emit_key(repeat_key, true);
    repeat_at += interval;
    // After a long stall the key goes on repeating at its rate, not in a burst.
    if (repeat_at < now) repeat_at = now + interval;
  }

  // How long a wait may last before a held key repeats.
  int until_repeat(int milliseconds) const {
    if (!repeating) return milliseconds;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(repeat_at - Clock::now());
    const int due = static_cast<int>(std::max<std::int64_t>(0, left.count()));
    return milliseconds < 0 ? due : std::min(milliseconds, due);
  }

  // Reads what the compositor sent, waiting up to milliseconds; also for
  // the wake and the extra descriptor. True when either of those was
  // readable.
  bool read_display(int milliseconds, int extra_fd) {
    if (lost) return false;
    while (wl_display_prepare_read(display) != 0) {
      if (wl_display_dispatch_pending(display) < 0) {
        connection_lost();
        return false;
      }
    }
    if (!events.empty()) milliseconds = 0;
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
      wl_display_cancel_read(display);
      connection_lost();
      return false;
    }
    pollfd fds[3] = {
        {wl_display_get_fd(display), POLLIN, 0}, {wake_fd, POLLIN, 0}, {extra_fd, POLLIN, 0}};
    const nfds_t count = extra_fd >= 0 ? 3 : 2;
    int ready = poll(fds, count, until_repeat(milliseconds));
    if (ready < 0) ready = 0;
    if ((fds[0].revents & POLLIN) != 0) {
      if (wl_display_read_events(display) < 0) connection_lost();
    } else {
      wl_display_cancel_read(display);
      if ((fds[0].revents & (POLLERR | POLLHUP)) != 0) connection_lost();
    }
    if (!lost && wl_display_dispatch_pending(display) < 0) connection_lost();
    bool woken = false;
    if ((fds[1].revents & POLLIN) != 0) {
      eventfd_t value = 0;
      eventfd_read(wake_fd, &value);
      woken = true;
    }
    if (count == 3 && (fds[2].revents & POLLIN) != 0) woken = true;
    repeat_keys();
    return woken;
  }
};

namespace {

void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
               std::uint32_t version);
void on_global_remove(void* /*data*/, wl_registry* /*registry*/, std::uint32_t /*name*/) {}
const wl_registry_listener registry_listener = {on_global, on_global_remove};

void on_keymap(void* data, wl_keyboard* /*keyboard*/, std::uint32_t format, int fd,
               std::uint32_t size) {
  static_cast<WaylandWindow::State*>(data)->keymap_from(format, fd, size);
}
void on_enter(void* /*data*/, wl_keyboard* /*keyboard*/, std::uint32_t /*serial*/,
              wl_surface* /*surface*/, wl_array* /*keys*/) {}
void on_leave(void* data, wl_keyboard* /*keyboard*/, std::uint32_t /*serial*/,
              wl_surface* /*surface*/) {
  // Keys let go of elsewhere are never reported here.
  auto* state = static_cast<WaylandWindow::State*>(data);
  state->repeating = false;
  state->left_alt = false;
  state->right_alt = false;
}
void on_key(void* data, wl_keyboard* /*keyboard*/, std::uint32_t /*serial*/, std::uint32_t /*time*/,
            std::uint32_t key, std::uint32_t pressed) {
  static_cast<WaylandWindow::State*>(data)->key(key, pressed);
}
void on_modifiers(void* data, wl_keyboard* /*keyboard*/, std::uint32_t /*serial*/,
                  std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                  std::uint32_t group) {
  auto* state = static_cast<WaylandWindow::State*>(data);
  if (state->keys != nullptr) {
    xkb_state_update_mask(state->keys, depressed, latched, locked, 0, 0, group);
  }
}
void on_repeat_info(void* data, wl_keyboard* /*keyboard*/, std::int32_t rate, std::int32_t delay) {
  auto* state = static_cast<WaylandWindow::State*>(data);
  state->repeat_rate = std::max(0, rate);
  state->repeat_delay_ms = std::max(0, delay);
  if (state->repeat_rate == 0) state->repeating = false;
}
const wl_keyboard_listener keyboard_listener = {on_keymap, on_enter,     on_leave,
                                                on_key,    on_modifiers, on_repeat_info};

void on_seat_capabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
  auto* state = static_cast<WaylandWindow::State*>(data);
  const bool has_keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  if (has_keyboard && state->keyboard == nullptr) {
    state->keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(state->keyboard, &keyboard_listener, state);
  } else if (!has_keyboard && state->keyboard != nullptr) {
    wl_keyboard_destroy(state->keyboard);
    state->keyboard = nullptr;
    state->repeating = false;
  }
}
void on_seat_name(void* /*data*/, wl_seat* /*seat*/, const char* /*name*/) {}
const wl_seat_listener seat_listener = {on_seat_capabilities, on_seat_name};

void on_output_geometry(void* /*data*/, wl_output* /*output*/, std::int32_t /*x*/,
                        std::int32_t /*y*/, std::int32_t /*width_mm*/, std::int32_t /*height_mm*/,
                        std::int32_t /*subpixel*/, const char* /*make*/, const char* /*model*/,
                        std::int32_t /*transform*/) {}
void on_output_mode(void* /*data*/, wl_output* /*output*/, std::uint32_t /*flags*/,
                    std::int32_t /*width*/, std::int32_t /*height*/, std::int32_t /*refresh*/) {}
void on_output_done(void* data, wl_output* /*output*/) {
  static_cast<WaylandWindow::State*>(data)->rescale();
}
void on_output_scale(void* data, wl_output* output, std::int32_t factor) {
  auto* state = static_cast<WaylandWindow::State*>(data);
  for (auto& o : state->outputs) {
    if (o.output == output) o.scale = std::max(1, factor);
  }
}
void on_output_name(void* /*data*/, wl_output* /*output*/, const char* /*name*/) {}
const wl_output_listener output_listener = {on_output_geometry, on_output_mode, on_output_done,
                                            on_output_scale,    on_output_name, on_output_name};

void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
               std::uint32_t version) {
  auto* state = static_cast<WaylandWindow::State*>(data);
  if (std::strcmp(interface, wl_compositor_interface.name) == 0 && state->compositor == nullptr) {
    // Version 4 names damage in the buffer's own pixels.
    state->compositor = static_cast<wl_compositor*>(
        wl_registry_bind(registry, name, &wl_compositor_interface, std::min(version, 4U)));
  } else if (std::strcmp(interface, wl_output_interface.name) == 0 && version >= 2) {
    // Version 2 tells the output's scale.
    auto* output =
        static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 2));
    state->outputs.push_back({output, 1});
    wl_output_add_listener(output, &output_listener, state);
  } else if (std::strcmp(interface, wl_shm_interface.name) == 0 && state->shm == nullptr) {
    state->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && state->seat == nullptr) {
    // Version 4 tells the key repeat's rate.
    state->seat = static_cast<wl_seat*>(
        wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 5U)));
    wl_seat_add_listener(state->seat, &seat_listener, state);
  }
}

void on_frame_done(void* data, wl_callback* callback, std::uint32_t /*time*/) {
  auto* state = static_cast<WaylandWindow::State*>(data);
  wl_callback_destroy(callback);
  state->frame_callback = nullptr;
  // Drawn again after a while unseen: the window is shown again.
  if (Clock::now() - state->frame_asked >= unseen_after) {
    state->push_window_event(SDL_WINDOWEVENT_EXPOSED);
  }
  SDL_Event ready{};
  ready.type = SDL_USEREVENT;
  ready.user.code = WaylandWindow::frame_ready;
  state->events.push_back(ready);
}
const wl_callback_listener frame_listener = {on_frame_done};

void on_surface_enter(void* data, wl_surface* /*surface*/, wl_output* output) {
  auto* state = static_cast<WaylandWindow::State*>(data);
  state->entered.push_back(output);
  state->rescale();
}
void on_surface_leave(void* data, wl_surface* /*surface*/, wl_output* output) {
  auto* state = static_cast<WaylandWindow::State*>(data);
  std::erase(state->entered, output);
  state->rescale();
}
const wl_surface_listener surface_listener = {on_surface_enter, on_surface_leave};

}  // namespace

WaylandWindow::WaylandWindow() : state_(std::make_unique<State>()) {}

WaylandWindow::~WaylandWindow() = default;

std::unique_ptr<WaylandWindow> WaylandWindow::open(const Options& options, std::string& reason) {
  const std::string raw_name = display_name();
  // As the player's messages show what came from the environment.
  const std::string name = message_text(raw_name);
  // A display named by a path needs no runtime folder; one named by a
  // socket's name is looked for in it.
  if (raw_name[0] != '/' && environment("XDG_RUNTIME_DIR").empty()) {
    reason =
        name + ", which cannot be found: XDG_RUNTIME_DIR is not set (a desktop session sets it)";
    return nullptr;
  }
  std::unique_ptr<WaylandWindow> window(new WaylandWindow);
  State& s = *window->state_;
  s.options = options;
  s.floating_width = options.width;
  s.floating_height = options.height;
  s.display = wl_display_connect(nullptr);
  if (s.display == nullptr) {
    reason = name + ", which does not answer (" + std::strerror(errno) + ")";
    return nullptr;
  }
  s.wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  s.registry = wl_display_get_registry(s.display);
  wl_registry_add_listener(s.registry, &registry_listener, &s);
  if (wl_display_roundtrip(s.display) < 0 || s.compositor == nullptr) {
    reason = name + ", which offers no surfaces to draw on";
    return nullptr;
  }
  s.xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (s.xkb != nullptr) {
    s.compose_table = xkb_compose_table_new_from_locale(s.xkb, compose_locale().c_str(),
                                                        XKB_COMPOSE_COMPILE_NO_FLAGS);
    if (s.compose_table != nullptr) {
      s.compose = xkb_compose_state_new(s.compose_table, XKB_COMPOSE_STATE_NO_FLAGS);
    }
  }
  // The keyboard's map comes with the seat's keyboard.
  wl_display_roundtrip(s.display);

  s.surface = wl_compositor_create_surface(s.compositor);
  wl_surface_add_listener(s.surface, &surface_listener, &s);
  // A compositor libdecor cannot work with sends no configure: the wait
  // for it below says so.
  s.decor_listener.error = [](libdecor* /*context*/, libdecor_error /*error*/,
                              const char* /*message*/) {};
  s.decor = libdecor_new(s.display, &s.decor_listener);
  if (s.decor == nullptr) {
    reason = name + ", which offers no shell for windows";
    return nullptr;
  }
  s.frame_listener.configure = [](libdecor_frame* /*frame*/, libdecor_configuration* configuration,
                                  void* data) {
    static_cast<State*>(data)->configure(configuration);
  };
  s.frame_listener.close = [](libdecor_frame* /*frame*/, void* data) {
    static_cast<State*>(data)->push_window_event(SDL_WINDOWEVENT_CLOSE);
  };
  s.frame_listener.commit = [](libdecor_frame* /*frame*/, void* data) {
    wl_surface_commit(static_cast<State*>(data)->surface);
  };
  s.frame_listener.dismiss_popup = [](libdecor_frame* /*frame*/, const char* /*seat*/,
                                      void* /*data*/) {};
  s.frame = libdecor_decorate(s.decor, s.surface, &s.frame_listener, &s);
  if (s.frame == nullptr) {
    reason = name + ", which offers no shell for windows";
    return nullptr;
  }
  libdecor_frame_set_title(s.frame, options.title);
  libdecor_frame_set_app_id(s.frame, options.app_id);
  libdecor_frame_set_min_content_size(s.frame, options.min_width, options.min_height);
  libdecor_frame_map(s.frame);
  wl_surface_commit(s.surface);

  // The window may be drawn only once the compositor has said how large.
  const Clock::time_point give_up = Clock::now() + std::chrono::milliseconds(first_configure_ms);
  while (!s.configured && !s.lost && Clock::now() < give_up) {
    s.read_display(100, -1);
  }
  if (!s.configured) {
    reason = name + (s.lost ? ", which closed the connection" : ", which never showed the window");
    return nullptr;
  }
  return window;
}

std::string WaylandWindow::display_name() {
  const std::string name = environment("WAYLAND_DISPLAY");
  // libwayland's own default.
  return name.empty() ? "wayland-0" : name;
}

wl_display* WaylandWindow::display() const { return state_->display; }
wl_surface* WaylandWindow::surface() const { return state_->surface; }
wl_shm* WaylandWindow::shm() const { return state_->shm; }
int WaylandWindow::width() const { return state_->width * state_->scale; }
int WaylandWindow::height() const { return state_->height * state_->scale; }
int WaylandWindow::scale() const { return state_->scale; }
bool WaylandWindow::full_screen() const { return state_->full_screen; }

bool WaylandWindow::frame_pending() const { return state_->frame_callback != nullptr; }

bool WaylandWindow::shown() const {
  return state_->frame_callback == nullptr || Clock::now() - state_->frame_asked < unseen_after;
}

void WaylandWindow::set_full_screen(bool on) {
  if (on) {
    libdecor_frame_set_fullscreen(state_->frame, nullptr);
  } else {
    libdecor_frame_unset_fullscreen(state_->frame);
  }
  wl_display_flush(state_->display);
}

void WaylandWindow::before_commit() {
  State& s = *state_;
  if (s.frame_callback != nullptr) return;
  s.frame_callback = wl_surface_frame(s.surface);
  wl_callback_add_listener(s.frame_callback, &frame_listener, &s);
  s.frame_asked = Clock::now();
}

bool WaylandWindow::poll_event(SDL_Event& event) {
  State& s = *state_;
  if (s.events.empty()) s.read_display(0, -1);
  if (s.events.empty()) return false;
  event = s.events.front();
  s.events.pop_front();
  return true;
}

bool WaylandWindow::wait(int milliseconds, int extra_fd) {
  State& s = *state_;
  if (!s.events.empty()) return true;
  const bool woken = s.read_display(milliseconds, extra_fd);
  return woken || !s.events.empty();
}

void WaylandWindow::take_events(int milliseconds) { state_->read_display(milliseconds, -1); }

void WaylandWindow::wake() { eventfd_write(state_->wake_fd, 1); }
