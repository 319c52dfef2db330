// The start-up tune: its frequency table, its built-in note table and the gap between notes.
#include "game/StartupTune.h"

#include <cassert>
#include <cmath>
#include <string>

#include "platform/NumberFormat.h"

namespace game {
namespace {

// The built-in tune: a header (a number and the tune's name, neither used), the notes as
// note,duration pairs in eight groups, and the end marker.
constexpr std::string_view kStartupTune =
    "-2,\"Yankee Doodle - Anonymous \","
    "50,3,50,3,52,3,54,3,50,3,54,3,52,3,45,3,50,3,50,3,52,3,54,3,50,6,"
    "49,3,0,3,"
    "50,3,50,3,52,3,54,3,55,3,54,3,52,3,50,3,49,3,45,3,47,3,49,3,50,6,"
    "50,3,0,3,"
    "47,5,49,1,47,3,45,3,47,3,49,3,50,3,0,3,45,5,47,1,45,3,43,3,42,6,"
    "45,3,0,3,"
    "47,5,49,1,47,3,45,3,47,3,49,3,50,3,47,3,45,3,50,3,49,3,52,3,50,6,"
    "50,6,"
    "-1,-1";

// Reads a built-in table item by item: items are separated by commas, a text may be quoted.
class TableReader {
 public:
  explicit TableReader(std::string_view text) : rest_(text) {}

  std::string ReadText() {
    std::string_view item = NextItem();
    if (item.size() >= 2 && item.front() == '"' && item.back() == '"') item = item.substr(1, item.size() - 2);
    return std::string(item);
  }
  float ReadNumber() { return pc::TextToNumber(NextItem()); }

 private:
  std::string_view NextItem() {
    assert(!rest_.empty() && "a built-in table was read past its end");
    const std::size_t comma = rest_.find(',');
    const std::string_view item = rest_.substr(0, comma);
    rest_ = comma == std::string_view::npos ? std::string_view() : rest_.substr(comma + 1);
    return item;
  }

  std::string_view rest_;
};

constexpr float kGapTicks = 1;

}  // namespace

NoteFrequencyTable BuildNoteFrequencies() {
  NoteFrequencyTable table{};
  const float ratio = std::pow(2.0f, 1.0f / 12.0f);
  for (int i = 8; i <= 89; ++i) {
    table[i] = 36.8f * std::pow(ratio, static_cast<float>(i - 6));
  }
  for (int i = 1; i <= 7; ++i) table[i] = static_cast<float>(pc::kSilentHz);
  return table;
}

void PlayTuneTable(pc::Pc& pc, std::string_view table) {
  const NoteFrequencyTable frequencies = BuildNoteFrequencies();
  TableReader reader(table);
  reader.ReadNumber();  // the header: a number and the tune's name, not used
  reader.ReadText();
  for (;;) {
    const int note = static_cast<int>(reader.ReadNumber());
    const float ticks = reader.ReadNumber();
    if (note == -1) {
      // The end marker is read once the last tone and its gap have sounded: in foreground
      // mode a tone returns as it starts, so its end is waited for here.
      pc.WaitForSound();
      return;
    }
    assert(note >= 0 && note <= 88);
    pc.Sound(static_cast<int>(std::lrint(frequencies[note + 1])), ticks);
    if (!(note == 0 && ticks == 1)) pc.Sound(pc::kSilentHz, kGapTicks);
  }
}

void PlayStartupTune(pc::Pc& pc) {
  pc.PlayMusic("MF");
  PlayTuneTable(pc, kStartupTune);
}

}  // namespace game
