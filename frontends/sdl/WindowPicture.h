// The PC's picture in the window: scaled into its area, the border around it, and only the part
// that changed sent to the display.
#pragma once

#include <cstdint>
#include <thread>
#include <vector>

#include "frontends/sdl/PictureLayout.h"
#include "platform/Display.h"

struct SDL_Window;
struct SDL_Surface;

namespace pc::sdl {

class WindowPicture {
 public:
  WindowPicture(SDL_Window* window, Scaling scaling) : window_(window), scaling_(scaling) {}
  ~WindowPicture();
  WindowPicture(const WindowPicture&) = delete;
  WindowPicture& operator=(const WindowPicture&) = delete;

  // Takes the window's pixels (false when it has none) and has the kernel give them their memory
  // on a thread of its own, while the program starts and its first frame is drawn: that frame
  // writes every pixel, and the first touch of a full-screen window's pages takes several
  // milliseconds. The pages are only faulted in, never written, so nothing the thread does can
  // clash with the drawing or with SDL's own use of them.
  bool Prepare();

  // Shows the part of the picture that the update changed, or the whole of it with the border
  // around it. Returns false when the window could not be drawn in just now.
  bool Show(const Image& image, const FrameUpdate& update);
  // Where the picture went the last time.
  const PixelRect& area() const { return area_; }

 private:
  // The window around the picture's area in the border colour.
  void FillBorder(SDL_Surface* surface, const Rgb& colour) const;
  void Draw(SDL_Surface* surface, const Image& image, const PixelRect& target);

  SDL_Window* window_ = nullptr;
  Scaling scaling_ = Scaling::Smooth;
  std::thread prefault_;                      // Prepare's
  int surfaceWidth_ = 0, surfaceHeight_ = 0;  // of the surface drawn in last; 0: none yet
  PixelRect area_;
  AxisScale columns_, rows_;         // for area_ and the last picture's size
  std::vector<std::uint32_t> line_;  // one window line, packed, before it goes into the surface
};

}  // namespace pc::sdl
