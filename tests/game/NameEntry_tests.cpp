// The name entry: the keys it takes, those it ignores, the field's limits and its colours.
#include <gtest/gtest.h>

#include "frontends/headless/HeadlessFrontend.h"
#include "frontends/posix/PosixFileStore.h"
#include "game/Game.h"
#include "game/NameEntry.h"
#include "platform/Errors.h"

namespace game {
namespace {

// The high four bits of an attribute are the background and the low four the foreground, so 0x0F
// is colour 15 on black and 0x0B colour 11 on black.
constexpr std::uint8_t kPromptAttribute = 0x03;  // cyan on black, as both callers leave it
constexpr std::uint8_t kTypedAttribute = 0x0F;
constexpr std::uint8_t kBackspacedAttribute = 0x0B;

// The rules page's screen: 40 columns in cyan on black, with the name entry's keys to come.
struct NameEntryScreen {
  explicit NameEntryScreen(const std::string& script) {
    pc::headless::Options options;
    std::string error;
    auto lines = pc::headless::ParseKeyScript(script, &error);
    EXPECT_TRUE(lines) << error;
    // A script that fails to parse has already been reported; the empty list lets the constructor
    // go on without reading a missing value.
    options.script = lines.value_or(std::vector<pc::headless::ScriptLine>{});
    EXPECT_TRUE(frontend.Open(std::move(options), &error)) << error;
    machine.SetTextColours(3, 0, 0);
    machine.SetWidth(40);
  }
  // Both ends are included, so 24 to 34 gives 11 characters: the ten places of the field and the
  // column after it.
  std::string Row23(int from, int to) const {
    std::string text;
    for (int column = from; column <= to; ++column) text += static_cast<char>(machine.screen().CharAt(23, column));
    return text;
  }
  std::uint8_t Attribute(int column) const { return machine.screen().AttributeAt(23, column); }

  // Members are built in the order declared, so the front end and file store must stay above the
  // machine that takes them, and the machine above the game.
  pc::headless::HeadlessFrontend frontend;
  pc::posix::PosixFileStore machineFiles{};
  pc::Pc machine{frontend, machineFiles};
  Game game{machine};
};

TEST(EnterPlayerName, TakesTheKeysOfAName) {
  struct NameCase {
    const char* what;
    const char* keys;
    const char* name;
    const char* field;  // columns 24 to 34 of row 23
  };
  // Keys are written in UTF-8 and names in the screen's one-byte codes, so the two bytes C3 A9
  // come back as the single byte 82. In the third case K is refused, the backspace removes J, and
  // Z takes the tenth place.
  const NameCase cases[] = {
      {"Enter on the empty field does nothing", "{Enter}A{Enter}", "A", "A_________ "},
      {"the eleventh letter is ignored", "ABCDEFGHIJK{Enter}", "ABCDEFGHIJ", "ABCDEFGHIJ "},
      {"backspace after ten takes the tenth back", "ABCDEFGHIJK{Backspace}Z{Enter}", "ABCDEFGHIZ", "ABCDEFGHIZ "},
      {"backspace on the empty field does nothing", "{Backspace}{Backspace}b{Enter}", "b", "b_________ "},
      {"backspace shows an underscore again", "abc{Backspace}{Backspace}{Enter}", "a", "a_________ "},
      {"digits, blanks, punctuation, ò, ù and other keys are ignored",
       "0 9{Space}.,-_'\xC3\xB2\xC3\xB9{Tab}{Esc}{Left}{F1}{Del}{Home}x{Enter}", "x", "x_________ "},
      {"mixed case is kept", "mARia{Enter}", "mARia", "mARia_____ "},
      {"the accented letters are taken", "\xC3\xA9\xC3\xA0\xC3\xA8\xC3\xAC\xC3\xA1\xC3\xAD\xC3\xB3\xC3\xBA{Enter}",
       "\x82\x85\x8A\x8D\xA0\xA1\xA2\xA3", "\x82\x85\x8A\x8D\xA0\xA1\xA2\xA3__ "},
  };
  for (const NameCase& c : cases) {
    // A fresh machine for each case keeps keys and screen text from reaching the next one.
    NameEntryScreen s(c.keys);
    s.game.playerName = "Previous";
    s.game.playerName = EnterPlayerName(s.machine);
    EXPECT_EQ(s.game.playerName, c.name) << c.what;
    EXPECT_EQ(s.Row23(1, 23), "Inserisci il tuo nome: ") << c.what;
    EXPECT_EQ(s.Row23(24, 34), c.field) << c.what;
  }
}

TEST(EnterPlayerName, TypedLettersAreBrightWhiteAndABackspacedPlaceLightCyan) {
  // The letters fill columns 24 to 26 and the backspace clears 26, leaving 27 to 33 with the
  // prompt's untouched underscores.
  NameEntryScreen s("abc{Backspace}{Enter}");
  s.game.playerName = EnterPlayerName(s.machine);
  for (int column = 1; column <= 23; ++column) EXPECT_EQ(s.Attribute(column), kPromptAttribute) << column;
  EXPECT_EQ(s.Attribute(24), kTypedAttribute);
  EXPECT_EQ(s.Attribute(25), kTypedAttribute);
  EXPECT_EQ(s.Attribute(26), kBackspacedAttribute);
  for (int column = 27; column <= 33; ++column) EXPECT_EQ(s.Attribute(column), kPromptAttribute) << column;
  // The colours of the last edit stay in force.
  EXPECT_EQ(s.machine.screen().foreground(), 11);
  EXPECT_EQ(s.machine.screen().background(), 0);
}

TEST(EnterPlayerName, AKeyTypedAheadIsTheFirstLetter) {
  NameEntryScreen s("{Enter}");
  // The key is in the buffer before the entry starts, and the script holds only Enter, so the name
  // is Q only if the entry does not flush first.
  s.machine.keyboard().Type(pc::Key::Character('Q'));
  s.game.playerName = EnterPlayerName(s.machine);
  EXPECT_EQ(s.game.playerName, "Q");
  EXPECT_EQ(s.machine.screen().foreground(), 15);
}

TEST(EnterPlayerName, WaitsForEnterAfterTheLetters) {
  NameEntryScreen s("Anna");
  EXPECT_THROW(EnterPlayerName(s.machine), pc::ProgramEnd);  // the keys ran out before Enter
  // The machine outlives the exception, so its screen can still be read: four letters shown and
  // the fifth place open.
  EXPECT_EQ(s.Row23(24, 28), "Anna_");
}

TEST(IsNameCharacter, AcceptsLettersAndEightAccentedLettersOnly) {
  std::string accepted;
  // The counter is an int because an eight-bit one would wrap from 255 to 0 and the loop would not
  // end.
  for (int code = 0; code < 256; ++code) {
    if (IsNameCharacter(static_cast<std::uint8_t>(code))) accepted += static_cast<char>(code);
  }
  // Characters are gathered in ascending code order, so the expected string must list capitals,
  // small letters and then the accented codes.
  EXPECT_EQ(accepted, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz\x82\x85\x8A\x8D\xA0\xA1\xA2\xA3");
}

}  // namespace
}  // namespace game
