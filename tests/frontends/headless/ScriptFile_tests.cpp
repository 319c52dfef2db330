// Reading the headless runner's key-script file: its bounds and the faults of the file itself.
#include <gtest/gtest.h>

#include "frontends/headless/ScriptFile.h"
#include "tests/support/TempFolder.h"

namespace pc::headless {
namespace {

using testing_support::TempFolder;

TEST(ScriptFile, ReadsAndParsesAScript) {
  TempFolder folder;
  // The line ends are mixed on purpose: a bare line feed, a carriage return with line feed, and
  // none after the last line.
  folder.Write("game.keys", "k\n@+300 Mario{Enter}\r\n0{Enter}");
  std::string error;
  const auto script = ReadKeyScriptFile((folder / "game.keys").string(), &error);
  ASSERT_TRUE(script) << error;
  ASSERT_EQ(script->size(), 3u);
  EXPECT_EQ(script->at(1).when, ScriptLine::When::AtTime);
  // The time prefix and its blank give no keys, which leaves the five letters and Enter.
  EXPECT_EQ(script->at(1).keys.size(), 6u);
  EXPECT_EQ(script->at(2).keys.size(), 2u);
}

TEST(ScriptFile, UpToItsBoundsAScriptIsRead) {
  struct BoundCase {
    const char* what;
    std::string text;
    std::size_t lines;
  };
  // Both bounds are inclusive. Empty lines count as lines, and so does a last line without its
  // line end: one line feed fewer than the limit plus "k" is exactly the limit.
  const BoundCase cases[] = {
      {"the longest file, one line", std::string(kMaxScriptBytes, 'k'), 1},
      {"the most lines", std::string(kMaxScriptLines, '\n'), kMaxScriptLines},
      {"the most lines, the last without its line end", std::string(kMaxScriptLines - 1, '\n') + "k", kMaxScriptLines},
      {"an empty file", "", 0},
  };
  for (const BoundCase& c : cases) {
    TempFolder folder;
    folder.Write("bound.keys", c.text);
    std::string error;
    const auto script = ReadKeyScriptFile((folder / "bound.keys").string(), &error);
    // This tests that a result is there, not that it has lines: an empty file is a valid script of
    // 0 lines.
    ASSERT_TRUE(script) << c.what << ": " << error;
    EXPECT_EQ(script->size(), c.lines) << c.what;
  }
}

TEST(ScriptFile, AFileThatIsNoScriptIsRefusedWithItsNameAndTheReason) {
  TempFolder folder;
  std::filesystem::create_directory(folder / "keys.d");
  // One byte past the limit, the smallest file that must be refused for its size.
  folder.Write("long.keys", std::string(kMaxScriptBytes + 1, 'k'));
  folder.Write("lines.keys", std::string(kMaxScriptLines + 1, '\n'));
  // The limit's number of line feeds plus an unended "k" makes 1048577 lines, one too many,
  // although the line feeds alone would pass.
  folder.Write("lines-unended.keys", std::string(kMaxScriptLines, '\n') + "k");
  struct FaultCase {
    std::string path;
    const char* reason;
  };
  const FaultCase cases[] = {
      {(folder / "keys.d").string(), "è una cartella"},
      {(folder / "missing.keys").string(), "impossibile aprire lo script dei tasti (No such file or directory)"},
      {(folder / "long.keys").string(), "supera il limite di 16 MiB (16777216 byte)"},
      {(folder / "lines.keys").string(), "supera il limite di 1048576 righe"},
      {(folder / "lines-unended.keys").string(), "supera il limite di 1048576 righe"},
      {"/dev/zero", "supera il limite di 16 MiB"},  // an endless input stops at the bound
  };
  for (const FaultCase& c : cases) {
    std::string error;
    EXPECT_FALSE(ReadKeyScriptFile(c.path, &error)) << c.path;
    // Each message must begin with the path exactly as it was given; the reason may stand anywhere
    // after it.
    EXPECT_EQ(error.rfind(c.path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

TEST(ScriptFile, AMalformedLineIsReportedAsTheParserSaysWithTheFileName) {
  TempFolder folder;
  folder.Write("bad.keys", "k\n{Nope}\n");
  // The expected text comes from the parser itself, so rewording its messages doesn't break this
  // test.
  std::string parserError;
  ASSERT_FALSE(ParseKeyScript("k\n{Nope}\n", &parserError));
  std::string error;
  EXPECT_FALSE(ReadKeyScriptFile((folder / "bad.keys").string(), &error));
  // An exact comparison: the file reader puts the path in front and changes nothing else, so the
  // parser's line number is kept.
  EXPECT_EQ(error, (folder / "bad.keys").string() + ": " + parserError);
}

}  // namespace
}  // namespace pc::headless
