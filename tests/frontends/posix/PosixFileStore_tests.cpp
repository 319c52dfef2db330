// New files on a POSIX disk: a written file takes its name by each way only when nothing has it
// (a file, a folder, a link that leads somewhere or nowhere, a named pipe), which stays as it
// was; of programs creating one name at once, one has it; the store's Create leaves no
// temporary file and makes the folder.
#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "frontends/posix/NewName.h"
#include "frontends/posix/PosixFileStore.h"
#include "platform/Errors.h"
#include "tests/support/TempFolder.h"

namespace pc::posix {
namespace {

using testing_support::TempFolder;
namespace fs = std::filesystem;

constexpr NamingWay kWays[] = {NamingWay::HardLink, NamingWay::RenameNoReplace, NamingWay::Placeholder};

const char* WayName(NamingWay way) {
  switch (way) {
    case NamingWay::HardLink:
      return "hard link";
    case NamingWay::RenameNoReplace:
      return "rename without replacing";
    case NamingWay::Placeholder:
      return "placeholder";
  }
  return "?";
}

// What may have the name already, made in folder as "name".
enum class Entry { File, Folder, DanglingLink, LinkToAFile, NamedPipe };

void Plant(const TempFolder& folder, Entry entry) {
  switch (entry) {
    case Entry::File:
      folder.Write("name", "di prima");
      break;
    case Entry::Folder:
      fs::create_directory(folder / "name");
      break;
    case Entry::DanglingLink:
      fs::create_symlink("target", folder / "name");
      break;
    case Entry::LinkToAFile:
      folder.Write("target", "di prima");
      fs::create_symlink("target", folder / "name");
      break;
    case Entry::NamedPipe:
      ASSERT_EQ(mkfifo((folder / "name").c_str(), 0644), 0);
      break;
  }
}

TEST(GiveNewName, EachWayTakesAFreeNameOnly) {
  for (const NamingWay way : kWays) {
    SCOPED_TRACE(WayName(way));
    {
      TempFolder folder;
      folder.Write("written", "nuovo");
      EXPECT_EQ(GiveNewName(folder / "written", folder / "name", way), 0);
      EXPECT_EQ(folder.Names(), (std::vector<std::string>{"name"}));
      EXPECT_EQ(folder.Read("name"), "nuovo");
    }
    for (const Entry entry : {Entry::File, Entry::Folder, Entry::DanglingLink, Entry::LinkToAFile, Entry::NamedPipe}) {
      SCOPED_TRACE(static_cast<int>(entry));
      TempFolder folder;
      Plant(folder, entry);
      const fs::file_type before = fs::symlink_status(folder / "name").type();
      folder.Write("written", "nuovo");
      EXPECT_EQ(GiveNewName(folder / "written", folder / "name", way), EEXIST);
      // The written file stays for its writer to remove; what had the name is as it was, and a
      // link's target is never made nor written.
      EXPECT_EQ(folder.Read("written"), "nuovo");
      EXPECT_EQ(fs::symlink_status(folder / "name").type(), before);
      if (entry == Entry::File) {
        EXPECT_EQ(folder.Read("name"), "di prima");
      } else if (entry == Entry::LinkToAFile) {
        EXPECT_EQ(folder.Read("target"), "di prima");
      } else if (entry == Entry::DanglingLink) {
        EXPECT_FALSE(fs::exists(folder / "target"));
      }
    }
  }
}

TEST(GiveNewName, OfProgramsNamingAtOnceOneHasTheName) {
  constexpr int kWriters = 8;
  constexpr int kTries = 40;
  for (const NamingWay way : kWays) {
    SCOPED_TRACE(WayName(way));
    for (int attempt = 0; attempt < kTries; ++attempt) {
      TempFolder folder;
      for (int i = 0; i < kWriters; ++i) folder.Write("written-" + std::to_string(i), std::to_string(i));
      std::atomic<bool> go{false};
      std::vector<int> results(kWriters, -1);
      std::vector<std::thread> writers;
      for (int i = 0; i < kWriters; ++i) {
        writers.emplace_back([&, i] {
          while (!go) {}
          results[i] = GiveNewName(folder / ("written-" + std::to_string(i)), folder / "name", way);
        });
      }
      go = true;
      for (std::thread& writer : writers) writer.join();
      int winners = 0;
      for (int i = 0; i < kWriters; ++i) {
        if (results[i] == 0) {
          ++winners;
          EXPECT_EQ(folder.Read("name"), std::to_string(i));
        } else {
          EXPECT_EQ(results[i], EEXIST);
        }
      }
      ASSERT_EQ(winners, 1) << "attempt " << attempt;
    }
  }
}

TEST(PosixFileStore, CreateMakesTheFolderAndNeverTakesAnotherNameOrLeavesATemporaryFile) {
  TempFolder folder;
  PosixFileStore files(folder.path());
  EXPECT_TRUE(files.Create("partite/a.csv", "uno"));
  EXPECT_FALSE(files.Create("partite/a.csv", "due"));
  EXPECT_EQ(folder.Read("partite/a.csv"), "uno");
  fs::create_symlink("../fuori.csv", folder / "partite/b.csv");
  EXPECT_FALSE(files.Create("partite/b.csv", "tre"));
  EXPECT_FALSE(fs::exists(folder / "fuori.csv"));
  EXPECT_EQ(folder.Names("partite"), (std::vector<std::string>{"a.csv", "b.csv"}));
  const auto mode = fs::status(folder / "partite/a.csv").permissions();
  EXPECT_NE(mode & fs::perms::others_read, fs::perms::none);  // as any new file
  // A name that would leave the folder is refused before anything is written.
  EXPECT_THROW(files.Create("../a.csv", "x"), PlatformError);
  EXPECT_THROW(files.Create("partite/x/a.csv", "x"), PlatformError);
}

}  // namespace
}  // namespace pc::posix
