// Keeping records: file names from the date, time and player, a suffix within one second, the
// folder held to its newest records, and a store that fails told on one line.
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string_view>

#include "records/RecordFile.h"
#include "records/RecordKeeper.h"
#include "tests/support/RecordFixtures.h"

namespace records {
namespace {

// The lines a keeper tells, each with its line end, as standard error shows them.
ErrorLine LinesInto(std::string& told) {
  return [&told](std::string_view line) { told += std::string(line) + "\n"; };
}

// A store in memory that can be told to fail.
class MemoryStore : public RecordStore {
 public:
  Creation Create(const std::string& name, std::string_view bytes, std::string* error) override {
    if (failWrites) {
      *error = "partite/" + name + ": disco pieno";
      return Creation::Failed;
    }
    if (taken.count(name) != 0 || !files.emplace(name, std::string(bytes)).second) return Creation::NameTaken;
    return Creation::Made;
  }
  std::optional<std::vector<std::string>> List(std::string* error) override {
    if (failList) {
      *error = "partite: cartella illeggibile";
      return std::nullopt;
    }
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) names.push_back(name);
    return names;
  }
  std::optional<std::string> Read(const std::string& name, std::string*) override {
    const auto at = files.find(name);
    return at == files.end() ? std::nullopt : std::optional<std::string>(at->second);
  }
  bool Remove(const std::string& name, std::string*) override {
    files.erase(name);
    return true;
  }

  std::map<std::string, std::string> files;
  std::set<std::string> taken;  // had by something that is not listed
  bool failWrites = false;
  bool failList = false;
};

constexpr DateTime kChristmasEve{2026, 12, 24, 15, 4, 22};

TEST(RecordFileName, IsTheDateTimeAndASafeName) {
  struct Case {
    const char* player;
    int suffix;
    const char* name;
  };
  const Case cases[] = {
      {"Ada", 1, "2026-12-24_15.04.22_Ada.csv"},
      {"Ada", 2, "2026-12-24_15.04.22_Ada-2.csv"},
      {"Zo\xC3\xA8 N\xC3\xB9", 1, "2026-12-24_15.04.22_Zoe_Nu.csv"},
      {"../../etc", 1, "2026-12-24_15.04.22_______etc.csv"},
      {"a/b\\c:d", 1, "2026-12-24_15.04.22_a_b_c_d.csv"},
      {"..", 1, "2026-12-24_15.04.22___.csv"},
      {"", 1, "2026-12-24_15.04.22_senza-nome.csv"},
      {"Aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 1, "2026-12-24_15.04.22_Aaaaaaaaaaaaaaaaaaaaaaaa.csv"},
  };
  for (const Case& c : cases) {
    const std::string name = RecordFileName(kChristmasEve, c.player, c.suffix);
    EXPECT_EQ(name, c.name) << c.player;
    EXPECT_TRUE(IsRecordFileName(name)) << name;
    EXPECT_EQ(name.find('/'), std::string::npos);
    EXPECT_EQ(name.find(".."), std::string::npos);
  }
  for (const char* other : {"classgio", "2026-12-24_15.04.22_Ada.txt", "2026-12-24 15.04.22_Ada.csv", "note.csv",
                            ".2026-12-24_15.04.22_Ada.csv.XYZ", "2026-12-24_15.04.22_A.b.csv"}) {
    EXPECT_FALSE(IsRecordFileName(other)) << other;
  }
}

RunRecord RecordAt(const DateTime& when, const std::string& player = "Ada") {
  RunRecord record = testing_support::ParsedFixture("fallen.csv");
  record.when = when;
  record.player = player;
  return record;
}

TEST(RecordKeeper, ASecondRecordInTheSameSecondGetsASuffix) {
  MemoryStore store;
  std::string errors;
  RecordKeeper keeper(store, LinesInto(errors));
  EXPECT_EQ(keeper.Keep(RecordAt(kChristmasEve)), "2026-12-24_15.04.22_Ada.csv");
  EXPECT_EQ(keeper.Keep(RecordAt(kChristmasEve)), "2026-12-24_15.04.22_Ada-2.csv");
  EXPECT_EQ(keeper.Keep(RecordAt(kChristmasEve)), "2026-12-24_15.04.22_Ada-3.csv");
  EXPECT_EQ(keeper.Keep(RecordAt(kChristmasEve, "Bea")), "2026-12-24_15.04.22_Bea.csv");
  EXPECT_EQ(errors, "");
  ASSERT_EQ(store.files.size(), 4u);
  EXPECT_EQ(store.files["2026-12-24_15.04.22_Ada-2.csv"], FormatRecord(RecordAt(kChristmasEve)));
}

TEST(RecordKeeper, ANameTakenAfterTheFolderWasListedGivesTheNextSuffix) {
  MemoryStore store;
  // Another copy of the program took the first two names meanwhile; a third is listed.
  store.taken = {"2026-12-24_15.04.22_Ada.csv", "2026-12-24_15.04.22_Ada-2.csv"};
  store.files["2026-12-24_15.04.22_Ada-3.csv"] = "di un'altra copia";
  std::string errors;
  RecordKeeper keeper(store, LinesInto(errors));
  EXPECT_EQ(keeper.Keep(RecordAt(kChristmasEve)), "2026-12-24_15.04.22_Ada-4.csv");
  EXPECT_EQ(store.files["2026-12-24_15.04.22_Ada-3.csv"], "di un'altra copia");
  EXPECT_EQ(store.files["2026-12-24_15.04.22_Ada-4.csv"], FormatRecord(RecordAt(kChristmasEve)));
  EXPECT_EQ(errors, "");
  // Every name of the second taken: the record is not kept, and that is told.
  for (int suffix = 5; suffix <= 999; ++suffix) store.taken.insert(RecordFileName(kChristmasEve, "Ada", suffix));
  EXPECT_FALSE(keeper.Keep(RecordAt(kChristmasEve)));
  EXPECT_EQ(errors, "palindreto: la partita non è stata registrata: troppe registrazioni nello stesso secondo\n");
}

TEST(RecordKeeper, TheFolderKeepsTheNewestAndNothingElseIsTouched) {
  MemoryStore store;
  store.files["classgio"] = "x";
  store.files["appunti.txt"] = "y";
  std::string errors;
  RecordKeeper keeper(store, LinesInto(errors), 3);
  for (int minute = 0; minute < 6; ++minute) {
    DateTime when = kChristmasEve;
    when.minute = minute;
    ASSERT_TRUE(keeper.Keep(RecordAt(when)));
  }
  std::vector<std::string> left;
  for (const auto& [name, bytes] : store.files) left.push_back(name);
  EXPECT_EQ(left, (std::vector<std::string>{"2026-12-24_15.03.22_Ada.csv", "2026-12-24_15.04.22_Ada.csv",
                                            "2026-12-24_15.05.22_Ada.csv", "appunti.txt", "classgio"}));
  // A record written with a clock set back is kept all the same, and an older one goes.
  DateTime past = kChristmasEve;
  past.year = 2020;
  EXPECT_EQ(keeper.Keep(RecordAt(past)), "2020-12-24_15.04.22_Ada.csv");
  EXPECT_EQ(store.files.count("2020-12-24_15.04.22_Ada.csv"), 1u);
  EXPECT_EQ(store.files.count("2026-12-24_15.03.22_Ada.csv"), 0u);
  EXPECT_EQ(store.files.size(), 5u);
  EXPECT_EQ(errors, "");
}

TEST(RecordKeeper, TheLimitRemovesOnlyRecordsOldestByTheirTimeAndSuffixAsANumber) {
  MemoryStore store;
  const std::string record = FormatRecord(RecordAt(kChristmasEve));
  // Named like records, but no records: a user's notes and an empty file. They stay, and they
  // do not count.
  store.files["2020-01-01_00.00.00_myNotes.csv"] = "le mie note\n";
  store.files["2020-01-01_00.00.01_vuoto.csv"] = "";
  // Records of one second, and one that a spreadsheet saved with its byte order mark.
  for (const char* name : {"2026-12-24_15.04.22_Ada.csv", "2026-12-24_15.04.22_Ada-2.csv",
                           "2026-12-24_15.04.22_Ada-10.csv", "2026-12-24_15.04.22_Ada-11.csv"}) {
    store.files[name] = record;
  }
  store.files["2026-12-24_15.04.21_Bea.csv"] = "\xEF\xBB\xBF" + record;
  std::string errors;
  RecordKeeper keeper(store, LinesInto(errors), 3);
  DateTime later = kChristmasEve;
  later.minute = 5;
  ASSERT_EQ(keeper.Keep(RecordAt(later)), "2026-12-24_15.05.22_Ada.csv");
  std::vector<std::string> left;
  for (const auto& [name, bytes] : store.files) left.push_back(name);
  EXPECT_EQ(left, (std::vector<std::string>{"2020-01-01_00.00.00_myNotes.csv", "2020-01-01_00.00.01_vuoto.csv",
                                            "2026-12-24_15.04.22_Ada-10.csv", "2026-12-24_15.04.22_Ada-11.csv",
                                            "2026-12-24_15.05.22_Ada.csv"}));
  EXPECT_EQ(errors, "");
}

TEST(RecordKeeper, AStoreThatFailsIsToldOnOneLine) {
  for (const bool list : {false, true}) {
    MemoryStore store;
    store.failWrites = !list;
    store.failList = list;
    std::string errors;
    RecordKeeper keeper(store, LinesInto(errors));
    EXPECT_FALSE(keeper.Keep(RecordAt(kChristmasEve)));
    const std::string told = errors;
    EXPECT_EQ(told.rfind("palindreto: la partita non è stata registrata: partite", 0), 0u) << told;
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
    EXPECT_TRUE(store.files.empty());
  }
}

}  // namespace
}  // namespace records
