// Nearest-neighbour scaling of the rendered picture into the window's own pixels, the changed
// part only.
#include "frontends/sdl/WindowPicture.h"

#include <SDL.h>

#include <cstring>
#include <vector>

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

}  // namespace

bool WindowPicture::Show(const Image& image, const FrameUpdate& update) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return false;
  // A surface of another size has lost what it showed.
  const bool whole = update.whole || surface->w != surfaceWidth_ || surface->h != surfaceHeight_;
  area_ = FitPicture(surface->w, surface->h, image.height);
  const PixelRect target =
      whole ? area_ : WindowRect(update.changed, area_, image.width, image.height);

  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
  if (whole) {
    const SDL_Rect all{0, 0, surface->w, surface->h};
    SDL_FillRect(surface, &all, SDL_MapRGB(surface->format, update.border.r, update.border.g, update.border.b));
  }
  Draw(surface, image, target);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);

  if (whole) {
    SDL_UpdateWindowSurface(window_);
  } else {
    const SDL_Rect rect{target.x, target.y, target.width, target.height};
    SDL_UpdateWindowSurfaceRects(window_, &rect, 1);
  }
  surfaceWidth_ = surface->w;
  surfaceHeight_ = surface->h;
  return true;
}

void WindowPicture::Draw(SDL_Surface* surface, const Image& image, const PixelRect& target) {
  if (target.width <= 0 || target.height <= 0) return;
  const int bytesPerPixel = surface->format->BytesPerPixel;
  // Which source column each window column of the target shows.
  std::vector<int> sourceColumn(static_cast<std::size_t>(target.width));
  for (int x = 0; x < target.width; ++x) {
    sourceColumn[x] = SourcePixel(target.x + x, area_.x, area_.width, image.width);
  }
  // The source row in the surface's pixel format, built once for every source row shown.
  std::vector<Uint32> mapped(static_cast<std::size_t>(image.width));
  int mappedRow = -1;
  auto* pixels = static_cast<std::uint8_t*>(surface->pixels);
  const std::uint8_t* previousLine = nullptr;
  for (int y = target.y; y < target.y + target.height; ++y) {
    const int sourceRow = SourcePixel(y, area_.y, area_.height, image.height);
    std::uint8_t* line = pixels + static_cast<std::size_t>(y) * surface->pitch + target.x * bytesPerPixel;
    if (sourceRow == mappedRow && previousLine != nullptr) {
      std::memcpy(line, previousLine, static_cast<std::size_t>(target.width) * bytesPerPixel);
      continue;
    }
    const std::uint8_t* rgb = &image.rgb[static_cast<std::size_t>(sourceRow) * image.width * 3];
    Uint32 lastKey = 0xFFFFFFFF, lastPixel = 0;
    for (int x = 0; x < image.width; ++x) {
      const Uint32 key = rgb[x * 3] << 16 | rgb[x * 3 + 1] << 8 | rgb[x * 3 + 2];
      if (key != lastKey) {
        lastKey = key;
        lastPixel = SDL_MapRGB(surface->format, rgb[x * 3], rgb[x * 3 + 1], rgb[x * 3 + 2]);
      }
      mapped[x] = lastPixel;
    }
    mappedRow = sourceRow;
    for (int x = 0; x < target.width; ++x) StorePixel(line + x * bytesPerPixel, bytesPerPixel, mapped[sourceColumn[x]]);
    previousLine = line;
  }
}

}  // namespace pc::sdl
