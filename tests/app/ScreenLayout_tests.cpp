// Every screen of the whole program in each language, from the golden corpus's scripts and from a
// script through every page of the laboratory: no text runs past its screen's width (on to the
// next row, or cut at the row's end), scrolls the screen, or is printed over another text, more
// than the Italian program itself does on that screen.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "app/FolderRecordStore.h"
#include "app/Program.h"
#include "frontends/headless/HeadlessFrontend.h"
#include "frontends/headless/KeyScript.h"
#include "frontends/posix/PosixFileStore.h"
#include "platform/Screen.h"
#include "tests/support/GraphicsText.h"
#include "tests/support/ScreenText.h"
#include "tests/support/TempFolder.h"
#include "texts/Texts.h"

namespace {

using pc::Screen;
using texts::Language;

// At each screen the runner would write: how many layout faults there have been, the last one
// and the row it stands on.
struct ScreenFaults {
  int faults = 0;
  Screen::LayoutFault last;
  std::string row;
};

class LayoutFrontend : public pc::headless::HeadlessFrontend {
 public:
  bool WatchesLayout() const override { return true; }
  void PumpKeys(const Screen& screen, pc::Keyboard& keyboard) override {
    const int before = screensWritten();
    HeadlessFrontend::PumpKeys(screen, keyboard);
    Keep(before, screen);
  }
  void IdlePoll(bool waiting, const Screen& screen, pc::Keyboard& keyboard) override {
    const int before = screensWritten();
    HeadlessFrontend::IdlePoll(waiting, screen, keyboard);
    Keep(before, screen);
  }
  void WaitUntil(double untilMs, const Screen& screen, pc::Keyboard& keyboard) override {
    const int before = screensWritten();
    HeadlessFrontend::WaitUntil(untilMs, screen, keyboard);
    Keep(before, screen);
  }
  void Finish(const Screen& screen) override {
    const int before = screensWritten();
    HeadlessFrontend::Finish(screen);
    Keep(before, screen);
  }

  std::vector<ScreenFaults> screens;

 private:
  void Keep(int before, const Screen& screen) {
    for (int i = before; i < screensWritten(); ++i) {
      const Screen::LayoutFault& last = screen.lastLayoutFault();
      const int row = std::clamp(last.row, 1, 25);
      const std::string text = screen.mode() == pc::ScreenMode::Text
                                   ? testing_support::TextOf(screen, row, 1, screen.columns())
                                   : testing_support::GraphicsTextAt(screen, row, 1, 40);
      screens.push_back({screen.layoutFaults(), last, text});
    }
  }
};

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A golden case's script, each yes in the language's own letter.
std::string ScriptIn(const std::string& keys, Language language) {
  const std::string yes(texts::Text(language, texts::Msg::EndYes));
  std::string out;
  std::istringstream lines(keys);
  for (std::string line; std::getline(lines, line);) {
    if (line == "S{Enter}") line = yes + "{Enter}";
    if (line == "s{Enter}") line = std::string(1, static_cast<char>(std::tolower(yes[0]))) + "{Enter}";
    out += line + "\n";
  }
  return out;
}

// Every page of the laboratory: each design page and its offer, the poles' planes in s and in z,
// a trial, a training, the plots, the list of records and a record's plot, the map of recovery,
// the observer (its refusal, its gains and the whole loop) with a trial on the estimate, and a
// pendulum other than the design's with its trial and its map of robustness.
constexpr const char* kLaboratory = "laboratory";

std::vector<ScreenFaults> RunCase(const std::string& name, Language language) {
  const texts::ScopedLanguage chosen(language);
  testing_support::TempFolder folder;
  for (const auto& entry : std::filesystem::directory_iterator(PALINDRETO_DATA_DIR)) {
    if (entry.is_regular_file()) std::filesystem::copy_file(entry.path(), folder / entry.path().filename());
  }
  const std::filesystem::path cases = std::filesystem::path(PALINDRETO_SOURCE_DIR) / "tests" / "golden" / "cases";
  if (std::filesystem::exists(cases / (name + ".classgio"))) {
    std::filesystem::copy_file(cases / (name + ".classgio"), folder / "classgio",
                               std::filesystem::copy_options::overwrite_existing);
  }
  if (name == "missing-ranking") std::filesystem::remove(folder / "classgio");
  if (name == "missing-podium") std::filesystem::remove(folder / "PODIO");
  // The laboratory's script is beside this test, the game's are the golden corpus's.
  const bool laboratory = name == kLaboratory;
  const std::filesystem::path keys =
      laboratory ? std::filesystem::path(PALINDRETO_SOURCE_DIR) / "tests" / "app" / "layout" / (name + ".keys")
                 : cases / (name + ".keys");
  pc::headless::Options options;
  std::string error;
  auto script = pc::headless::ParseKeyScript(ScriptIn(ReadFile(keys), language), &error);
  EXPECT_TRUE(script) << error;
  options.script = script.value_or(std::vector<pc::headless::ScriptLine>{});
  options.startTimeOfDaySeconds = 14 * 3600 + 25 * 60 + 37;
  LayoutFrontend frontend;
  EXPECT_TRUE(frontend.Open(std::move(options), &error)) << error;
  pc::posix::PosixFileStore files(folder.path());
  if (laboratory) {
    app::FolderRecordStore records(files);
    app::RunLaboratoryProgram(frontend, files, &records, true);
  } else {
    app::RunProgram(frontend, files);
  }
  return frontend.screens;
}

const char* KindName(Screen::LayoutFaultKind kind) {
  switch (kind) {
    case Screen::LayoutFaultKind::Wrap:
      return "a text past the last column";
    case Screen::LayoutFaultKind::Scroll:
      return "the screen scrolled";
    case Screen::LayoutFaultKind::Overwrite:
      break;
  }
  return "a text printed over another";
}

class ScreenLayout : public testing::TestWithParam<const char*> {};

TEST_P(ScreenLayout, EveryLanguageFitsEachScreenAsTheItalianDoes) {
  const std::string name = GetParam();
  const std::vector<ScreenFaults> italian = RunCase(name, Language::Italian);
  ASSERT_FALSE(italian.empty());
  for (int l = 1; l < texts::kLanguageCount; ++l) {
    const auto language = static_cast<Language>(l);
    SCOPED_TRACE(std::string(texts::LanguageCode(language)));
    const std::vector<ScreenFaults> other = RunCase(name, language);
    // The same script takes the same road through the program in every language.
    ASSERT_EQ(other.size(), italian.size());
    for (std::size_t i = 0; i < other.size(); ++i) {
      const int before = i == 0 ? 0 : other[i - 1].faults;
      const int italianBefore = i == 0 ? 0 : italian[i - 1].faults;
      const int found = other[i].faults - before;
      const int expected = italian[i].faults - italianBefore;
      EXPECT_LE(found, expected) << "screen " << i + 1 << ": " << found << " layout faults where the Italian has "
                                 << expected << "; the last: " << KindName(other[i].last.kind) << " at row "
                                 << other[i].last.row << ", column " << other[i].last.column << ": \"" << other[i].row
                                 << "\"";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(GoldenScripts, ScreenLayout,
                         testing::Values("full-session", "fourth-place", "out-of-ranking", "key-at-start",
                                         "missing-ranking", "missing-podium", kLaboratory),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
