// The podium ceremony, the ranking table and the out-of-ranking message.
#include "game/Podium.h"

#include <cassert>
#include <string>

#include "game/Pages.h"
#include "platform/NumberFormat.h"

namespace game {
namespace {

struct Corner {
  int x = 0;
  int y = 0;
};

// The figures' corners: left, centre (the highest step), right.
constexpr Corner kFigureCorners[3] = {{185, 92}, {221, 84}, {257, 100}};
// Which figure stands where, for places 1 to 3: figure 2 on the step of the place reached.
constexpr int kFigureAt[3][3] = {{1, 2, 3}, {2, 3, 1}, {3, 1, 2}};

constexpr Corner kFlagCorners[3] = {{23, 27}, {47, 19}, {71, 35}};
// The frames of the three flags in each of the four steps of a cycle: the outer flags swing
// 1, 2, 3, 2 in opposite phase, the middle one 5, 6, 5, 4.
constexpr int kFlagFrameAt[4][3] = {{1, 5, 3}, {2, 6, 2}, {3, 5, 1}, {2, 4, 2}};
constexpr int kFlagCycles = 13;
constexpr int kFlagPauseSteps = 400;

// Points above it get the "S" mark: every run stabilised in less than 50 s (9000 - t), and as
// well every run that lasted more than 40 s without being stabilised (it scores its t: one held
// to the 160 s limit scores 16010). The mark does not tell the two apart.
constexpr float kStabilisedMark = 4000;

constexpr int kFrameColumn = 25;
constexpr int kFrameInside = 30;

// The points right-aligned in four columns; 10000 or more (a long run that did not end
// stabilised) in full from the same column, where the row still has room.
std::string PointsField(float points) {
  std::string field = pc::FormatUsing("####", points);
  if (field[0] == '%') {
    field = pc::FormatUsing("######", points);
    field.erase(0, field.find_first_not_of(' '));
  }
  return field;
}

}  // namespace

void ShowPodium(Game& game, int place) {
  assert(place >= 1 && place <= 3);
  pc::Pc& pc = game.pc;
  pc.SelectGraphicsScreen();
  pc.SetGraphicsColours(3, 0);
  pc.ClearScreen();
  pc.LoadScreenImage(std::string(kPodiumPictureName));
  for (int i = 0; i < 3; ++i) {
    pc.PutImage(kFigureCorners[i].x, kFigureCorners[i].y, game.podiumFigures[kFigureAt[place - 1][i]]);
  }
  pc.PlayMusic(kPodiumFanfare);
  for (int cycle = 0; cycle < kFlagCycles; ++cycle) {
    for (const auto& frames : kFlagFrameAt) {
      for (int flag = 0; flag < 3; ++flag) {
        pc.PutImage(kFlagCorners[flag].x, kFlagCorners[flag].y, game.flagFrames[frames[flag]], pc::PutAction::Pset);
      }
      pc.CountedPause(kFlagPauseSteps);
    }
  }
}

void DrawRankingTable(Game& game) {
  pc::Pc& pc = game.pc;
  pc.SelectTextScreen();
  pc.SetTextColours(colour::kBrightWhite, colour::kBlue, colour::kBlue);
  pc.ClearScreen();
  pc.PrintLine(Text(Msg::RankingTitle));
  pc.PrintLine();
  pc.PrintLine(Text(Msg::RankingHeading));
  for (int j = 1; j <= 20; ++j) {
    const RankingEntry& entry = game.ranking[j];
    pc.Locate(j + 3, 2);
    pc.PrintNumber(static_cast<float>(j));
    pc.PrintLine();
    if (entry.points < 1) continue;
    if (entry.points > kStabilisedMark) {
      pc.Locate(j + 3, 7);
      pc.Print(Text(Msg::RankingStabilised));
    }
    pc.Locate(j + 3, 16);
    pc.Print(entry.name);
    pc.Locate(j + 3, 35);
    pc.Print(PointsField(entry.points));
  }
}

void ShowRanking(Game& game, int place) {
  assert(place >= 1 && place <= 20);
  pc::Pc& pc = game.pc;
  DrawRankingTable(game);
  pc.Locate(place + 3, 2);
  pc.SetTextColours(colour::kRed, colour::kGreen, colour::kBlue);
  pc.PrintNumber(static_cast<float>(place));
  pc.WaitForKey();
}

void ShowOutOfRanking(Game& game) {
  pc::Pc& pc = game.pc;
  pc.SelectTextScreen();
  pc.SetTextColours(colour::kYellow, colour::kBlack, 0);
  pc.SetWidth(80);
  pc.ClearScreen();
  const std::string across(kFrameInside, '\xCD');
  pc.Locate(9, kFrameColumn, pc::Cursor::Hidden);
  pc.PrintLine("\xC9" + across + "\xBB");
  for (int row = 10; row <= 16; ++row) {
    pc.Locate(row, kFrameColumn);
    pc.PrintLine("\xBA" + std::string(kFrameInside, ' ') + "\xBA");
  }
  pc.Locate(17, kFrameColumn);
  pc.PrintLine("\xC8" + across + "\xBC");
  // The time's line has a gap of three columns where its number goes ("lo ### centesimi").
  const std::string_view timeLine = Text(Msg::RankingFallenTime);
  const int gapColumn = 27 + static_cast<int>(timeLine.find("%s"));
  pc.Locate(11, 27);
  pc.Print(Text(Msg::RankingFallen));
  pc.Locate(13, 27);
  pc.Print(texts::FormatText(timeLine, {"   "}));
  pc.Locate(15, 27);
  pc.PrintLine(Text(Msg::RankingOutOfRanking));
  const float hundredths = 100.0f * game.record.simulatedTime;
  const std::string field = pc::FormatUsing("###", hundredths);
  if (field[0] != '%') {
    pc.Locate(13, gapColumn);
    pc.Print(field);
  } else {
    // Runs of 10 s or more do not fit the gap: the line is written anew, one column further
    // left, with the whole number in it, inside the frame.
    std::string number = pc::FormatUsing("#####", hundredths);
    number.erase(0, number.find_first_not_of(' '));
    const std::string line = texts::FormatText(timeLine, {number});
    pc.Locate(13, kFrameColumn + 1);
    pc.Print(line.substr(0, kFrameInside));
  }
  pc.PrintLine();
  pc.WaitForKey();
}

}  // namespace game
