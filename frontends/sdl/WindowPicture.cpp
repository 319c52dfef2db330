// The rendered picture scaled into the window's own pixels, the changed part only.
#include "frontends/sdl/WindowPicture.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include <SDL.h>
#include <sys/mman.h>
#include <unistd.h>

namespace pc::sdl {
namespace {

// One pixel in the surface's format.
void StorePixel(std::uint8_t* at, int bytesPerPixel, Uint32 pixel) {
  switch (bytesPerPixel) {
    case 4: {
      std::memcpy(at, &pixel, 4);
      break;
    }
    case 3:
      // SDL's three-byte pixels hold the value in the byte order of the machine.
      if constexpr (SDL_BYTEORDER == SDL_LIL_ENDIAN) {
        at[0] = pixel & 0xFF, at[1] = (pixel >> 8) & 0xFF, at[2] = (pixel >> 16) & 0xFF;
      } else {
        at[0] = (pixel >> 16) & 0xFF, at[1] = (pixel >> 8) & 0xFF, at[2] = pixel & 0xFF;
      }
      break;
    case 2: {
      const auto value = static_cast<Uint16>(pixel);
      std::memcpy(at, &value, 2);
      break;
    }
    default:
      *at = static_cast<std::uint8_t>(pixel);
  }
}

// How the surface packs a pixel; a format with a palette gets 0xRRGGBB, mapped pixel by pixel.
PixelPacking PackingOf(const SDL_PixelFormat& format) {
  if (format.palette != nullptr) return PixelPacking{};
  return PixelPacking{format.Rshift, format.Gshift, format.Bshift, format.Rloss,
                      format.Gloss,  format.Bloss,  format.Amask};
}

// A line of packed pixels into the surface's line.
void StoreLine(const SDL_PixelFormat& format, const std::uint32_t* pixels, int count, std::uint8_t* line) {
  const int bytesPerPixel = format.BytesPerPixel;
  if (format.palette == nullptr) {
    if (bytesPerPixel == 4) {
      std::memcpy(line, pixels, static_cast<std::size_t>(count) * 4);
      return;
    }
    for (int x = 0; x < count; ++x, line += bytesPerPixel) StorePixel(line, bytesPerPixel, pixels[x]);
    return;
  }
  Uint32 lastKey = 0xFFFFFFFF, lastPixel = 0;
  for (int x = 0; x < count; ++x, line += bytesPerPixel) {
    if (pixels[x] != lastKey) {
      lastKey = pixels[x];
      lastPixel = SDL_MapRGB(&format, (lastKey >> 16) & 0xFF, (lastKey >> 8) & 0xFF, lastKey & 0xFF);
    }
    StorePixel(line, bytesPerPixel, lastPixel);
  }
}

}  // namespace

WindowPicture::~WindowPicture() {
  if (prefault_.joinable()) prefault_.join();
}

bool WindowPicture::Prepare() {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return false;
#ifdef MADV_POPULATE_WRITE
  const long pageBytes = sysconf(_SC_PAGESIZE);
  if (pageBytes > 0 && surface->pixels != nullptr && !prefault_.joinable()) {
    const auto page = static_cast<std::size_t>(pageBytes);
    auto* const pixels = static_cast<std::uint8_t*>(surface->pixels);
    const std::size_t bytes = static_cast<std::size_t>(surface->pitch) * surface->h;
    // The whole pages the pixels are on.
    std::uint8_t* const begin = pixels - reinterpret_cast<std::uintptr_t>(pixels) % page;
    std::uint8_t* const end = begin + (pixels + bytes - begin + page - 1) / page * page;
    // A piece at a time, from the bottom up: the call holds the process's memory map while it
    // works, and the program starting meanwhile maps memory too; the first frame, drawn from the
    // top down, meets the thread half-way. Should SDL give the pixels up, the call finds the
    // pages gone, or faults in whatever took their place: harmless either way. An older kernel
    // does not know the call, and the first frame faults the pages in itself.
    const std::size_t piece = 8 * page;
    try {
      prefault_ = std::thread([begin, end, piece] {
        for (std::uint8_t* at = end; at > begin;) {
          std::uint8_t* const from = at - std::min(piece, static_cast<std::size_t>(at - begin));
          if (madvise(from, static_cast<std::size_t>(at - from), MADV_POPULATE_WRITE) != 0) return;
          at = from;
        }
      });
    } catch (const std::system_error&) {
      // No thread to be had: the first frame faults the pages in itself.
    }
  }
#endif
  return true;
}

bool WindowPicture::Show(const Image& image, const FrameUpdate& update) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return false;
  // A surface of another size has lost what it showed.
  const bool whole = update.whole || surface->w != surfaceWidth_ || surface->h != surfaceHeight_;
  area_ = FitPicture(surface->w, surface->h, image.width, image.height, scaling_);
  if (columns_.areaLength() != area_.width || columns_.sourceLength() != image.width) {
    columns_ = AxisScale(area_.width, image.width);
  }
  if (rows_.areaLength() != area_.height || rows_.sourceLength() != image.height) {
    rows_ = AxisScale(area_.height, image.height);
  }
  const PixelRect target = whole ? area_ : WindowRect(update.changed, area_, columns_, rows_);

  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
  Draw(surface, image, target);
  if (whole) FillBorder(surface, update.border);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);

  if (whole) {
    SDL_UpdateWindowSurface(window_);
  } else if (!target.empty()) {
    const SDL_Rect rect{target.x, target.y, target.width, target.height};
    SDL_UpdateWindowSurfaceRects(window_, &rect, 1);
  }
  surfaceWidth_ = surface->w;
  surfaceHeight_ = surface->h;
  return true;
}

void WindowPicture::FillBorder(SDL_Surface* surface, const Rgb& colour) const {
  // Around the picture only: each pixel of the window is written once, which matters most for
  // the first frame, when none of the window's memory has been touched yet.
  const Uint32 pixel = SDL_MapRGB(surface->format, colour.r, colour.g, colour.b);
  const int right = area_.x + area_.width, bottom = area_.y + area_.height;
  const SDL_Rect strips[] = {
      {0, 0, surface->w, area_.y},                         // above
      {0, bottom, surface->w, surface->h - bottom},        // below
      {0, area_.y, area_.x, area_.height},                 // left
      {right, area_.y, surface->w - right, area_.height},  // right
  };
  for (const SDL_Rect& strip : strips) {
    if (strip.w > 0 && strip.h > 0) SDL_FillRect(surface, &strip, pixel);
  }
}

void WindowPicture::Draw(SDL_Surface* surface, const Image& image, const PixelRect& target) {
  if (target.empty() || image.width <= 0 || image.height <= 0) return;
  const int bytesPerPixel = surface->format->BytesPerPixel;
  const std::size_t lineBytes = static_cast<std::size_t>(target.width) * bytesPerPixel;
  line_.resize(static_cast<std::size_t>(target.width));
  LineScaler scaler(PackingOf(*surface->format));
  auto* pixels = static_cast<std::uint8_t*>(surface->pixels);
  const int x0 = target.x - area_.x;
  const std::uint8_t* previousLine = nullptr;
  Tap previousRow{-1, -1, 0};
  for (int y = target.y; y < target.y + target.height; ++y) {
    const Tap& row = rows_[y - area_.y];
    std::uint8_t* line = pixels + static_cast<std::size_t>(y) * surface->pitch + target.x * bytesPerPixel;
    // The window lines of one source row (or of one blend of two) are alike.
    if (row == previousRow && previousLine != nullptr) {
      std::memcpy(line, previousLine, lineBytes);
      continue;
    }
    scaler.Scale(image, columns_, row, x0, x0 + target.width, line_.data());
    StoreLine(*surface->format, line_.data(), target.width, line);
    previousRow = row;
    previousLine = line;
  }
}

}  // namespace pc::sdl
