// "Rivedi una partita" when a record or the folder cannot be read: what is wrong is shown whole,
// wrapped to the page and over as many pages as it takes, never cut off; then the list again.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "lab/Page.h"
#include "lab/RecordsPage.h"
#include "platform/Cp437.h"
#include "records/RecordFile.h"
#include "tests/lab/LabSupport.h"

namespace lab {
namespace {

using testing_support::LabMachine;

constexpr int kFirstTextRow = 6;  // the fault's text, below the record's name
constexpr int kLastTextRow = 23;

// The words of the fault's text on the screen at the nth typed line, rows joined by blanks.
std::string ShownText(const LabMachine& machine, std::size_t typed) {
  std::string text;
  for (int row = kFirstTextRow; row <= kLastTextRow; ++row) {
    const std::string line = machine.RowAt(typed, row);
    if (line.empty()) continue;
    EXPECT_EQ(line.front(), ' ') << "row " << row << ": " << line;  // a margin at the left
    if (!text.empty()) text += ' ';
    text += line.substr(1);
  }
  return text;
}

// What the reader says of the file, without the file's name, which the page shows as the list does.
std::string ReadersFault(const std::string& name, const std::string& bytes) {
  std::string error;
  EXPECT_FALSE(records::ParseRecord(bytes, std::string(records::kRecordsFolder) + "/" + name, &error));
  return pc::Utf8ToCp437(error.substr(error.find("\": ") + 3));
}

TEST(LabRecordsPage, AFileThatIsNoRecordIsSaidWholeOnAPageAndThenTheList) {
  const std::string name = "2026-12-25_10.00.00_Ada.csv";
  const std::string bytes = "non una registrazione\n";
  LabMachine machine("1{Enter}\nx\nM{Enter}\n");
  machine.store.files[name] = bytes;
  ReviewRecords(machine.pc, machine.services);
  ASSERT_EQ(machine.frontend.typed.size(), 3u);
  EXPECT_EQ(machine.RowAt(1, 1), "           RIVEDI UNA PARTITA");
  EXPECT_EQ(machine.RowAt(1, 3), " 2026-12-25 10.00.00 Ada");
  EXPECT_EQ(machine.RowAt(1, 4), " non si pu\x95 rivedere:");
  const std::string fault = ReadersFault(name, bytes);
  ASSERT_GT(fault.size(), 80u);  // more than the two rows of a question's message
  EXPECT_EQ(ShownText(machine, 1), fault);
  EXPECT_EQ(machine.RowAt(1, kHintRow), "Un tasto: la lista");
  testing_support::SaveShot(machine.frontend.typed[1].screen, "records-no-record");
  // The list again, on a page of its own: nothing of the fault is left on it.
  EXPECT_EQ(machine.RowAt(2, 3), " 1 25/12/26 10:00:00 non si legge");
  for (const int row : {20, 22, 23, 24}) EXPECT_EQ(machine.RowAt(2, row), "") << row;
}

TEST(LabRecordsPage, AFaultLongerThanThePageGoesOnOverPagesWithNothingCut) {
  const std::string name = "2026-12-25_10.00.00_Ada.csv";
  // A model's parameter that is 1500 letters: the reader quotes it back whole.
  std::string bytes = records::FormatRecord(records::RunRecord{});
  const std::string gravity = "# gravita,";
  const std::size_t at = bytes.find(gravity);
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at + gravity.size(), bytes.find('\n', at) - at - gravity.size(), std::string(1500, 'g'));
  const std::string fault = ReadersFault(name, bytes);
  ASSERT_GT(fault.size(), 1500u);
  LabMachine machine("1{Enter}\n" + std::string("x\n") + "x\n" + "x\n" + "M{Enter}\n");
  machine.store.files[name] = bytes;
  ReviewRecords(machine.pc, machine.services);
  // The list, three pages of the fault (18 rows of 39 letters each), the list again.
  ASSERT_EQ(machine.frontend.typed.size(), 5u);
  std::string shown;
  for (std::size_t page = 1; page <= 3; ++page) {
    EXPECT_EQ(machine.RowAt(page, 3), " 2026-12-25 10.00.00 Ada") << page;
    EXPECT_EQ(machine.RowAt(page, kHintRow), page < 3 ? "Un tasto: il seguito" : "Un tasto: la lista") << page;
    shown += ShownText(machine, page);
  }
  // A word longer than a row is broken at the row's end: the rows' letters, joined, are the text.
  std::string letters = fault, shownLetters = shown;
  std::erase(letters, ' ');
  std::erase(shownLetters, ' ');
  EXPECT_EQ(shownLetters, letters);
  EXPECT_EQ(machine.RowAt(4, 3), " 1 25/12/26 10:00:00 non si legge");
}

// A folder that cannot be listed.
class UnlistableStore : public testing_support::MemoryRecordStore {
 public:
  std::optional<std::vector<std::string>> List(std::string* error) override {
    *error =
        "file \"partite\": impossibile leggere la cartella (permesso negato, come il sistema lo dice a chi chiede)";
    return std::nullopt;
  }
};

TEST(LabRecordsPage, AFolderThatCannotBeListedIsSaidWhole) {
  LabMachine machine("x\n");
  UnlistableStore store;
  machine.services.store = &store;
  ReviewRecords(machine.pc, machine.services);
  ASSERT_EQ(machine.frontend.typed.size(), 1u);
  EXPECT_EQ(machine.RowAt(0, 3), " Le partite non si possono elencare:");
  std::string error;
  store.List(&error);
  EXPECT_EQ(ShownText(machine, 0), error);
  EXPECT_EQ(machine.RowAt(0, kHintRow), "Un tasto: il menu");
}

}  // namespace
}  // namespace lab
