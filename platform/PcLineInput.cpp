// Line input: a prompt, then a line typed with echo and Backspace and ended by Enter.
#include <algorithm>

#include "platform/Pc.h"

namespace pc {
namespace {

constexpr std::size_t kMaxLineBytes = 255;
constexpr unsigned char kBackspace = 8;
constexpr unsigned char kEnter = 13;
constexpr unsigned char kFirstPrintable = 32;

// Shows the cursor while a line is typed and gives it back its hidden flag afterwards, also when
// the program ends during the input.
class CursorShown {
 public:
  explicit CursorShown(Screen& screen) : screen_(screen), wasHidden_(screen.cursorHidden()) {
    screen_.SetCursorHidden(false);
  }
  ~CursorShown() { screen_.SetCursorHidden(wasHidden_); }
  CursorShown(const CursorShown&) = delete;
  CursorShown& operator=(const CursorShown&) = delete;

 private:
  Screen& screen_;
  bool wasHidden_;
};

}  // namespace

// The prompt and the line are laid out cell by cell from the cursor, going on at the start of the
// next row past the last column. Nothing is ever written past the last cell of the screen, so
// the screen never scrolls: a prompt is cut there, and the line takes no more keys than fit.
std::string Pc::LineInput(std::string_view prompt, LineRoom* room) {
  Touch();
  const int columns = screen_.columns();
  const int screenCells = kTextRows * columns;
  // The cursor may stand just past the last column: that is the first cell of the next row.
  int cell = (screen_.cursorRow() - 1) * columns + (screen_.cursorColumn() - 1);

  const auto locate = [&](int at) { screen_.Locate(at / columns + 1, at % columns + 1); };
  const auto put = [&](int at, char c) {
    Touch();
    locate(at);
    screen_.PutText(std::string_view(&c, 1));
  };
  // After each change the cursor stands where the next character goes, when that is on the screen.
  const auto placeCursor = [&](int at) {
    if (at < screenCells) locate(at);
  };

  const int promptStart = cell;
  for (const char c : prompt) {
    if (cell >= screenCells) break;
    // A prompt that goes on at the next row, or leaves its answer no room on its own, is laid
    // out wrong for the layout watch; the input itself goes on as it always does.
    if (cell > promptStart && cell % columns == 0) screen_.NoteLayoutWrap(cell / columns, columns + 1);
    put(cell++, c);
  }
  if (!prompt.empty() && cell > promptStart && cell % columns == 0) screen_.NoteLayoutWrap(cell / columns, columns + 1);
  const int lineStart = cell;
  const std::size_t cellsLeft = static_cast<std::size_t>(std::max(0, screenCells - lineStart));
  const std::size_t maxBytes = std::min(kMaxLineBytes, cellsLeft);
  if (room != nullptr) *room = LineRoom{maxBytes, false};
  placeCursor(lineStart);

  CursorShown cursorShown(screen_);
  std::string line;
  for (;;) {
    const std::string key = Inkey();
    if (key.size() != 1) continue;  // nothing typed, or an extended key
    const auto code = static_cast<unsigned char>(key[0]);
    if (code == kEnter) return line;
    if (code == kBackspace) {
      if (line.empty()) continue;
      line.pop_back();
      const int at = lineStart + static_cast<int>(line.size());
      put(at, ' ');
      placeCursor(at);
    } else if (code >= kFirstPrintable && line.size() < maxBytes) {
      const int at = lineStart + static_cast<int>(line.size());
      line += key[0];
      put(at, key[0]);
      placeCursor(at + 1);
    } else if (code >= kFirstPrintable && room != nullptr) {
      room->keysLeftOut = true;
    }
  }
}

}  // namespace pc
