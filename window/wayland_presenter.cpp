#include "window/wayland_presenter.hpp"

#ifdef VT_HAVE_WAYLAND_CLIENT

#include <SDL.h>
#include <SDL_syswm.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstring>

namespace {

// A picture this many buffers deep: one the compositor shows, one to draw
// the next into, one more while the compositor has not let go of the first.
constexpr std::size_t most_buffers = 3;
// Changes kept for a buffer not shown for a while; beyond, it is copied whole.
constexpr std::size_t most_pending = 64;

}  // namespace

struct WaylandPresenter::State {
  // One buffer in shared memory, and what changed since it was last filled.
  struct Buffer {
    wl_buffer* buffer = nullptr;
    std::uint32_t* pixels = nullptr;
    std::size_t bytes = 0;
    int width = 0;
    int height = 0;
    bool busy = false;  // the compositor holds it
    bool whole = true;  // everything must be copied
    std::vector<Rect> pending;
  };

  wl_display* display = nullptr;
  wl_surface* surface = nullptr;
  wl_event_queue* queue = nullptr;
  wl_registry* registry = nullptr;
  wl_shm* shm = nullptr;
  std::vector<std::unique_ptr<Buffer>> buffers;

  ~State() {
    for (auto& buffer : buffers) release(*buffer);
    if (shm != nullptr) wl_shm_destroy(shm);
    if (registry != nullptr) wl_registry_destroy(registry);
    if (queue != nullptr) wl_event_queue_destroy(queue);
  }

  static void release(Buffer& buffer) {
    if (buffer.buffer != nullptr) wl_buffer_destroy(buffer.buffer);
    if (buffer.pixels != nullptr) munmap(buffer.pixels, buffer.bytes);
    buffer.buffer = nullptr;
    buffer.pixels = nullptr;
  }

  // A buffer of width x height in a file of shared memory, or false.
  bool make(Buffer& buffer, int width, int height) {
    release(buffer);
    const std::size_t bytes =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    const int fd = memfd_create("vexilar-tirven-frame", MFD_CLOEXEC);
    if (fd < 0) return false;
    if (ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
      close(fd);
      return false;
    }
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
      close(fd);
      return false;
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(bytes));
    buffer.buffer =
        wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    buffer.pixels = static_cast<std::uint32_t*>(memory);
    buffer.bytes = bytes;
    buffer.width = width;
    buffer.height = height;
    buffer.busy = false;
    buffer.whole = true;
    buffer.pending.clear();
    if (buffer.buffer == nullptr) return false;
    static const wl_buffer_listener listener = {
        [](void* data, wl_buffer* /*buffer*/) { static_cast<Buffer*>(data)->busy = false; }};
    wl_buffer_add_listener(buffer.buffer, &listener, &buffer);
    return true;
  }

  // A buffer of the size the compositor does not hold, made or remade as
  // needed; nullptr when none can be had.
  Buffer* free_buffer(int width, int height) {
    for (int round = 0; round < 2; ++round) {
      wl_display_dispatch_queue_pending(display, queue);
      for (auto& buffer : buffers) {
        if (buffer->busy) continue;
        if ((buffer->width != width || buffer->height != height) && !make(*buffer, width, height)) {
          return nullptr;
        }
        return buffer.get();
      }
      if (buffers.size() < most_buffers) {
        buffers.push_back(std::make_unique<Buffer>());
        return make(*buffers.back(), width, height) ? buffers.back().get() : nullptr;
      }
      // Every buffer held: the compositor lets one go once it has shown the next.
      if (wl_display_roundtrip_queue(display, queue) < 0) return nullptr;
    }
    return nullptr;
  }
};

std::unique_ptr<WaylandPresenter> WaylandPresenter::open(SDL_Window* window, std::string& reason) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WAYLAND ||
      info.info.wl.display == nullptr || info.info.wl.surface == nullptr) {
    reason = "the window has no Wayland surface";
    return nullptr;
  }
  wl_display* display = info.info.wl.display;
  wl_surface* surface = info.info.wl.surface;
  std::unique_ptr<WaylandPresenter> presenter(new WaylandPresenter);
  auto state = std::make_unique<State>();
  state->display = display;
  state->surface = surface;
  // The presenter's own queue, so that SDL's dispatch of the display's
  // events never runs the presenter's listeners, nor the presenter SDL's.
  state->queue = wl_display_create_queue(display);
  auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
  if (state->queue == nullptr || wrapper == nullptr) {
    reason = "cannot talk to the Wayland display";
    if (wrapper != nullptr) wl_proxy_wrapper_destroy(wrapper);
    return nullptr;
  }
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), state->queue);
  state->registry = wl_display_get_registry(wrapper);
  wl_proxy_wrapper_destroy(wrapper);
  static const wl_registry_listener listener = {
      [](void* data, wl_registry* registry, std::uint32_t name, const char* interface,
         std::uint32_t /*version*/) {
        auto* found = static_cast<State*>(data);
        if (std::strcmp(interface, wl_shm_interface.name) == 0 && found->shm == nullptr) {
          found->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
        }
      },
      [](void* /*data*/, wl_registry* /*registry*/, std::uint32_t /*name*/) {}};
  wl_registry_add_listener(state->registry, &listener, state.get());
  wl_display_roundtrip_queue(display, state->queue);
  if (state->shm == nullptr) {
    reason = "the Wayland compositor offers no shared memory for pixels";
    return nullptr;
  }
  presenter->state_ = std::move(state);
  return presenter;
}

WaylandPresenter::~WaylandPresenter() = default;

bool WaylandPresenter::present(const std::uint32_t* pixels, int width, int height, int stride,
                               bool whole, const std::vector<Rect>& changed) {
  State& state = *state_;
  if (width <= 0 || height <= 0) return false;
  for (auto& buffer : state.buffers) {
    if (whole || buffer->pending.size() + changed.size() > most_pending) {
      buffer->whole = true;
      buffer->pending.clear();
    } else if (!buffer->whole) {
      buffer->pending.insert(buffer->pending.end(), changed.begin(), changed.end());
    }
  }
  State::Buffer* buffer = state.free_buffer(width, height);
  if (buffer == nullptr) return false;
  // What this buffer lacks of the picture: all of it, or every change since
  // it was last filled.
  const auto copy = [&](const Rect& r) {
    const int x0 = std::clamp(r.x, 0, width);
    const int x1 = std::clamp(r.x + r.width, 0, width);
    for (int y = std::max(r.y, 0); y < std::min(r.y + r.height, height); ++y) {
      std::copy(pixels + std::ptrdiff_t{y} * stride + x0, pixels + std::ptrdiff_t{y} * stride + x1,
                buffer->pixels + std::ptrdiff_t{y} * width + x0);
    }
  };
  if (buffer->whole) {
    copy({0, 0, width, height});
  } else {
    for (const Rect& r : buffer->pending) copy(r);
  }
  buffer->whole = false;
  buffer->pending.clear();

  wl_surface_attach(state.surface, buffer->buffer, 0, 0);
  // The compositor redraws only what it is told changed.
  const bool by_buffer = wl_proxy_get_version(reinterpret_cast<wl_proxy*>(state.surface)) >= 4;
  if (whole || !by_buffer) {
    wl_surface_damage(state.surface, 0, 0, width, height);
  } else {
    for (const Rect& r : changed)
      wl_surface_damage_buffer(state.surface, r.x, r.y, r.width, r.height);
  }
  wl_surface_commit(state.surface);
  buffer->busy = true;
  wl_display_flush(state.display);
  return true;
}

#else

struct WaylandPresenter::State {};

std::unique_ptr<WaylandPresenter> WaylandPresenter::open(SDL_Window* /*window*/,
                                                         std::string& reason) {
  reason = "this build has no Wayland client library";
  return nullptr;
}

WaylandPresenter::~WaylandPresenter() = default;

bool WaylandPresenter::present(const std::uint32_t* /*pixels*/, int /*width*/, int /*height*/,
                               int /*stride*/, bool /*whole*/,
                               const std::vector<Rect>& /*changed*/) {
  return false;
}

#endif
