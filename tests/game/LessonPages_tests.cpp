// The lesson's pages: every text at its row and column, and the brackets and superscript drawn.
#include <gtest/gtest.h>

#include "game/LessonPages.h"
#include "tests/support/ExpectedLessonPages.h"
#include "tests/support/GameMachine.h"

namespace game {
namespace {

using testing_support::ExpectedLessonPage;
using testing_support::FirstDifference;
using testing_support::GameMachine;

TEST(LessonPages, EachPageShowsItsTextAndDrawingsAndNothingElse) {
  for (int page = 1; page <= kLessonPages; ++page) {
    GameMachine m;
    m.pc.FunctionKeyLineOff();
    m.pc.SelectGraphicsScreen();
    PrintLessonPage(m.pc, page);
    EXPECT_EQ(FirstDifference(m.pc.screen(), ExpectedLessonPage(page)), "") << "page " << page;
    EXPECT_LE(m.pc.screen().cursorRow(), 24) << "page " << page;
  }
}

}  // namespace
}  // namespace game
