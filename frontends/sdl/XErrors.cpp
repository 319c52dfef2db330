// The handler of X errors in front of Xlib's default one.
#include "frontends/sdl/XErrors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace pc::sdl {
namespace {

XErrorHandler gPreviousHandler = nullptr;

int OnXError(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return gPreviousHandler != nullptr ? gPreviousHandler(display, error) : 0;
}

}  // namespace

void InstallXErrorHandler() {
  static const XErrorHandler previous = XSetErrorHandler(&OnXError);
  gPreviousHandler = previous;
}

}  // namespace pc::sdl
