// The lesson's sequence: where it waits, where it flushes the keyboard, and its closing run.
#include "game/Lesson.h"

#include "game/LessonCover.h"
#include "game/LessonPages.h"
#include "game/Pages.h"
#include "game/Run.h"

namespace game {
namespace {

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

void ShowLesson(pc::Pc& pc, core::SimulationRecord& record) {
  ShowLessonCover(pc);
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
  for (int i = 1; i <= 6; ++i) record.feedbackGains[i] = core::kLessonGains[i];
  record.runMode = core::RunMode::Lesson;
  RunSimulation(pc, record);
  pc.WaitForKey();  // no flush: a key typed during the run ends it at once

  SelectPageScreen(pc);
  const std::string_view closing = Text(Msg::LessonEnd);
  pc.Locate(23, CentredColumn(closing, 40));
  pc.PrintLine(closing);
  PlayClosingSignal(pc);
  pc.WaitForKey();  // no flush: a key typed during the signal ends it at once

  pc.SelectTextScreen();
  pc.SetWidth(40);
}

}  // namespace game
