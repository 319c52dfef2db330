// The list of the records, the plot of one and its replay.
#include "lab/RecordsPage.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>

#include "lab/Input.h"
#include "lab/Page.h"
#include "lab/PlotPage.h"
#include "platform/Cp437.h"
#include "platform/Errors.h"
#include "records/RecordFile.h"
#include "records/RecordKeeper.h"
#include "records/Replay.h"
#include "texts/Texts.h"

namespace lab {
namespace {

constexpr int kFirstRow = 3;

// A fault's page: what it is about on rows 3 and 4, what is wrong from row 6 to row 23.
constexpr int kFaultTextRow = 6;
constexpr int kFaultTextRows = 18;
constexpr int kFaultTextWidth = kColumns - 1;  // after a blank at the left

// Code page 437 text in lines of at most width characters, broken at blanks; a word longer
// than a line is broken at the line's end. Nothing is left out but the blanks at the breaks.
std::vector<std::string> Wrapped(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    if (text.empty()) break;
    std::size_t cut = text.size();
    if (cut > width) {
      cut = text.rfind(' ', width);
      if (cut == std::string_view::npos || cut == 0) cut = width;
    }
    std::string_view line = text.substr(0, cut);
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    lines.emplace_back(line);
    text.remove_prefix(cut);
  }
  return lines;
}

// What is wrong, shown whole on its own page (on as many as it takes, a key for the next), under
// what it is about; the key that ends it goes to `after`.
void ShowFault(pc::Pc& pc, const std::vector<std::string>& aboutUtf8, const std::string& faultUtf8,
               std::string_view afterUtf8) {
  const std::vector<std::string> lines = Wrapped(pc::Utf8ToCp437(faultUtf8), kFaultTextWidth);
  std::size_t shown = 0;
  do {
    StartPage(pc, texts::Text(texts::Msg::LabRecordsTitle));
    for (std::size_t i = 0; i < aboutUtf8.size(); ++i) Say(pc, kFirstRow + static_cast<int>(i), 2, aboutUtf8[i]);
    pc.SetTextColours(kMessageColour, game::colour::kBlack, 0);
    for (int row = 0; row < kFaultTextRows && shown < lines.size(); ++row, ++shown) {
      game::PrintAt(pc, kFaultTextRow + row, 2, lines[shown]);
    }
    WaitOnPage(pc, shown < lines.size() ? texts::Text(texts::Msg::LabKeyMore) : afterUtf8);
  } while (shown < lines.size());
}

// The record of a name read from the folder, for its row in the list; none when it cannot be.
std::optional<records::RunRecord> ReadForTheList(const LabServices& services, const std::string& name) {
  std::string error;
  const auto bytes = services.store->Read(name, &error);
  if (!bytes) return std::nullopt;
  return records::ParseRecord(*bytes, name, &error);
}

// The rows of a page of the list; each record is read once, the first time it is listed.
[[gnu::noinline]] void ShowList(pc::Pc& pc, const LabServices& services, const std::vector<std::string>& names,
                                int page, int pages, std::map<std::string, std::string>& rows) {
  ClearRows(pc, kFirstRow, kFirstRow + kRecordsPerPage + 1);
  const int first = page * kRecordsPerPage;
  pc.SetTextColours(kValueColour, game::colour::kBlack, 0);
  for (int i = 0; i < kRecordsPerPage && first + i < static_cast<int>(names.size()); ++i) {
    const std::string& name = names[static_cast<std::size_t>(first) + static_cast<std::size_t>(i)];
    auto row = rows.find(name);
    if (row == rows.end()) row = rows.emplace(name, ListedRun(name, ReadForTheList(services, name))).first;
    const std::string number = std::to_string(i + 1);
    game::PrintAt(pc, kFirstRow + i, 1, std::string(2 - number.size(), ' ') + number + " " + row->second);
  }
  pc.SetTextColours(kTextColour, game::colour::kBlack, 0);
  Say(pc, kFirstRow + kRecordsPerPage + 1, 2,
      texts::Format(names.size() == 1 ? texts::Msg::LabRecordsPageOne : texts::Msg::LabRecordsPage,
                    {std::to_string(page + 1), std::to_string(pages), std::to_string(names.size())}));
}

// The plot of a record, then its replay when asked; or, when it cannot be read, what is wrong.
void ShowRecord(pc::Pc& pc, const LabServices& services, const std::string& name) {
  std::string error;
  const auto bytes = services.store->Read(name, &error);
  std::optional<records::RunRecord> record;
  const std::string path = std::string(records::kRecordsFolder) + "/" + name;
  if (bytes) record = records::ParseRecord(*bytes, path, &error);
  if (!record) {
    // The page names the file as the list does: the text says what is wrong with it.
    const std::string prefix = pc::FileMessage(path, "");
    if (error.rfind(prefix, 0) == 0) error.erase(0, prefix.size());
    ShowFault(pc, {ListedName(name), texts::String(texts::Msg::LabCannotReview)}, error,
              texts::Text(texts::Msg::LabKeyList));
    return;
  }
  for (;;) {
    ShowPlot(pc, *record);
    const std::string key = WaitOnPlot(pc, texts::Text(texts::Msg::LabReplayOrList));
    if (key != "r" && key != "R") return;
    records::Replay(pc, *record, name);
  }
}

}  // namespace

std::vector<std::string> NewestFirst(const std::vector<std::string>& names) {
  std::vector<std::string> kept;
  for (const std::string& name : names) {
    if (records::IsRecordFileName(name)) kept.push_back(name);
  }
  std::sort(kept.begin(), kept.end(), [](const std::string& a, const std::string& b) {
    const records::RecordNameParts pa = records::ParseRecordFileName(a), pb = records::ParseRecordFileName(b);
    return std::tie(pb.stamp, pb.suffix, pb.player) < std::tie(pa.stamp, pa.suffix, pa.player);
  });
  return kept;
}

namespace {

// A law's name on the pages, short for the list: "dai poli in z (interi)" is "poli in z".
std::string ShortLawName(std::string law) {
  constexpr std::string_view kWhole = " (interi)";
  if (law.ends_with(kWhole)) law.resize(law.size() - kWhole.size());
  static constexpr std::pair<std::string_view, texts::Msg> kShort[] = {
      {"della lezione", texts::Msg::LabShortLesson},       {"dai poli", texts::Msg::LabShortPoles},
      {"dai poli in z", texts::Msg::LabShortPolesZ},       {"dai poli z = e^(sT)", texts::Msg::LabShortPolesMapped},
      {"ottima (LQR)", texts::Msg::LabShortLqr},           {"ottima in z (LQR)", texts::Msg::LabShortLqrZ},
      {"dai guadagni scritti", texts::Msg::LabShortTyped},
  };
  for (const auto& [name, shortName] : kShort) {
    if (law == name) return texts::String(shortName);
  }
  return law;
}

}  // namespace

std::string RunLabel(const records::RunRecord& record) {
  switch (record.mode) {
    case records::Mode::Game:
      return record.player.empty()
                 ? texts::String(texts::Msg::RecordsModeGame)
                 : texts::Format(texts::Msg::LabRunOf, {texts::Text(texts::Msg::RecordsModeGame), record.player});
    case records::Mode::Demo:
      return texts::String(texts::Msg::RecordsModeDemo);
    case records::Mode::Lesson:
      return texts::String(texts::Msg::RecordsModeLesson);
    case records::Mode::Lab:
      break;
  }
  const bool typed = std::any_of(record.checks.begin(), record.checks.end(),
                                 [](const core::CheckEntry& check) { return !check.typedKgp.empty(); });
  const std::optional<records::LabRunKind> said = record.lab ? record.lab->kind : std::nullopt;
  if (said ? *said == records::LabRunKind::Training : typed) return texts::String(texts::Msg::LabRunTraining);
  const std::string law = record.lab ? ShortLawName(record.lab->law) : "";
  return law.empty() ? texts::String(texts::Msg::LabRunTrial)
                     : texts::Format(texts::Msg::LabRunOf, {texts::Text(texts::Msg::LabRunTrial), law});
}

std::string ListedRun(const std::string& fileName, const std::optional<records::RunRecord>& record) {
  constexpr std::size_t kRowCharacters = kColumns - 3;  // after the number and a blank
  // "2026-12-24_15.04.22" as "24/12/26 15:04:22".
  const std::string stamp = records::ParseRecordFileName(fileName).stamp;
  std::string when = stamp;
  if (stamp.size() == 19) {
    when = stamp.substr(8, 2) + "/" + stamp.substr(5, 2) + "/" + stamp.substr(2, 2) + " " + stamp.substr(11, 2) + ":" +
           stamp.substr(14, 2) + ":" + stamp.substr(17, 2);
  }
  std::string row = when + " " + pc::Utf8ToCp437(record ? RunLabel(*record) : texts::String(texts::Msg::LabUnreadable));
  if (row.size() > kRowCharacters) {
    // A long name cut at a blank where it has one after what the run was ("partita: ").
    std::size_t cut = kRowCharacters;
    const std::size_t blank = row.rfind(' ', cut);
    if (row[cut] != ' ' && blank != std::string::npos && blank > when.size() + 10) cut = blank;
    row.resize(cut);
  }
  return row;
}

std::string ListedName(const std::string& fileName) {
  const records::RecordNameParts parts = records::ParseRecordFileName(fileName);
  std::string stamp = parts.stamp;
  if (stamp.size() > 10) stamp[10] = ' ';
  std::string shown = stamp + " " + parts.player;
  if (parts.suffix > 1) shown += " (" + std::to_string(parts.suffix) + ")";
  return shown;
}

void ReviewRecords(pc::Pc& pc, const LabServices& services) {
  int page = 0;
  std::map<std::string, std::string> rows;  // the list's row of each record, once read
  for (;;) {
    StartPage(pc, texts::Text(texts::Msg::LabRecordsTitle));
    if (services.store == nullptr) {
      SayMessage(pc, texts::Text(texts::Msg::LabNotRecordedHere));
      WaitOnPage(pc, texts::Text(texts::Msg::LabKeyMenu));
      return;
    }
    std::string error;
    const auto listing = services.store->List(&error);
    if (!listing) {
      ShowFault(pc, {texts::String(texts::Msg::LabCannotList)}, error, texts::Text(texts::Msg::LabKeyMenu));
      return;
    }
    const std::vector<std::string> names = NewestFirst(*listing);
    if (names.empty()) {
      SayMessage(pc, texts::Text(texts::Msg::LabNoRecords));
      WaitOnPage(pc, texts::Text(texts::Msg::LabKeyMenu));
      return;
    }
    const int pages = (static_cast<int>(names.size()) + kRecordsPerPage - 1) / kRecordsPerPage;
    page = std::min(page, pages - 1);
    bool shown = false;
    while (!shown) {
      ShowList(pc, services, names, page, pages, rows);
      const int onPage = std::min(kRecordsPerPage, static_cast<int>(names.size()) - page * kRecordsPerPage);
      const auto choice =
          AskChoice(pc, texts::Text(pages > 1 ? texts::Msg::LabRecordNext : texts::Msg::LabRecordMenu), 0, onPage, 0);
      if (!choice || (*choice == 0 && pages == 1)) return;
      if (*choice == 0) {
        page = (page + 1) % pages;
        continue;
      }
      // The plot, the replay or the fault take the screen: the list is drawn afresh after them.
      ShowRecord(pc, services, names[static_cast<std::size_t>(page * kRecordsPerPage + *choice - 1)]);
      shown = true;
    }
  }
}

}  // namespace lab
