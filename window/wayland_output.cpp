// The window's output on Wayland: the picture scaled straight into buffers
// in shared memory, which the compositor shows.
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "window/wayland_window.hpp"
#include "window/window_output.hpp"

namespace {

// At most this many buffers: one the compositor shows, one drawn into. The
// second is made only where needed: a compositor that copies the picture
// as it draws it lets go of the buffer before it asks for the next frame,
// and one is enough.
constexpr std::size_t most_buffers = 2;
// Changes kept for a buffer not drawn into for a while; beyond, it is drawn
// whole.
constexpr std::size_t most_pending = 64;
// How often, and how long each time, the output waits for the compositor
// to let go of a buffer when it holds them all.
constexpr int buffer_waits = 5;
constexpr int buffer_wait_ms = 20;

// One buffer in shared memory, and what of the picture it lacks.
struct Buffer {
  wl_buffer* buffer = nullptr;
  std::uint32_t* pixels = nullptr;
  std::size_t bytes = 0;
  int width = 0;
  int height = 0;
  bool busy = false;               // the compositor holds it
  bool whole = true;               // it lacks everything
  std::vector<PixelRect> pending;  // else these rectangles of the picture

  Buffer() = default;
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  ~Buffer() { release(); }

  void release() {
    if (buffer != nullptr) wl_buffer_destroy(buffer);
    if (pixels != nullptr) munmap(pixels, bytes);
    buffer = nullptr;
    pixels = nullptr;
  }

  // Made afresh at width x height in a file of shared memory, or false.
  bool make(wl_shm* shm, int w, int h) {
    release();
    const std::size_t size = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    const int fd = memfd_create("vexilar-tirven-frame", MFD_CLOEXEC);
    if (fd < 0) return false;
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
      close(fd);
      return false;
    }
    void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
      close(fd);
      return false;
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(size));
    buffer = wl_shm_pool_create_buffer(pool, 0, w, h, w * 4, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    pixels = static_cast<std::uint32_t*>(memory);
    bytes = size;
    width = w;
    height = h;
    busy = false;
    whole = true;
    pending.clear();
    if (buffer == nullptr) return false;
    static const wl_buffer_listener listener = {
        [](void* data, wl_buffer* /*buffer*/) { static_cast<Buffer*>(data)->busy = false; }};
    wl_buffer_add_listener(buffer, &listener, this);
    return true;
  }
};

class WaylandOutput final : public WindowOutput {
 public:
  WaylandOutput(WaylandWindow& window, wl_shm* shm) : window_(window), shm_(shm) {}
  ~WaylandOutput() override = default;
  WaylandOutput(const WaylandOutput&) = delete;
  WaylandOutput& operator=(const WaylandOutput&) = delete;

  void show(PicturePresenter& drawing, bool whole) override {
    const int width = window_.width();
    const int height = window_.height();
    if (width <= 0 || height <= 0) return;
    if (width != width_ || height != height_) {
      width_ = width;
      height_ = height;
      scaler_ = PictureScaler(picture_width, picture_height, fit_picture(width, height));
      whole = true;
    }
    // One picture a frame of the compositor's: the changes wait, in the
    // picture, until it has drawn the last.
    whole_waiting_ = whole_waiting_ || whole;
    if (window_.frame_pending()) return;
    whole = whole_waiting_;
    whole_waiting_ = false;
    const std::vector<PixelRect> changed = drawing.take_changed();
    for (auto& buffer : buffers_) {
      if (whole || buffer->pending.size() + changed.size() > most_pending) {
        buffer->whole = true;
        buffer->pending.clear();
      } else if (!buffer->whole) {
        buffer->pending.insert(buffer->pending.end(), changed.begin(), changed.end());
      }
    }
    if (!whole && changed.empty()) return;
    // Kept back while the compositor holds every buffer: what changed is
    // drawn at the next show.
    Buffer* buffer = free_buffer();
    if (buffer == nullptr) return;
    fill(*buffer, drawing.picture());
    last_ = buffer;

    wl_surface* surface = window_.surface();
    window_.before_commit();
    // Named with the first buffer drawn at it, whose size it divides.
    if (window_.scale() != scale_) {
      scale_ = window_.scale();
      wl_surface_set_buffer_scale(surface, scale_);
    }
    wl_surface_attach(surface, buffer->buffer, 0, 0);
    // The compositor redraws only what it is told changed.
    const bool by_buffer = wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface)) >= 4;
    if (whole || !by_buffer) {
      wl_surface_damage(surface, 0, 0, width, height);
    } else {
      for (const PixelRect& cells : changed) {
        const PixelRect r = scaler_.covered(cells);
        wl_surface_damage_buffer(surface, r.x, r.y, r.width, r.height);
      }
    }
    wl_surface_commit(surface);
    buffer->busy = true;
    wl_display_flush(window_.display());
  }

  PixelImage pixels() const override {
    PixelImage out;
    if (last_ == nullptr) return out;
    out.width = last_->width;
    out.height = last_->height;
    out.pixels.assign(last_->pixels, last_->pixels + last_->bytes / 4);
    for (std::uint32_t& pixel : out.pixels) pixel |= 0xFF000000;
    return out;
  }

 private:
  // A buffer at the window's size that the compositor does not hold, made
  // or remade as needed; nullptr when none can be had.
  Buffer* free_buffer() {
    for (int round = 0; round <= buffer_waits; ++round) {
      // The compositor's word that it let go of a buffer may be waiting.
      window_.take_events(round == 0 ? 0 : buffer_wait_ms);
      for (auto& buffer : buffers_) {
        if (buffer->busy) continue;
        if ((buffer->width != width_ || buffer->height != height_) &&
            !buffer->make(shm_, width_, height_)) {
          return nullptr;
        }
        return buffer.get();
      }
      if (buffers_.size() < most_buffers) {
        buffers_.push_back(std::make_unique<Buffer>());
        return buffers_.back()->make(shm_, width_, height_) ? buffers_.back().get() : nullptr;
      }
    }
    return nullptr;
  }

  // Draws into the buffer what it lacks of the picture: everything, or every
  // change since it was last drawn into.
  void fill(Buffer& buffer, const PixelImage& picture) {
    const auto draw = [&](const PixelRect& cells) {
      const PixelRect area = scaler_.covered(cells);
      if (area.width <= 0 || area.height <= 0) return;
      scaler_.draw(picture, cells, buffer.pixels + std::ptrdiff_t{area.y} * buffer.width + area.x,
                   buffer.width);
    };
    if (buffer.whole) {
      std::fill(buffer.pixels, buffer.pixels + buffer.bytes / 4, 0xFF000000U);
      draw({0, 0, picture_width, picture_height});
    } else {
      for (const PixelRect& cells : buffer.pending) draw(cells);
    }
    buffer.whole = false;
    buffer.pending.clear();
  }

  WaylandWindow& window_;
  wl_shm* shm_;
  std::vector<std::unique_ptr<Buffer>> buffers_;
  const Buffer* last_ = nullptr;
  bool whole_waiting_ = false;
  int scale_ = 1;
  int width_ = 0;
  int height_ = 0;
  PictureScaler scaler_;
};

}  // namespace

std::unique_ptr<WindowOutput> wayland_output(WaylandWindow& window, std::string& reason) {
  wl_shm* shm = window.shm();
  if (shm == nullptr) {
    reason = "the Wayland compositor offers no shared memory for pixels";
    return nullptr;
  }
  return std::make_unique<WaylandOutput>(window, shm);
}
