// The folder of records on the host's store: files written whole with no temporary left behind,
// listed, read and removed; names that would leave the folder refused; a folder that cannot be
// made told.
#include <algorithm>
#include <gtest/gtest.h>

#include "app/FolderRecordStore.h"
#include "frontends/posix/PosixFileStore.h"
#include "records/RecordFile.h"
#include "tests/support/TempFolder.h"

namespace app {
namespace {

using testing_support::TempFolder;

std::vector<std::string> Everything(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FolderRecordStore, WritesWholeFilesInAFolderItMakesAndLeavesNoTemporaryFile) {
  TempFolder folder;
  pc::posix::PosixFileStore files(folder.path());
  std::vector<std::string> written;
  FolderRecordStore store(files, "partite", [&written](const std::string& name) { written.push_back(name); });
  std::string error;
  const auto none = store.List(&error);
  ASSERT_TRUE(none) << error;
  EXPECT_TRUE(none->empty());
  ASSERT_TRUE(store.Write("a.csv", "uno\n", &error)) << error;
  ASSERT_TRUE(store.Write("b.csv", "due\n", &error)) << error;
  ASSERT_TRUE(store.Write("a.csv", "tre\n", &error)) << error;
  EXPECT_EQ(Everything(folder.path() / "partite"), (std::vector<std::string>{"a.csv", "b.csv"}));
  EXPECT_EQ(store.Read("a.csv", &error), "tre\n");
  EXPECT_EQ(store.ReadStart("a.csv", 2, &error), "tr");
  const auto status = std::filesystem::status(folder.path() / "partite" / "a.csv");
  EXPECT_EQ(status.permissions() & std::filesystem::perms::owner_read, std::filesystem::perms::owner_read);
  EXPECT_EQ(status.permissions() & std::filesystem::perms::others_read, std::filesystem::perms::others_read);
  // Hidden files are not listed.
  folder.Write("partite/.a.csv.XYZ123", "mezzo");
  auto listed = store.List(&error).value();
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"a.csv", "b.csv"}));
  ASSERT_TRUE(store.Remove("b.csv", &error)) << error;
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "partite" / "b.csv"));
  ASSERT_TRUE(store.Remove("b.csv", &error)) << error;  // one that is gone is no failure
  EXPECT_EQ(written, (std::vector<std::string>{"a.csv", "b.csv", "a.csv"}));
}

TEST(FolderRecordStore, RefusesNamesThatLeaveTheFolder) {
  TempFolder folder;
  pc::posix::PosixFileStore files(folder.path());
  FolderRecordStore store(files);
  for (const char* name : {"", ".", "..", "../classgio", "a/b.csv", ".nascosto"}) {
    std::string error;
    EXPECT_FALSE(store.Write(name, "x", &error)) << name;
    EXPECT_NE(error.find("nome di file non valido"), std::string::npos) << error;
    EXPECT_FALSE(store.Remove(name, &error)) << name;
    EXPECT_FALSE(store.Read(name, &error)) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "classgio"));
}

TEST(FolderRecordStore, AFolderThatCannotBeMadeIsToldAndNothingIsWritten) {
  TempFolder folder;
  folder.Write("partite", "un file, non una cartella");
  pc::posix::PosixFileStore files(folder.path());
  FolderRecordStore store(files);
  std::string error;
  EXPECT_FALSE(store.Write("a.csv", "x", &error));
  EXPECT_NE(error.find("partite"), std::string::npos) << error;
  EXPECT_EQ(folder.Read("partite"), "un file, non una cartella");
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
  folder.Write("giusta.csv", std::string(records::kMaxRecordBytes, 'x'));
  EXPECT_EQ(ReadRecordBytes(files, "giusta.csv", &error).value_or("").size(), records::kMaxRecordBytes) << error;
}

}  // namespace
}  // namespace app
