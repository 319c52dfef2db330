// The game loop and the questions at the end of a game.
#include "game/GameLoop.h"

#include <cctype>

#include "core/Run.h"
#include "game/Lesson.h"
#include "game/Pages.h"
#include "game/Podium.h"
#include "game/Ranking.h"
#include "game/Run.h"

namespace game {
namespace {

constexpr int kQuestionColour = colour::kGreen;
constexpr int kNameEntryColour = colour::kCyan;
constexpr int kQuestionColumn = 8;
// The three prompts are 24 characters each, so that their "?(S/N)" line up in columns 26 to 31.

}  // namespace

float GamePoints(const core::SimulationRecord& record) {
  return core::GamePoints(record.stabilisedFlag == 1, record.hundredthsCount);
}

bool IsYes(std::string_view answer) {
  // The language's letter for yes, in capitals or small.
  const std::string_view yes = Text(Msg::EndYes);
  if (answer.size() != 1 || yes.size() != 1) return false;
  return answer[0] == yes[0] || answer[0] == static_cast<char>(std::tolower(static_cast<unsigned char>(yes[0])));
}

void PlayGame(Game& game) {
  pc::Pc& pc = game.pc;
  game.record.runMode = core::RunMode::Game;
  core::RunLog log;
  RunSimulation(pc, game.record, game.recordSink ? &log : nullptr);
  const float points = GamePoints(game.record);
  if (game.recordSink) game.recordSink(log, game.playerName, points);
  // Another copy of the game in the same folder may have saved results during the run: the
  // place, the podium and the table are those of the file as it is now.
  ReadRanking(game);
  const std::optional<int> place = FindPlace(game.ranking, points);
  if (place) {
    InsertEntry(game.ranking, *place, game.playerName, points);
    if (*place <= 3) ShowPodium(game, *place);
    // The display leaves its colours, in which the screen is cleared.
    ShowRanking(game, *place);
    pc.ClearScreen();
    SaveRanking(game, RankingEntry{game.playerName, points});
  } else {
    // The table and the file stay as they were.
    ShowOutOfRanking(game);
  }
}

EndChoice AskEndQuestions(Game& game) {
  pc::Pc& pc = game.pc;
  pc.SelectTextScreen();
  pc.SetTextColours(kQuestionColour, colour::kBlack, 0);
  pc.SetWidth(40);
  pc.ClearScreen();
  // No flush before the questions: keys typed ahead begin the first answer.
  pc.Locate(10, kQuestionColumn);
  if (IsYes(pc.LineInput(Text(Msg::EndPlayAgain)))) return EndChoice::PlayAgain;
  pc.Locate(12, kQuestionColumn);
  if (IsYes(pc.LineInput(Text(Msg::EndNewPlayer)))) {
    pc.SelectTextScreen();
    pc.SetWidth(40);
    pc.SetTextColours(kNameEntryColour, colour::kBlack, 0);
    return EndChoice::NewPlayer;
  }
  pc.Locate(14, kQuestionColumn);
  // The lesson hands back the 40-column text screen cleared; only the reset question follows it.
  if (IsYes(pc.LineInput(Text(Msg::EndLesson)))) ShowLesson(pc, game.record);
  AskRankingReset(game);
}

void AskRankingReset(Game& game) {
  pc::Pc& pc = game.pc;
  pc.SetTextColours(kQuestionColour, colour::kBlack, 0);
  pc.Locate(16, 3);
  if (IsYes(pc.LineInput(Text(Msg::EndReset)))) ResetRankingFile(game);
  EndProgram(pc);
}

void EndProgram(pc::Pc& pc) {
  pc.SetWidth(80);
  pc.ClearScreen();
  pc.End();
}

}  // namespace game
