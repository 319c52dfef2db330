// The name entry: its own small field editor, polling the keyboard key by key.
#include "game/NameEntry.h"

#include <string>

#include "game/Pages.h"
#include "game/RankingTable.h"

namespace game {
namespace {

constexpr int kRow = 23;
constexpr int kMaxLength = static_cast<int>(kNameCharacters);
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kEnter = 13;
constexpr int kTypedColour = colour::kBrightWhite;
constexpr int kBackspacedColour = colour::kLightCyan;

}  // namespace

std::string EnterPlayerName(pc::Pc& pc) {
  const std::string_view prompt = Text(Msg::NamePrompt);
  // The field is the prompt's row of _, from its first (column 24 in Italian).
  const int firstColumn = static_cast<int>(prompt.find('_')) + 1;
  pc.Locate(kRow, 1);
  pc.Print(prompt);
  std::string name;
  name.clear();
  int column = firstColumn;  // where the next character goes
  for (;;) {
    const std::string key = pc.Inkey();
    if (key.empty()) continue;
    // An extended key comes as code 0 and its scan code: its first character is never accepted.
    const auto code = static_cast<std::uint8_t>(key[0]);
    if (IsNameCharacter(code)) {
      if (column == firstColumn + kMaxLength) continue;
      name += key[0];
      pc.Locate(kRow, column);
      pc.SetTextColours(kTypedColour, colour::kBlack, pc.screen().border());
      pc.Print(key.substr(0, 1));
      ++column;
    } else if (code == kBackspace) {
      if (column == firstColumn) continue;
      pc.Locate(kRow, column - 1);
      pc.SetTextColours(kBackspacedColour, colour::kBlack, pc.screen().border());
      pc.Print("_");
      name.pop_back();
      --column;
    } else if (code == kEnter) {
      if (column != firstColumn) return name;
    }
  }
}

}  // namespace game
