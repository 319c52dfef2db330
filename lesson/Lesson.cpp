// The lesson's sequence: where it waits, where it flushes the keyboard, and its closing run.
#include "lesson/Lesson.h"

#include "app/PageWait.h"
#include "lesson/LessonCover.h"
#include "lesson/LessonPages.h"
#include "sim/Run.h"

namespace game {
namespace {

constexpr std::string_view kClosingText = "FINE DELLA LEZIONE";
// The page screen: background colour 4 (red) with palette 0.
constexpr int kPageBackground = 4;
constexpr int kPagePalette = 0;

constexpr int kSignalPasses = 3;

void SelectPageScreen(pc::Pc& pc) {
  pc.SelectGraphicsScreen();
  pc.SetGraphicsColours(kPageBackground, kPagePalette);
  pc.ClearScreen();
}

}  // namespace

void PlayClosingSignal(pc::Pc& pc) { PlayFallingSweeps(pc, kSignalPasses); }

void ShowLesson(Game& game) {
  pc::Pc& pc = game.pc;
  ShowLessonCover(game);
  // No flush: a key pressed while the mouth was moving ends this wait at once.
  pc.WaitForKey();

  SelectPageScreen(pc);
  PrintLessonPage(pc, 1);
  PageWait(pc);

  pc.ClearScreen();
  PrintLessonPage(pc, 2);
  // Here the flush comes after the wait: a key typed ahead passes this page.
  pc.WaitForKey();
  pc.FlushKeyboard();

  for (int page = 3; page <= kLessonPages; ++page) {
    pc.ClearScreen();
    PrintLessonPage(pc, page);
    PageWait(pc);
  }

  // The closing run: the feedback law with the gains the last page prints.
  for (int i = 1; i <= 6; ++i) game.record.feedbackGains[i] = game.lessonGains[i];
  game.record.runMode = RunMode::Lesson;
  RunSimulation(game);
  pc.WaitForKey();  // no flush: a key typed during the run ends it at once

  SelectPageScreen(pc);
  pc.Locate(23, 12);
  pc.PrintLine(kClosingText);
  PlayClosingSignal(pc);
  pc.WaitForKey();  // no flush: a key typed during the signal ends it at once

  pc.SelectTextScreen();
  pc.SetWidth(40);
}

}  // namespace game
