// The title box and the title picture.
#include "game/Title.h"

#include <string>

#include "game/Pages.h"

namespace game {
namespace {

// Puts up two text screens, a framed title in 40 columns and a picture with a credit line in 80;
// only the first selects the text screen, so the second needs it selected already.
constexpr char kCornerTopLeft = '\xD5';  // double line across, single line down
constexpr char kCornerTopRight = '\xB8';
constexpr char kCornerBottomLeft = '\xD4';
constexpr char kCornerBottomRight = '\xBE';
constexpr char kDoubleAcross = '\xCD';
constexpr char kSingleDown = '\xB3';
// The frame is 23 columns wide, 9 to 31; the title is set in without padding, so its text must
// have 21 characters for the right side to line up.
constexpr int kBoxInside = 21;

}  // namespace

void ShowTitleBox(pc::Pc& pc) {
  pc.SelectTextScreen();
  pc.SetTextColours(colour::kBrightWhite, colour::kBlack, 0);
  pc.SetWidth(40);
  pc.ClearScreen();
  pc.SetTextColours(colour::kLightGreen, colour::kBlack, 0);
  const std::string edge(kBoxInside, kDoubleAcross);
  const std::string blank(kBoxInside, ' ');
  const std::string rows[] = {
      kCornerTopLeft + edge + kCornerTopRight,
      kSingleDown + blank + kSingleDown,
      kSingleDown + std::string(Text(Msg::TitleName)) + kSingleDown,
      kSingleDown + blank + kSingleDown,
      kCornerBottomLeft + edge + kCornerBottomRight,
  };
  for (int i = 0; i < 5; ++i) {
    pc.Locate(7 + i, 9);
    pc.PrintLine(rows[i]);
  }
  pc.SetTextColours(colour::kBrightWhite, colour::kBlack, 0);
  pc.Locate(17, 5, pc::Cursor::Hidden);
  pc.PrintLine(Text(Msg::TitleSubtitle));
}

void ShowTitlePicture(pc::Pc& pc) {
  pc.SetWidth(80);
  pc.ClearScreen();
  // Fills the screen, so the credit line is printed after it.
  pc.LoadScreenImage(std::string(kTitlePictureName), 0);
  pc.SetTextColours(colour::kBlack, colour::kWhite, 0);
  pc.Locate(24, 53, pc::Cursor::Hidden);
  pc.Print(Text(Msg::TitleCredit));
}

}  // namespace game
