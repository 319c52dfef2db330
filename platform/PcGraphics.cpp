// The graphics and formatted-print services of the emulated PC: each checks that the graphics
// screen is selected, draws through the graphics units and keeps the last point used.
#include <string>

#include "platform/DrawMacro.h"
#include "platform/Errors.h"
#include "platform/Graphics.h"
#include "platform/NumberFormat.h"
#include "platform/Pc.h"

namespace pc {
namespace {

// Carries out drawing requests in a fixed order: Touch, a check of the screen mode, the drawing
// call on screen_, then, for lines, boxes, circles and fills, the new last point. A wrong mode
// throws before the drawing call, so pixels and last point stay as they were. The last point lives
// in the Screen and links one call to the next, since LineTo starts from it. Formatted printing
// goes to Print without this check.
void RequireGraphics(const Screen& screen, const char* service) {
  if (screen.mode() != ScreenMode::Graphics) {
    throw PlatformError(std::string(service) + " richiede lo schermo grafico");
  }
}

}  // namespace

void Pc::PrintUsing(std::string_view format, float value) { Print(FormatUsing(format, value)); }

void Pc::Line(int x1, int y1, int x2, int y2, int colour) {
  Touch();
  RequireGraphics(screen_, "la linea");
  DrawLine(screen_, x1, y1, x2, y2, colour);
  screen_.SetLastPoint(x2, y2);
}

// The start is read before Line moves the last point to (x, y), so successive calls join up into a
// path. After a clear the first one starts at (160, 100).
void Pc::LineTo(int x, int y, int colour) { Line(screen_.lastPointX(), screen_.lastPointY(), x, y, colour); }

void Pc::Box(int x1, int y1, int x2, int y2, int colour) {
  Touch();
  RequireGraphics(screen_, "il rettangolo");
  DrawBox(screen_, x1, y1, x2, y2, colour);
  screen_.SetLastPoint(x2, y2);
}

void Pc::FilledBox(int x1, int y1, int x2, int y2, int colour) {
  Touch();
  RequireGraphics(screen_, "il rettangolo pieno");
  DrawFilledBox(screen_, x1, y1, x2, y2, colour);
  screen_.SetLastPoint(x2, y2);
}

void Pc::Circle(int x, int y, int radius, int colour) {
  Touch();
  RequireGraphics(screen_, "il cerchio");
  DrawCircle(screen_, x, y, radius, colour);
  // The centre is kept, not a point on the circumference, so a following LineTo starts from the
  // middle.
  screen_.SetLastPoint(x, y);
}

void Pc::Paint(int x, int y, int fillColour, int borderColour) {
  Touch();
  RequireGraphics(screen_, "il riempimento");
  PaintArea(screen_, x, y, fillColour, borderColour);
  screen_.SetLastPoint(x, y);
}

void Pc::GetImage(int x1, int y1, int x2, int y2, SpriteImage& image) {
  Touch();
  RequireGraphics(screen_, "la cattura di un'immagine");
  CaptureImage(screen_, x1, y1, x2, y2, image);
}

void Pc::PutImage(int x, int y, const SpriteImage& image, PutAction action) {
  Touch();
  RequireGraphics(screen_, "il disegno di un'immagine");
  // The qualifier is needed: inside the class the plain name finds this member first and hides the
  // namespace function.
  pc::PutImage(screen_, x, y, image, action);
}

void Pc::Draw(std::string_view macro) {
  Touch();
  RequireGraphics(screen_, "la macro di disegno");
  RunDrawMacro(screen_, macro);
}

}  // namespace pc
