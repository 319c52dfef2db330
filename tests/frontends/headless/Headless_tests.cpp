// The headless frontend: when script lines are typed, the virtual clock, screens and the sound log.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>

#include "frontends/headless/HeadlessFrontend.h"
#include "frontends/posix/PosixFileStore.h"
#include "platform/Errors.h"
#include "platform/Pc.h"
#include "tests/support/TempFolder.h"

namespace pc::headless {
namespace {

using testing_support::TempFolder;

// Turns the text of a key script into its lines. A parse fault fails the test through EXPECT,
// which doesn't stop it, so the caller then goes on with an empty script.
std::vector<ScriptLine> Script(const std::string& text) {
  std::string error;
  auto lines = ParseKeyScript(text, &error);
  EXPECT_TRUE(lines) << error;
  return lines.value_or(std::vector<ScriptLine>{});
}

struct Machine {
  // Whatever script the given options hold is replaced by the parsed one. Open runs in the
  // constructor's body, so all three members are already built by then.
  explicit Machine(const std::string& script, Options options = {}) {
    options.script = Script(script);
    std::string error;
    EXPECT_TRUE(frontend.Open(std::move(options), &error)) << error;
  }
  // Member order matters: pc is built from frontend and pcFiles, so both must be declared before
  // it, and it is destroyed before them.
  HeadlessFrontend frontend;
  pc::posix::PosixFileStore pcFiles{};
  Pc pc{frontend, pcFiles};
};

// Polls until a key arrives; returns it with the number of empty polls before it.
std::pair<std::string, int> NextKey(Pc& pc) {
  // The loop has no limit of its own, so a caller must have a key still to come from the script.
  int empty = 0;
  for (std::string key;; ++empty) {
    key = pc.Inkey();
    if (!key.empty()) return {key, empty};
  }
}

// A line without a time waits for a sign that the program is idle, here two empty polls in a row.
// The third call to Inkey returns the key, so NextKey counts 2.
TEST(Headless, ALineIsTypedWhenTwoEmptyPollsFollowWithNothingBetween) {
  Machine m("a\nb");
  auto [key, emptyPolls] = NextKey(m.pc);
  EXPECT_EQ(key, "a");
  EXPECT_EQ(emptyPolls, 2);
  EXPECT_EQ(m.pc.NowMs(), 2);  // each empty poll moves the clock by 1 ms
  EXPECT_EQ(NextKey(m.pc).first, "b");
}

TEST(Headless, WorkBetweenPollsMeansTheProgramIsNotWaiting) {
  Machine m("a");
  // Fifty empty polls are far more than the two that would release the line, but the Print after
  // each one breaks the run.
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(m.pc.Inkey(), "");
    m.pc.Print("x");
  }
  EXPECT_EQ(NextKey(m.pc).first, "a");
}

TEST(Headless, ALongLineIsTypedAsTheBufferMakesRoom) {
  Machine m("abcdefghijklmnopqrstuvwxyz");
  // Keys are taken one at a time, so the comparison shows a letter lost, doubled or out of order
  // while the line is fed in parts.
  std::string typed;
  while (typed.size() < 26) typed += NextKey(m.pc).first;
  EXPECT_EQ(typed, "abcdefghijklmnopqrstuvwxyz");
}

TEST(Headless, AnAtLineIsTypedAtItsTimeEvenDuringATone) {
  // The second time is relative: z is due at 100 ms and y at 100 + 50 = 150 ms.
  Machine m("@100 z\n@+50 y");
  // Durations are in ticks of 18.2 to the second, so 18.2 ticks last 1000 ms.
  m.pc.Sound(300, 18.2f);  // one second
  m.pc.Sound(300, 1);      // waits for the first tone to end
  // The clock stands at the end of the first tone, not of the second. The tolerance is needed
  // because 18.2f isn't exactly 18.2.
  EXPECT_NEAR(m.pc.NowMs(), 1000, 1e-3);
  EXPECT_EQ(m.pc.keyboard().size(), 2u);  // both lines were due during the wait
  EXPECT_EQ(m.pc.Inkey(), "z");
  EXPECT_EQ(m.pc.Inkey(), "y");
}

TEST(Headless, AWaitingProgramKeepsWaitingForAnAtLine) {
  Machine m("@250 q");
  auto [key, emptyPolls] = NextKey(m.pc);
  EXPECT_EQ(key, "q");
  // Two empty polls don't release a timed line: at 1 ms per empty poll it takes 250 of them to
  // reach its time.
  EXPECT_EQ(emptyPolls, 250);
}

TEST(Headless, RelativeTimesCountFromThePreviousLine) {
  Machine m("a\n@+40 b");
  EXPECT_EQ(NextKey(m.pc).first, "a");
  // The clock now shows when "a" was typed, the base for "@+40". That is 2 ms after two empty
  // polls, so "b" is due at 42 ms.
  const double typedAt = m.pc.NowMs();
  EXPECT_EQ(NextKey(m.pc).first, "b");
  EXPECT_EQ(m.pc.NowMs(), typedAt + 40);
}

TEST(Headless, AWaitWithNoLinesLeftEndsTheProgramWithStatusThree) {
  Machine m("a");
  // This wait uses up the only line, so nothing is left that could ever end the next one.
  m.pc.WaitForKey();
  try {
    m.pc.WaitForKey();
    FAIL() << "the wait returned";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exitStatus, 3);
  }
}

TEST(Headless, FlushDiscardsKeysTypedAhead) {
  // The first line is due from the start and is typed ahead; "d" has no time and waits for an idle
  // program, so the flush can't reach it.
  Machine m("@0 abc\nd");
  m.pc.Sound(300, 1);
  m.pc.FlushKeyboard();
  EXPECT_EQ(NextKey(m.pc).first, "d");
}

TEST(Headless, TheSoundLogHasALinePerToneWithStartFrequencyDurationAndMode) {
  TempFolder folder;
  Options options;
  options.soundLogPath = (folder / "sound.log").string();
  {
    // The inner scope destroys the machine before the log is read back.
    Machine m("", options);
    // 0.3 ticks / 18.2 per second = 16.484 ms, which is also the start of the next tone. Adding
    // that one's 54.945 ms gives 71.429, so tones follow each other without a gap.
    m.pc.Sound(300, 0.3f);
    m.pc.Sound(32767, 1);
    // The mode is logged for each tone, and the beep, an 800 Hz tone of 250 ms, takes it too.
    m.pc.SetMusicMode(MusicMode::Background);
    m.pc.Sound(440, 18.2f);
    m.pc.Beep();
    m.frontend.Finish(m.pc.screen());
  }
  EXPECT_EQ(folder.Read("sound.log"),
            "0.000 300 16.484 fg\n"
            "16.484 32767 54.945 fg\n"
            "71.429 440 1000.000 bg\n"
            "1071.429 800 250.000 bg\n");
}

TEST(Headless, TheSoundLogsNumbersAreWhatPrintfWritesWithThreeDecimals) {
  // Halves of the last place rounding either way, long clocks, a tone of one sample, and a clock
  // too long for any line (printf writes it whole).
  const double times[] = {
      0,       0.0005, 0.0015, 0.0025, 1.0005, 16.4835, 71.42857142857143, 2.675, 1e9 + 0.0625, 123456789.123456789,
      4.35e15, 1e300};
  TempFolder folder;
  Options options;
  options.soundLogPath = (folder / "sound.log").string();
  std::string expected;
  {
    HeadlessFrontend frontend;
    std::string error;
    ASSERT_TRUE(frontend.Open(options, &error)) << error;
    // Multiplying by 3 modulo 32767 varies the frequency and its parity, which picks the mode: it
    // stays odd up to 15385, then 46155 - 32767 = 13388 is the first even one and logs "bg".
    int freqHz = 37;
    for (const double startMs : times) {
      // Using startMs as a duration too puts the awkward values through both number columns.
      for (const double durationMs : {0.0226757, 54.945054945054945, 1000.0, startMs}) {
        // The frontend is called directly, without a Pc, so start times can jump at will, even
        // back from 71.4 to 2.675.
        frontend.StartTone(startMs, freqHz, durationMs, freqHz % 2 == 0);
        // With %.3f, 1e300 takes 301 digits, a point and 3 decimals, so two such numbers need 610
        // characters; 700 leaves room for the rest of the line.
        char line[700];
        std::snprintf(line, sizeof line, "%.3f %d %.3f %s\n", startMs, freqHz, durationMs,
                      freqHz % 2 == 0 ? "bg" : "fg");
        expected += line;
        freqHz = freqHz * 3 % 32767;
      }
    }
    frontend.Finish(Screen());
  }
  EXPECT_EQ(folder.Read("sound.log"), expected);
}

TEST(Headless, ScreensAreWrittenAtEachTypedLineAndAtTheEnd) {
  TempFolder folder;
  Options options;
  options.screensFolder = (folder / "screens").string();
  Machine m("a\n@+5 b", options);
  m.pc.SetWidth(40);
  m.pc.Print("hello");
  m.pc.WaitForKey();
  m.pc.SelectGraphicsScreen();
  m.pc.WaitForKey();
  m.frontend.Finish(m.pc.screen());
  const std::string first = folder.Read("screens/0001.bin");
  // A 40-column text screen is 40 * 25 cells of 2 bytes each, hence 2000.
  ASSERT_EQ(first.size(), 2000u);
  EXPECT_EQ(first.substr(0, 1), "h");
  EXPECT_EQ(folder.Read("screens/0002.bin").size(), 16384u);
  // The third screen comes from Finish, not from a typed line, and still shows the graphics
  // screen.
  EXPECT_EQ(folder.Read("screens/0003.bin").size(), 16384u);
  EXPECT_TRUE(std::filesystem::exists(folder / "screens/0003.png"));
  EXPECT_FALSE(std::filesystem::exists(folder / "screens/0004.png"));
  // A PNG file starts with one non-text byte, followed by these three letters.
  EXPECT_EQ(folder.Read("screens/0001.png").substr(1, 3), "PNG");
}

TEST(Headless, TheClockReadsTheStartTimeAdvancedByVirtualTime) {
  Options options;
  options.startTimeOfDaySeconds = 23 * 3600 + 59 * 60 + 59;
  Machine m("", options);
  EXPECT_EQ(m.pc.TimeOfDay(), "23:59:59");
  m.pc.Sound(300, 18.2f);
  // The second tone waits out the first, and that moves the clock by the one second needed to pass
  // midnight.
  m.pc.Sound(300, 1);
  EXPECT_EQ(m.pc.TimeOfDay(), "00:00:00");
}

TEST(Headless, ToneArgumentsOutOfRangeAreReported) {
  Machine m("");
  // The bad values lie just past the limits: 32767 Hz is accepted in the sound log test, and
  // durations run from 0 to 65535.
  EXPECT_THROW(m.pc.Sound(36, 1), PlatformError);
  EXPECT_THROW(m.pc.Sound(32768, 1), PlatformError);
  EXPECT_THROW(m.pc.Sound(300, -1), PlatformError);
  EXPECT_THROW(m.pc.Sound(300, 65536), PlatformError);
  // A duration that is no number is reported with what it is.
  try {
    // Comparisons with NaN are false, so a plain test for too small or too large would let it
    // through.
    m.pc.Sound(300, std::numeric_limits<float>::quiet_NaN());
    ADD_FAILURE() << "a tone of no duration sounded";
  } catch (const PlatformError& error) {
    EXPECT_EQ(std::string(error.what()), "durata del suono fuori dai limiti (0-65535):  NAN ");
  }
}

TEST(Headless, WithItsOutputsWrittenWholeNoFaultIsReported) {
  TempFolder folder;
  Options options;
  options.soundLogPath = (folder / "sound.log").string();
  options.screensFolder = (folder / "screens").string();
  Machine m("a", options);
  m.pc.Sound(300, 1);
  m.pc.WaitForKey();
  m.frontend.Finish(m.pc.screen());
  // Asked only after Finish, since a fault may first show when buffered output is written out.
  EXPECT_FALSE(m.frontend.outputFailed());
  EXPECT_EQ(folder.Read("sound.log"), "0.000 300 54.945 fg\n");
}

TEST(Headless, ASoundLogThatCannotBeWrittenIsReportedAtAWriteOrAtTheEnd) {
  // A few tones stay in the buffer until the end; many fail while the program runs.
  for (const int tones : {1, 1000}) {
    Options options;
    // This device can be opened, but each write to it fails as on a full disk.
    options.soundLogPath = "/dev/full";
    Machine m("", options);
    testing::internal::CaptureStderr();
    for (int i = 0; i < tones; ++i) m.pc.Sound(300, 0.1f);
    // Must be read before Finish, which writes out the buffer and would make the single tone fail
    // as well.
    const bool failedWhileRunning = m.frontend.outputFailed();
    const double clockMs = m.pc.NowMs();
    m.frontend.Finish(m.pc.screen());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(failedWhileRunning, tones > 1) << tones;
    EXPECT_TRUE(m.frontend.outputFailed()) << tones;
    // The whole output is compared, so a thousand tones must still give one message.
    EXPECT_EQ(said, "palindreto: /dev/full: impossibile scrivere il registro dei suoni (No space left on device)\n");
    // The program's own time goes on as it would.
    EXPECT_NEAR(clockMs, (tones - 1) * 100 / 18.2, 1e-3) << tones;
  }
}

TEST(Headless, AScreenThatCannotBeWrittenIsReportedOnceAndNoLaterScreenIsWritten) {
  struct ScreenFault {
    const char* what;
    const char* fullFile;  // a screen file that is a way to a full disk; none: the folder vanishes
    const char* named;     // the file the message names
  };
  const ScreenFault cases[] = {
      {"the picture of the second screen", "0002.png", "0002.png"},
      {"the memory of the second screen", "0002.bin", "0002.bin"},
      {"the folder, gone before the first screen", nullptr, "0001.png"},
  };
  for (const ScreenFault& c : cases) {
    TempFolder folder;
    Options options;
    options.screensFolder = (folder / "screens").string();
    // Opening the frontend makes the screens folder, so the faults below can only be planted
    // afterwards.
    Machine m("a\nb\nc", options);
    if (c.fullFile != nullptr) {
      std::filesystem::create_symlink("/dev/full", folder / "screens" / c.fullFile);
    } else {
      std::filesystem::remove_all(folder / "screens");
    }
    testing::internal::CaptureStderr();
    std::string typed;
    for (int i = 0; i < 3; ++i) typed += NextKey(m.pc).first;
    m.frontend.Finish(m.pc.screen());
    const std::string said = testing::internal::GetCapturedStderr();
    // The keys and the clock are what they would be; only the files stop.
    EXPECT_EQ(typed, "abc") << c.what;
    // Three lines, each released by two empty polls of 1 ms.
    EXPECT_EQ(m.pc.NowMs(), 6) << c.what;
    // The count goes on after the fault: three typed lines and Finish make 4, though not all of
    // them reach the disk.
    EXPECT_EQ(m.frontend.screensWritten(), 4) << c.what;
    EXPECT_TRUE(m.frontend.outputFailed()) << c.what;
    const std::string named = (folder / "screens" / c.named).string();
    // Finding the text at position 0 makes this a test of how the message begins; the system's
    // reason in brackets is left open.
    EXPECT_EQ(said.rfind("palindreto: " + named + ": impossibile scrivere la schermata (", 0), 0u) << said;
    EXPECT_NE(said.find("le schermate seguenti non vengono scritte\n"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    // Nothing cut short is left behind (a link planted there may stay, the device it leads to
    // is never touched), and nothing after the fault is written.
    EXPECT_FALSE(std::filesystem::is_regular_file(std::filesystem::symlink_status(named))) << c.what;
    for (const char* later : {"0003.png", "0003.bin", "0004.png", "0004.bin"}) {
      EXPECT_FALSE(std::filesystem::exists(folder / "screens" / later)) << c.what << " " << later;
    }
    if (c.fullFile != nullptr) {
      // The screen before the fault is kept whole: 80 * 25 cells of 2 bytes. When the folder is
      // gone there is no file to read.
      EXPECT_EQ(folder.Read("screens/0001.bin").size(), 4000u) << c.what;
    }
  }
}

}  // namespace
}  // namespace pc::headless
