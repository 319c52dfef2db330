// Sequential files: reading items, the error reports, and replacing a file only when it is whole.
#include "platform/Files.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "tests/support/TempFolder.h"

namespace pc {
namespace {

using testing_support::TempFolder;

std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const PlatformError& error) {
    return error.what();
  }
  return "";
}

TEST(Files, ReadsQuotedAndUnquotedStringsAndNumbers) {
  TempFolder folder;
  folder.Write("table", "\"       \",0\r\n\"Anna\",845\r\n  Bruno , -45 \nCarla,12\x1A\"junk\",9");
  Files files(folder.path());
  files.OpenForInput("table");
  EXPECT_EQ(files.ReadString(), "       ");
  EXPECT_EQ(files.ReadNumber(), 0.0f);
  EXPECT_EQ(files.ReadString(), "Anna");
  EXPECT_EQ(files.ReadNumber(), 845.0f);
  EXPECT_EQ(files.ReadString(), "Bruno");
  EXPECT_EQ(files.ReadNumber(), -45.0f);
  EXPECT_EQ(files.line(), 3);
  EXPECT_EQ(files.ReadString(), "Carla");
  EXPECT_EQ(files.ReadNumber(), 12.0f);
  // The end-of-file mark ends the file.
  EXPECT_NE(ErrorOf([&] { files.ReadString(); }).find("finisce"), std::string::npos);
}

TEST(Files, IntegersAreSeparatedByLineEndsCommasOrBlanks) {
  TempFolder folder;
  folder.Write("values", "1\n-86, 32767\r\n-32768 7\n\n  8,9");
  Files files(folder.path());
  files.OpenForInput("values");
  for (int expected : {1, -86, 32767, -32768, 7, 8, 9}) EXPECT_EQ(files.ReadInteger(), expected);
}

struct BadFileCase {
  const char* name;
  const char* content;
  bool integer;
  const char* message;  // a part of the report
};

TEST(Files, EachKindOfBadFileIsReportedWithTheFileName) {
  const BadFileCase cases[] = {
      {"short", "1,2", true, "finisce prima del previsto"},
      {"word", "1,due,3", true, "\"due\" non è un intero"},
      {"big", "1\n32768", true, "riga 2"},
      {"fraction", "1.5", true, "non è un intero"},
      {"nan", "\"x\",abc", false, "\"abc\" non è un numero"},
  };
  for (const BadFileCase& c : cases) {
    TempFolder folder;
    folder.Write(c.name, c.content);
    Files files(folder.path());
    const std::string message = ErrorOf([&] {
      files.OpenForInput(c.name);
      for (int i = 0; i < 3; ++i) {
        if (c.integer) {
          files.ReadInteger();
        } else {
          files.ReadString();
          files.ReadNumber();
        }
      }
    });
    EXPECT_NE(message.find(std::string("\"") + c.name + "\""), std::string::npos) << message;
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }
}

TEST(Files, AMissingFileIsReported) {
  TempFolder folder;
  Files files(folder.path());
  EXPECT_EQ(ErrorOf([&] { files.OpenForInput("classgio"); }), "file \"classgio\": non esiste");
}

TEST(Files, NamesOutsideTheFolderAreRefused) {
  TempFolder folder;
  Files files(folder.path());
  for (const char* name : {"../x", "/etc/passwd", "a/b", ""}) {
    EXPECT_NE(ErrorOf([&] { files.OpenForInput(name); }).find("nome di file non valido"), std::string::npos);
    EXPECT_NE(ErrorOf([&] { files.OpenForOutput(name); }).find("nome di file non valido"), std::string::npos);
  }
}

TEST(Files, WrittenTextReplacesTheFileOnlyWhenClosed) {
  TempFolder folder;
  folder.Write("classgio", "old table");
  Files files(folder.path());
  files.OpenForOutput("classgio");
  files.Write("\"Anna\",845\r\n");
  EXPECT_EQ(folder.Read("classgio"), "old table");  // a program killed now leaves the old file
  files.CloseAll();
  EXPECT_EQ(folder.Read("classgio"), "\"Anna\",845\r\n");
  EXPECT_FALSE(std::filesystem::exists(folder / "classgio.tmp"));
}

TEST(Files, AFileNeverClosedLeavesTheOldOneAndNoTemporaryFile) {
  TempFolder folder;
  folder.Write("classgio", "old table");
  {
    Files files(folder.path());
    files.OpenForOutput("classgio");
    files.Write("half");
  }
  EXPECT_EQ(folder.Read("classgio"), "old table");
  EXPECT_FALSE(std::filesystem::exists(folder / "classgio.tmp"));
}

TEST(Files, AFileThatCannotBeCreatedIsReportedAndTheOldOneStays) {
  TempFolder folder;
  folder.Write("classgio", "old table");
  std::filesystem::create_directory(folder / "classgio.tmp");  // in the way of the new text
  Files files(folder.path());
  EXPECT_NE(ErrorOf([&] { files.OpenForOutput("classgio"); }).find("impossibile scriverlo"), std::string::npos);
  EXPECT_EQ(folder.Read("classgio"), "old table");
}

TEST(Files, TheReplacedHandlerHearsOfEachFileOnceItIsInPlace) {
  TempFolder folder;
  folder.Write("classgio", "old table");
  Files files(folder.path());
  std::vector<std::string> heard;
  files.SetReplacedHandler([&](const std::string& name) {
    EXPECT_EQ(folder.Read(name), "new table");  // the new text is whole and in place
    heard.push_back(name);
  });
  files.OpenForInput("classgio");
  files.CloseAll();
  EXPECT_TRUE(heard.empty());  // reading rewrites nothing
  files.OpenForOutput("classgio");
  files.Write("new table");
  files.CloseAll();
  files.CloseAll();  // nothing open any more
  EXPECT_EQ(heard, std::vector<std::string>{"classgio"});
}

// The program's folder, then two resource folders: which file each name is read from.
TEST(Files, AFileToReadIsLookedForInTheProgramsFolderFirstThenInTheResourceFoldersInOrder) {
  TempFolder own, first, second;
  own.Write("BAN1", "own copy");
  first.Write("BAN1", "first");
  first.Write("BAN2", "first");
  second.Write("BAN2", "second");
  second.Write("BAN3", "second");
  first.Write("classgio", "shipped ranking");
  Files files(own.path());
  files.SetResourceFolders({first.path(), second.path()}, {"classgio"});
  struct Case {
    const char* name;
    const char* read;  // the text read, or the report
  };
  const Case cases[] = {
      {"BAN1", "own copy"},  // a copy in the program's folder comes first
      {"BAN2", "first"},
      {"BAN3", "second"},
      {"BAN4", "file \"BAN4\": non esiste"},
      // The file the program writes is never read from a resource folder.
      {"classgio", "file \"classgio\": non esiste"},
      {"../BAN1", "file \"../BAN1\": nome di file non valido"},
  };
  for (const Case& c : cases) {
    std::string read;
    const std::string error = ErrorOf([&] { read = files.ReadBinary(c.name); });
    EXPECT_EQ(error.empty() ? read : error, c.read) << c.name;
  }
  // Opened for reading items, the same way.
  files.OpenForInput("BAN3");
  EXPECT_EQ(files.ReadString(), "second");
  files.CloseAll();
}

TEST(Files, WritingGoesToTheProgramsFolderOnlyAndItsFileIsReadFromThereAfterwards) {
  TempFolder own, resources;
  resources.Write("classgio", "shipped ranking");
  resources.Write("BAN1", "picture");
  Files files(own.path());
  files.SetResourceFolders({resources.path()}, {"classgio"});
  for (const char* name : {"classgio", "BAN1"}) {
    files.OpenForOutput(name);
    files.Write("written");
    files.CloseAll();
    EXPECT_EQ(own.Read(name), "written") << name;
    EXPECT_EQ(files.ReadBinary(name), "written") << name;
  }
  EXPECT_EQ(resources.Read("classgio"), "shipped ranking");
  EXPECT_EQ(resources.Read("BAN1"), "picture");
}

}  // namespace
}  // namespace pc
