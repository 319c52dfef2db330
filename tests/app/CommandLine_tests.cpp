// The program's command line.
#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(CommandLine, TakesTheHeadlessOptions) {
  std::string error;
  const auto line = ParseCommandLine(
      {"--headless", "--keys", "k.txt", "--screens", "out", "--sound-log", "s.log", "--time", "14:25:37"}, &error);
  ASSERT_TRUE(line) << error;
  EXPECT_TRUE(line->headless);
  EXPECT_EQ(line->keysPath, "k.txt");
  EXPECT_EQ(line->screensFolder, "out");
  EXPECT_EQ(line->soundLogPath, "s.log");
  EXPECT_EQ(line->timeOfDaySeconds, 14 * 3600 + 25 * 60 + 37);
}

TEST(CommandLine, RefusesWhatItDoesNotKnow) {
  const std::vector<std::vector<std::string>> bad = {
      {"--headless", "--keys"},           {"--headless", "--time", "24:00:00"}, {"--headless", "--time", "1:2:3"},
      {"--speed"},                        {"--keys", "k.txt"},                  {"--headless", "--window"},
  };
  for (const auto& arguments : bad) {
    std::string error;
    EXPECT_FALSE(ParseCommandLine(arguments, &error)) << arguments.back();
    EXPECT_FALSE(error.empty());
  }
}

TEST(CommandLine, WithoutArgumentsTheWindowRunsFullScreen) {
  std::string error;
  const auto line = ParseCommandLine({}, &error);
  ASSERT_TRUE(line);
  EXPECT_FALSE(line->headless);
  EXPECT_FALSE(line->window);
}

}  // namespace
}  // namespace app
