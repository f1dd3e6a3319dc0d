// The window's outputs through SDL's video: its framebuffer, or its renderer.
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "window/window_output.hpp"

namespace {

// Scales the picture's changed rectangles into the surface's pixels and
// returns the rectangles of the surface they cover.
std::vector<SDL_Rect> scale_changes(PicturePresenter& drawing, const PictureScaler& scaler,
                                    SDL_Surface* surface, std::vector<std::uint32_t>& staging) {
  std::vector<SDL_Rect> rects;
  const Uint32 format = surface->format->format;
  // The picture's pixels are 0xFFRRGGBB: a 32-bit window of either of these
  // formats takes them as they are.
  const bool direct = format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return rects;
  const PixelImage& picture = drawing.picture();
  for (const PixelRect& cells : drawing.take_changed()) {
    const PixelRect area = scaler.covered(cells);
    if (area.width <= 0 || area.height <= 0) continue;
    std::uint8_t* corner = static_cast<std::uint8_t*>(surface->pixels) +
                           std::ptrdiff_t{area.y} * surface->pitch +
                           std::ptrdiff_t{area.x} * surface->format->BytesPerPixel;
    if (direct) {
      scaler.draw(picture, cells, reinterpret_cast<std::uint32_t*>(corner), surface->pitch / 4);
    } else {
      // Scaled in the picture's format into a buffer of the area's size,
      // then converted into the window's.
      staging.resize(static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height));
      scaler.draw(picture, cells, staging.data(), area.width);
      SDL_ConvertPixels(area.width, area.height, SDL_PIXELFORMAT_ARGB8888, staging.data(),
                        area.width * 4, format, corner, surface->pitch);
    }
    rects.push_back({area.x, area.y, area.width, area.height});
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  return rects;
}

// The surface's pixels as 0xFFRRGGBB.
PixelImage read_back(SDL_Surface* surface) {
  PixelImage out;
  if (surface == nullptr) return out;
  out.width = surface->w;
  out.height = surface->h;
  out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return out;
  SDL_ConvertPixels(out.width, out.height, surface->format->format, surface->pixels, surface->pitch,
                    SDL_PIXELFORMAT_ARGB8888, out.pixels.data(),
                    out.width * static_cast<int>(sizeof(std::uint32_t)));
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  // A window's framebuffer may leave its alpha at 0: the window is opaque.
  for (std::uint32_t& pixel : out.pixels) pixel |= 0xFF000000;
  return out;
}

class FramebufferOutput final : public WindowOutput {
 public:
  explicit FramebufferOutput(SDL_Window* window) : window_(window) {}

  void show(PicturePresenter& drawing, bool whole) override {
    // SDL makes a new surface when the window's size changed; its pixels
    // are then undefined, and everything is scaled afresh.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return;
    const bool fresh =
        whole || surface != surface_ || surface->w != width_ || surface->h != height_;
    if (fresh) {
      surface_ = surface;
      width_ = surface->w;
      height_ = surface->h;
      scaler_ = PictureScaler(picture_width, picture_height, fit_picture(width_, height_));
      SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
      drawing.change_all();
    }
    const std::vector<SDL_Rect> rects = scale_changes(drawing, scaler_, surface, staging_);
    if (fresh) {
      SDL_UpdateWindowSurface(window_);
    } else if (!rects.empty()) {
      SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
    }
  }

  PixelImage pixels() const override { return read_back(SDL_GetWindowSurface(window_)); }

 private:
  SDL_Window* window_;
  SDL_Surface* surface_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  PictureScaler scaler_;
  // Where the window's pixels are not of the picture's own format, a
  // scaled rectangle goes through here on its way.
  std::vector<std::uint32_t> staging_;
};

class RendererOutput final : public WindowOutput {
 public:
  explicit RendererOutput(SDL_Renderer* renderer) : renderer_(renderer) {}
  ~RendererOutput() override {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (frame_ != nullptr) SDL_FreeSurface(frame_);
    SDL_DestroyRenderer(renderer_);
  }
  RendererOutput(const RendererOutput&) = delete;
  RendererOutput& operator=(const RendererOutput&) = delete;

  void show(PicturePresenter& drawing, bool whole) override {
    int width = 0;
    int height = 0;
    if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0 || width <= 0 || height <= 0) {
      return;
    }
    const bool fresh = whole || frame_ == nullptr || texture_ == nullptr || width != frame_->w ||
                       height != frame_->h;
    if (fresh && !remake(width, height)) return;
    if (fresh) drawing.change_all();
    const std::vector<SDL_Rect> rects = scale_changes(drawing, scaler_, frame_, staging_);
    if (fresh) {
      SDL_UpdateTexture(texture_, nullptr, frame_->pixels, frame_->pitch);
    } else {
      for (const SDL_Rect& rect : rects) {
        const auto* corner = static_cast<const std::uint8_t*>(frame_->pixels) +
                             std::ptrdiff_t{rect.y} * frame_->pitch + std::ptrdiff_t{rect.x} * 4;
        SDL_UpdateTexture(texture_, &rect, corner, frame_->pitch);
      }
    }
    // The whole texture each time: what a renderer shows after a present
    // is not kept.
    if (fresh || !rects.empty()) {
      SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
      SDL_RenderPresent(renderer_);
    }
  }

  PixelImage pixels() const override { return read_back(frame_); }

 private:
  // The game's framebuffer and the texture at width x height, black.
  bool remake(int width, int height) {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (frame_ != nullptr) SDL_FreeSurface(frame_);
    frame_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 width, height);
    if (frame_ == nullptr || texture_ == nullptr) return false;
    scaler_ = PictureScaler(picture_width, picture_height, fit_picture(width, height));
    SDL_FillRect(frame_, nullptr, SDL_MapRGB(frame_->format, 0, 0, 0));
    return true;
  }

  SDL_Renderer* renderer_;
  SDL_Surface* frame_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  PictureScaler scaler_;
  std::vector<std::uint32_t> staging_;
};

}  // namespace

std::unique_ptr<WindowOutput> framebuffer_output(SDL_Window* window) {
  if (SDL_GetWindowSurface(window) == nullptr) return nullptr;
  return std::make_unique<FramebufferOutput>(window);
}

std::unique_ptr<WindowOutput> renderer_output(SDL_Window* window, std::string& reason) {
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
  if (renderer == nullptr) {
    const char* error = SDL_GetError();
    reason = error != nullptr && *error != '\0' ? error : "the video driver gives it no pixels";
    return nullptr;
  }
  return std::make_unique<RendererOutput>(renderer);
}
