// The PC's picture in the window: scaled into its 4:3 area, the border around it, and only
// the part that changed sent to the display.
#pragma once

#include "platform/Renderer.h"
#include "frontends/sdl/PictureLayout.h"

struct SDL_Window;
struct SDL_Surface;

namespace pc::sdl {

class WindowPicture {
 public:
  explicit WindowPicture(SDL_Window* window) : window_(window) {}

  // Shows the picture with the border around it. Returns true when something was sent to
  // the display, false when nothing had changed (or the window has no surface just now).
  bool Show(const Image& image, Rgb border);
  // The next Show redraws the whole window (it was resized, exposed, switched to full screen).
  void Invalidate() { valid_ = false; }
  // Where the picture went the last time.
  const PixelRect& area() const { return area_; }

 private:
  void Draw(SDL_Surface* surface, const Image& image, const PixelRect& target);

  SDL_Window* window_ = nullptr;
  bool valid_ = false;          // shown_ is what the window shows
  Image shown_;
  Rgb shownBorder_;
  int surfaceWidth_ = 0, surfaceHeight_ = 0;
  PixelRect area_;
};

}  // namespace pc::sdl
