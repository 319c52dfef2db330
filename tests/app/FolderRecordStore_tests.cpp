// The folder of records on the host's store: files written whole with no temporary left behind,
// listed, read and removed; names that would leave the folder refused; a folder that cannot be
// made told.
#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>

#include <sys/stat.h>

#include "app/FolderRecordStore.h"
#include "frontends/posix/PosixFileStore.h"
#include "records/RecordFile.h"
#include "records/RecordKeeper.h"
#include "tests/support/RecordFixtures.h"
#include "tests/support/TempFolder.h"

namespace app {
namespace {

using testing_support::TempFolder;

// Runs the record store over a real POSIX file store rooted in a fresh temporary folder, then
// checks both what the store answers and what is on disk. Everything supplies the disk's side: it
// returns a folder's raw entries, hidden ones and links included, so a leftover temporary would
// show up as an extra name. It sorts them because directory iteration has no set order. Files,
// links and pipes planted beforehand set up the awkward cases, and one test goes through
// RecordKeeper to see which names it picks when the first ones are taken.
std::vector<std::string> Everything(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FolderRecordStore, WritesNewFilesWholeInAFolderItMakesAndLeavesNoTemporaryFile) {
  TempFolder folder;
  pc::posix::PosixFileStore files(folder.path());
  std::vector<std::string> written;
  // The callback collects the name of each record made; the last check of this test compares the
  // whole list.
  FolderRecordStore store(files, "partite", [&written](const std::string& name) { written.push_back(name); });
  std::string error;
  const auto none = store.List(&error);
  ASSERT_TRUE(none) << error;
  // Listing before any record has been created is an empty list, not a failure.
  EXPECT_TRUE(none->empty());
  using records::Creation;
  ASSERT_EQ(store.Create("a.csv", "uno\n", &error), Creation::Made) << error;
  ASSERT_EQ(store.Create("b.csv", "due\n", &error), Creation::Made) << error;
  // A record is never written over.
  ASSERT_EQ(store.Create("a.csv", "tre\n", &error), Creation::NameTaken) << error;
  EXPECT_EQ(Everything(folder.path() / "partite"), (std::vector<std::string>{"a.csv", "b.csv"}));
  EXPECT_EQ(store.Read("a.csv", &error), "uno\n");
  // Two of the four bytes of "uno\n" are asked for, so "un" comes back.
  EXPECT_EQ(store.ReadStart("a.csv", 2, &error), "un");
  const auto status = std::filesystem::status(folder.path() / "partite" / "a.csv");
  EXPECT_EQ(status.permissions() & std::filesystem::perms::owner_read, std::filesystem::perms::owner_read);
  // A file left readable by its owner alone, as temporaries often are, would fail here.
  EXPECT_EQ(status.permissions() & std::filesystem::perms::others_read, std::filesystem::perms::others_read);
  // Hidden files and symbolic links are not listed.
  folder.Write("partite/.a.csv.XYZ123", "mezzo");
  // A link's target is resolved from the link's own folder, so c.csv leads to the real a.csv while
  // d.csv leads nowhere.
  std::filesystem::create_symlink("a.csv", folder / "partite/c.csv");
  std::filesystem::create_symlink("nessuno.csv", folder / "partite/d.csv");
  auto listed = store.List(&error).value();
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"a.csv", "b.csv"}));
  ASSERT_TRUE(store.Remove("b.csv", &error)) << error;
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "partite" / "b.csv"));
  ASSERT_TRUE(store.Remove("b.csv", &error)) << error;  // one that is gone is no failure
  // Two names for three calls to Create: the refused one did not reach the callback, nor did the
  // removals.
  EXPECT_EQ(written, (std::vector<std::string>{"a.csv", "b.csv"}));
}

TEST(FolderRecordStore, RefusesNamesThatLeaveTheFolder) {
  TempFolder folder;
  pc::posix::PosixFileStore files(folder.path());
  FolderRecordStore store(files);
  for (const char* name : {"", ".", "..", "../classgio", "a/b.csv", ".nascosto"}) {
    std::string error;
    EXPECT_EQ(store.Create(name, "x", &error), records::Creation::Failed) << name;
    // Checked before Remove and Read, which are handed the same string.
    EXPECT_NE(error.find("nome di file non valido"), std::string::npos) << error;
    EXPECT_FALSE(store.Remove(name, &error)) << name;
    EXPECT_FALSE(store.Read(name, &error)) << name;
  }
  // Where "../classgio" would have landed, one level above the records' folder.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "classgio"));
}

TEST(FolderRecordStore, AFolderThatCannotBeMadeIsToldAndNothingIsWritten) {
  TempFolder folder;
  // A plain file holds the name the store needs for its folder, so the folder cannot be created.
  folder.Write("partite", "un file, non una cartella");
  pc::posix::PosixFileStore files(folder.path());
  FolderRecordStore store(files);
  std::string error;
  EXPECT_EQ(store.Create("a.csv", "x", &error), records::Creation::Failed);
  EXPECT_NE(error.find("partite"), std::string::npos) << error;
  EXPECT_EQ(folder.Read("partite"), "un file, non una cartella");
}

TEST(FolderRecordStore, AnythingThatHasARecordsNameKeepsItAndIsNeverFollowed) {
  TempFolder folder;
  folder.Write("classgio", "la classifica");
  std::filesystem::create_directory(folder / "partite");
  const std::string stamp = "partite/2026-12-24_15.04.22_Ada";
  // A link that leads nowhere, a folder, a link to a file and a named pipe, where the first
  // four records of the second would go.
  std::filesystem::create_symlink("../fuori.csv", folder / (stamp + ".csv"));
  std::filesystem::create_directory(folder / (stamp + "-2.csv"));
  std::filesystem::create_symlink("../classgio", folder / (stamp + "-3.csv"));
  // Opening a pipe with nobody at the other end can block, so a store that opened this name to
  // test it could hang here.
  ASSERT_EQ(mkfifo((folder / (stamp + "-4.csv")).c_str(), 0644), 0);
  pc::posix::PosixFileStore files(folder.path());
  FolderRecordStore store(files);
  std::string errors;
  records::RecordKeeper keeper(store, [&errors](std::string_view line) { errors += std::string(line) + "\n"; });
  records::RunRecord record = testing_support::ParsedFixture("fallen.csv");
  record.when = {2026, 12, 24, 15, 4, 22};
  record.player = "Ada";
  // The plain name and the suffixes -2, -3 and -4 are taken, so the first free one is -5, and the
  // same record kept again gets -6.
  EXPECT_EQ(keeper.Keep(record), "2026-12-24_15.04.22_Ada-5.csv");
  EXPECT_EQ(keeper.Keep(record), "2026-12-24_15.04.22_Ada-6.csv");
  EXPECT_EQ(errors, "");
  EXPECT_EQ(folder.Read(stamp + "-5.csv"), records::FormatRecord(record));
  // Creating a file through the dangling link would have made this one.
  EXPECT_FALSE(std::filesystem::exists(folder / "fuori.csv"));
  EXPECT_EQ(folder.Read("classgio"), "la classifica");
  // is_symlink looks at the link itself, so this holds even though the target does not exist.
  EXPECT_TRUE(std::filesystem::is_symlink(folder / (stamp + ".csv")));
  EXPECT_TRUE(std::filesystem::is_symlink(folder / (stamp + "-3.csv")));
  // The four planted entries and the two records.
  EXPECT_EQ(Everything(folder.path() / "partite").size(), 6u);  // no temporary file left
}

TEST(ReadRecordBytes, NamesTheFileThatIsMissingOrTooBig) {
  TempFolder folder;
  pc::posix::PosixFileStore files(folder.path());
  std::string error;
  EXPECT_FALSE(ReadRecordBytes(files, "nessuno.csv", &error));
  EXPECT_NE(error.find("nessuno.csv\": non esiste"), std::string::npos) << error;
  folder.Write("grande.csv", std::string(records::kMaxRecordBytes + 1, 'x'));
  EXPECT_FALSE(ReadRecordBytes(files, "grande.csv", &error));
  EXPECT_NE(error.find("grande.csv\": è troppo grande"), std::string::npos) << error;
  // The limit is inclusive: exactly kMaxRecordBytes is read whole, one byte more is refused.
  folder.Write("giusta.csv", std::string(records::kMaxRecordBytes, 'x'));
  EXPECT_EQ(ReadRecordBytes(files, "giusta.csv", &error).value_or("").size(), records::kMaxRecordBytes) << error;
}

}  // namespace
}  // namespace app
