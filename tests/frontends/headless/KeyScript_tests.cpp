// Parsing of the headless runner's key scripts.
#include <gtest/gtest.h>

#include "frontends/headless/KeyScript.h"

namespace pc::headless {
namespace {

// Returns the parsed lines. On a fault the test is marked as failed with the parser's message and
// an empty list comes back, so nothing is thrown here.
std::vector<ScriptLine> Parse(const std::string& text) {
  std::string error;
  auto lines = ParseKeyScript(text, &error);
  EXPECT_TRUE(lines.has_value()) << error;
  return lines.value_or(std::vector<ScriptLine>{});
}

TEST(KeyScript, OrdinaryLinesAreTypedAtWaitsKeyByKey) {
  // The carriage return belongs to the line end and gives no key, "{{}" types a plain brace, and
  // the final line end doesn't open a third line.
  const auto lines = Parse("Mario{Enter}\r\n5{Backspace}-{{}\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].when, ScriptLine::When::AtWait);
  // Five letters and Enter, which counts as one key.
  ASSERT_EQ(lines[0].keys.size(), 6u);
  EXPECT_EQ(lines[0].keys[0], Key::Character('M'));
  EXPECT_EQ(lines[0].keys[5], Key::Character(13));
  const std::vector<Key> second = {Key::Character('5'), Key::Character(8), Key::Character('-'), Key::Character('{')};
  EXPECT_EQ(lines[1].keys, second);
  // Line numbers count from 1, as the fault messages do.
  EXPECT_EQ(lines[1].lineNumber, 2);
}

TEST(KeyScript, NamedKeysGiveTheCodesOfAPc) {
  struct NamedCase {
    const char* name;
    // Character and extended keys are kept apart because their numbers overlap: extended 72 is Up,
    // while character 72 is the letter H.
    Key key;
  };
  const NamedCase cases[] = {
      {"Enter", Key::Character(13)}, {"Backspace", Key::Character(8)}, {"Esc", Key::Character(27)},
      {"Tab", Key::Character(9)},    {"Space", Key::Character(32)},    {"F1", Key::Extended(59)},
      {"F10", Key::Extended(68)},    {"Up", Key::Extended(72)},        {"Down", Key::Extended(80)},
      {"Left", Key::Extended(75)},   {"Right", Key::Extended(77)},     {"Home", Key::Extended(71)},
      {"End", Key::Extended(79)},    {"PgUp", Key::Extended(73)},      {"PgDn", Key::Extended(81)},
      {"Ins", Key::Extended(82)},    {"Del", Key::Extended(83)},
  };
  for (const NamedCase& c : cases) {
    const auto lines = Parse(std::string("{") + c.name + "}");
    ASSERT_EQ(lines.size(), 1u);
    // A name in braces must give exactly one key, not its letters.
    ASSERT_EQ(lines[0].keys.size(), 1u) << c.name;
    EXPECT_EQ(lines[0].keys[0], c.key) << c.name;
  }
}

TEST(KeyScript, AccentedLettersBecomeTheirCodePageCodes) {
  // Each of these letters takes two bytes in UTF-8 but must come out as a single key.
  const auto lines = Parse("éàòù");
  const std::vector<Key> keys = {Key::Character(130), Key::Character(133), Key::Character(149), Key::Character(151)};
  EXPECT_EQ(lines[0].keys, keys);
}

TEST(KeyScript, AtLinesCarryAnAbsoluteOrRelativeTime) {
  const auto lines = Parse("@1500 5{Enter}\n@+300 x\n@20\n@7  y");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].when, ScriptLine::When::AtTime);
  EXPECT_FALSE(lines[0].relative);
  EXPECT_EQ(lines[0].timeMs, 1500);
  EXPECT_EQ(lines[0].keys.size(), 2u);
  EXPECT_TRUE(lines[1].relative);
  // The parser keeps the offset as written: it stays 300 and isn't added to the 1500 of the line
  // before.
  EXPECT_EQ(lines[1].timeMs, 300);
  // A time without keys is still a line, so it counts among the four.
  EXPECT_TRUE(lines[2].keys.empty());
  // Only the first blank separates; the second is a key.
  EXPECT_EQ(lines[3].keys, (std::vector<Key>{Key::Character(' '), Key::Character('y')}));
}

TEST(KeyScript, FaultsNameTheLine) {
  // Each text has a good first line, so the number 2 shows that lines are counted. The faults are
  // an unknown name, a time without digits, a time not followed by a blank, an unclosed brace and
  // a character with no code.
  for (const char* bad : {"ok\n{Foo}", "ok\n@x", "ok\n@12x", "ok\n{Enter", "ok\n€"}) {
    std::string error;
    EXPECT_FALSE(ParseKeyScript(bad, &error).has_value()) << bad;
    EXPECT_EQ(error.rfind("riga 2:", 0), 0u) << error;
  }
}

}  // namespace
}  // namespace pc::headless
