// The list of the records, the plot of one and its replay.
#include "lab/RecordsPage.h"

#include <algorithm>
#include <optional>
#include <tuple>

#include "lab/Input.h"
#include "lab/Page.h"
#include "lab/PlotPage.h"
#include "records/RecordFile.h"
#include "records/RecordKeeper.h"
#include "records/Replay.h"

namespace lab {
namespace {

constexpr int kFirstRow = 3;
[[gnu::noinline]] void ShowList(pc::Pc& pc, const std::vector<std::string>& names, int page, int pages) {
  ClearRows(pc, kFirstRow, kFirstRow + kRecordsPerPage + 1);
  const int first = page * kRecordsPerPage;
  for (int i = 0; i < kRecordsPerPage && first + i < static_cast<int>(names.size()); ++i) {
    const std::string number = std::to_string(i + 1);
    Say(pc, kFirstRow + i, 1,
        std::string(3 - number.size(), ' ') + number + "  " +
            ListedName(names[static_cast<std::size_t>(first) + static_cast<std::size_t>(i)]),
        kValueColour);
  }
  Say(pc, kFirstRow + kRecordsPerPage + 1, 2,
      "Pagina " + std::to_string(page + 1) + " di " + std::to_string(pages) + ", " + std::to_string(names.size()) +
          (names.size() == 1 ? " partita" : " partite"));
}

// The plot of a record, then its replay when asked; false when it could not be read.
bool ShowRecord(pc::Pc& pc, const LabServices& services, const std::string& name) {
  std::string error;
  const auto bytes = services.store->Read(name, &error);
  std::optional<records::RunRecord> record;
  const std::string path = std::string(records::kRecordsFolder) + "/" + name;
  if (bytes) record = records::ParseRecord(*bytes, path, &error);
  if (!record) {
    // The list names the file already: the message says what is wrong with it.
    const std::string prefix = "file \"" + path + "\": ";
    if (error.rfind(prefix, 0) == 0) error.erase(0, prefix.size());
    SayMessage(pc, ListedName(name) + ": " + error);
    return false;
  }
  for (;;) {
    ShowPlot(pc, *record);
    const std::string key = WaitOnPlot(pc, "R la rivede al ritmo vero, un tasto: la lista");
    if (key != "r" && key != "R") return true;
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
  for (;;) {
    StartPage(pc, "RIVEDI UNA PARTITA");
    if (services.store == nullptr) {
      SayMessage(pc, "le partite non si registrano qui");
      WaitOnPage(pc, "Un tasto: il menu");
      return;
    }
    std::string error;
    const auto listing = services.store->List(&error);
    if (!listing) {
      SayMessage(pc, "la cartella partite non si legge: " + error);
      WaitOnPage(pc, "Un tasto: il menu");
      return;
    }
    const std::vector<std::string> names = NewestFirst(*listing);
    if (names.empty()) {
      SayMessage(pc, "nessuna partita registrata in partite/");
      WaitOnPage(pc, "Un tasto: il menu");
      return;
    }
    const int pages = (static_cast<int>(names.size()) + kRecordsPerPage - 1) / kRecordsPerPage;
    page = std::min(page, pages - 1);
    bool shown = false;
    while (!shown) {
      ShowList(pc, names, page, pages);
      const int onPage = std::min(kRecordsPerPage, static_cast<int>(names.size()) - page * kRecordsPerPage);
      const auto choice =
          AskChoice(pc, pages > 1 ? "Partita (0: pagina seguente)" : "Partita (0: il menu)", 0, onPage, 0);
      if (!choice || (*choice == 0 && pages == 1)) return;
      if (*choice == 0) {
        page = (page + 1) % pages;
        continue;
      }
      shown = ShowRecord(pc, services, names[static_cast<std::size_t>(page * kRecordsPerPage + *choice - 1)]);
    }
  }
}

}  // namespace lab
