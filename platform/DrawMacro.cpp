// The drawing-macro interpreter: the whole macro is read and checked first, then drawn.
#include "platform/DrawMacro.h"

#include <cctype>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "platform/Graphics.h"

namespace pc {
namespace {

// RunDrawMacro has Reader turn the text into a list of Commands, walks the list once to check the
// points, then walks it again to draw. Both walks start from the screen's last point and move the
// pen by the same rules through Target, so the second reaches just the points that the first
// accepted. A fault found while reading or checking throws before the screen is touched.
constexpr int kLargestCount = 32767;
constexpr int kStartColour = 3;

// One colour change or one pen move. The prefixes are stored in the move they precede, so the
// walks need not remember them.
struct Command {
  enum class Kind { Colour, Move, MoveTo };
  Kind kind = Kind::Move;
  int dx = 0, dy = 0;  // Move: the step; MoveTo: the point
  int colour = 0;      // Colour
  bool blank = false;  // B: no line
  bool back = false;   // N: the pen returns
};

// Reads from left to right with a single position, i_, which each reading method leaves just after
// what it took. It holds a view of the macro, whose text must outlive it.
class Reader {
 public:
  explicit Reader(std::string_view macro) : macro_(macro) {}

  std::vector<Command> ReadAll() {
    std::vector<Command> commands;
    bool blank = false, back = false;
    // Separators are skipped before the test for the end, so trailing blanks or semicolons end the
    // loop and do not reach the switch as commands.
    while (SkipSeparators(), i_ < macro_.size()) {
      const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(macro_[i_++])));
      Command command;
      switch (letter) {
        case 'B':
          blank = true;
          // Goes on without storing a command, so the prefix waits for the next letter. B and N
          // may both precede one move, in either order.
          continue;
        case 'N':
          back = true;
          continue;
        case 'C':
          command.kind = Command::Kind::Colour;
          command.colour = RequiredNumber("il colore");
          // No lower limit to test: RequiredNumber takes no sign, so a negative colour already
          // fails there.
          if (command.colour > 3) Fail("colore fuori dai limiti (0-3): " + std::to_string(command.colour));
          if (blank || back) Fail("B o N prima di C");
          commands.push_back(command);
          continue;
        case 'M':
          ReadPoint(command);
          break;
        case 'U':
          Step(command, 0, -1);
          break;
        case 'D':
          Step(command, 0, 1);
          break;
        case 'L':
          Step(command, -1, 0);
          break;
        case 'R':
          Step(command, 1, 0);
          break;
        case 'E':
          Step(command, 1, -1);
          break;
        case 'F':
          Step(command, 1, 1);
          break;
        case 'G':
          Step(command, -1, 1);
          break;
        case 'H':
          Step(command, -1, -1);
          break;
        default:
          Fail(std::string("comando sconosciuto '") + macro_[i_ - 1] + "'");
      }
      // Only moves get here, and they use up the prefixes: in "BU5R5" the step up is blank and the
      // one to the right draws.
      command.blank = blank;
      command.back = back;
      blank = back = false;
      commands.push_back(command);
    }
    if (blank || back) Fail("B o N senza un movimento");
    return commands;
  }

  // Public because RunDrawMacro also reports through it the points that go out of range.
  [[noreturn]] void Fail(const std::string& problem) const {
    throw PlatformError("macro di disegno \"" + std::string(macro_) + "\": " + problem);
  }

 private:
  void SkipSeparators() {
    while (i_ < macro_.size() && (macro_[i_] == ' ' || macro_[i_] == ';')) ++i_;
  }
  void SkipBlanks() {
    while (i_ < macro_.size() && macro_[i_] == ' ') ++i_;
  }
  bool AtDigit() const { return i_ < macro_.size() && std::isdigit(static_cast<unsigned char>(macro_[i_])); }

  // Digits 0 to 32767 at the reading position.
  int RequiredNumber(const char* what) {
    SkipBlanks();
    if (!AtDigit()) Fail(std::string("manca il numero per ") + what);
    long value = 0;
    while (AtDigit()) {
      value = value * 10 + (macro_[i_++] - '0');
      // Tested at each digit: value is at most 32767 before the multiplication, so it cannot
      // overflow however many digits follow.
      if (value > kLargestCount) Fail("numero fuori dai limiti (0-32767)");
    }
    return static_cast<int>(value);
  }

  void Step(Command& command, int sx, int sy) {
    SkipBlanks();
    // A sign is not part of a count: "U-5" reads as U with a step of 1, then fails on "-" as an
    // unknown command.
    const int count = AtDigit() ? RequiredNumber("il passo") : 1;
    command.kind = Command::Kind::Move;
    command.dx = sx * count;
    command.dy = sy * count;
  }

  int SignedNumber(bool* hadSign) {
    SkipBlanks();
    int sign = 1;
    *hadSign = i_ < macro_.size() && (macro_[i_] == '+' || macro_[i_] == '-');
    // The sign is taken here because RequiredNumber accepts digits only; with no digit after it,
    // that call fails.
    if (*hadSign) sign = macro_[i_++] == '-' ? -1 : 1;
    return sign * RequiredNumber("M");
  }

  void ReadPoint(Command& command) {
    bool relative = false, ignored = false;
    // The sign of x alone chooses the kind: "M +5,3" moves by (5, 3), while "M 5,-3" goes to the
    // point (5, -3).
    command.dx = SignedNumber(&relative);
    SkipBlanks();
    if (i_ >= macro_.size() || macro_[i_] != ',') Fail("manca la virgola dopo M");
    ++i_;
    command.dy = SignedNumber(&ignored);
    command.kind = relative ? Command::Kind::Move : Command::Kind::MoveTo;
  }

  std::string_view macro_;
  std::size_t i_ = 0;
};

// Holds a target before its range is checked, which may lie beyond a 16-bit coordinate: 32767 plus
// a step of 10 is 32777.
struct Point {
  long x = 0, y = 0;
};

Point Target(const Command& command, Point from) {
  if (command.kind == Command::Kind::MoveTo) return {command.dx, command.dy};
  return {from.x + command.dx, from.y + command.dy};
}

bool IsCoordinate(long v) { return v >= kLowestCoordinate && v <= kHighestCoordinate; }

}  // namespace

void RunDrawMacro(Screen& screen, std::string_view macro) {
  Reader reader(macro);
  const std::vector<Command> commands = reader.ReadAll();
  const Point start{screen.lastPointX(), screen.lastPointY()};
  // Every point the pen reaches is checked before anything is drawn.
  Point pen = start;
  for (const Command& command : commands) {
    if (command.kind == Command::Kind::Colour) continue;
    // Checked for N moves too: the pen reaches the point even though it does not stay there.
    const Point to = Target(command, pen);
    if (!IsCoordinate(to.x) || !IsCoordinate(to.y)) {
      reader.Fail("il punto (" + std::to_string(to.x) + "," + std::to_string(to.y) + ") esce dai limiti");
    }
    if (!command.back) pen = to;
  }
  // The checking walk has moved the pen, so drawing must start again from the same point.
  pen = start;
  int colour = kStartColour;
  for (const Command& command : commands) {
    if (command.kind == Command::Kind::Colour) {
      colour = command.colour;
      continue;
    }
    const Point to = Target(command, pen);
    if (!command.blank) {
      DrawLine(screen, static_cast<int>(pen.x), static_cast<int>(pen.y), static_cast<int>(to.x), static_cast<int>(to.y),
               colour);
    }
    // After N the pen stays where the move began: "NU5R5" draws two lines from one point. The same
    // rule stands in the checking walk and must change in both.
    if (!command.back) pen = to;
  }
  // Blank moves count as well, so "BM 10,20" draws nothing and just sets the last point. The casts
  // lose nothing, as the points reached have passed the check.
  screen.SetLastPoint(static_cast<int>(pen.x), static_cast<int>(pen.y));
}

}  // namespace pc
