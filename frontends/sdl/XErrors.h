// The X display's errors that SDL's own ways make and that mean nothing, kept from ending the
// program.
#pragma once

namespace pc::sdl {

// Installs, once and before SDL opens the display, a handler of X errors that lets one kind
// pass: SDL wakes its own wait on the display, at every event that comes in while it waits, by
// an event it sends the window over a second connection, and one still on its way when the
// window is destroyed (the program ending at a key) comes back as BadWindow, which Xlib's
// default handler makes fatal (exit status 1) as SDL closes that connection. The event was for
// a window that is gone, and nothing is lost. Every other error goes to the handler that was
// there before (SDL's own passes errors on to the one it found).
void InstallXErrorHandler();

}  // namespace pc::sdl
