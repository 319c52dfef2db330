// Sequential files: reading items, the error reports, replacing a file only when it is whole,
// what the user set up around it (links, permissions), and the lock of a shared folder.
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "frontends/posix/PosixFileStore.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "tests/support/FileLimits.h"
#include "tests/support/LockProbe.h"
#include "tests/support/TempFolder.h"

namespace pc {
namespace {

using testing_support::FileSizeLimit;
using testing_support::LockIsFree;
using testing_support::TempFolder;
using Names = std::vector<std::string>;

// Masks off the file type and keeps the permission bits with the set-id and sticky bits. stat
// follows links, so for a link this is the mode of its target.
mode_t ModeOf(const std::filesystem::path& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// Looks at the link itself and not at what it points to, so it stays true for a link whose target
// was replaced.
bool IsLink(const std::filesystem::path& path) { return std::filesystem::is_symlink(path); }

// Turns a PlatformError into its text and gives an empty string when the action succeeds, so
// comparing with "" also checks for success. Any other exception passes through and fails the
// test.
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const PlatformError& error) {
    return error.what();
  }
  return "";
}

// Writes a whole file: open, write, close, which is when the text replaces the old one.
void WriteWhole(Files& files, const std::string& name, std::string_view text) {
  // An error may come from any of these three calls, so the tests wrap the whole helper in ErrorOf
  // and do not depend on which step reports it.
  files.OpenForOutput(name);
  files.Write(text);
  files.CloseAll();
}

// Blanks inside quotes belong to the string, while those around an unquoted item such as Bruno or
// -45 are dropped. The byte 0x1A ends the file right after 12, so the quoted text behind it cannot
// be read as another name.
TEST(Files, ReadsQuotedAndUnquotedStringsAndNumbers) {
  TempFolder folder;
  folder.Write("table", "\"       \",0\r\n\"Anna\",845\r\n  Bruno , -45 \nCarla,12\x1A\"junk\",9");
  pc::posix::PosixFileStore filesStore{folder.path()};
  Files files(filesStore);
  files.OpenForInput("table");
  EXPECT_EQ(files.ReadString(), "       ");
  EXPECT_EQ(files.ReadNumber(), 0.0f);
  EXPECT_EQ(files.ReadString(), "Anna");
  EXPECT_EQ(files.ReadNumber(), 845.0f);
  EXPECT_EQ(files.ReadString(), "Bruno");
  EXPECT_EQ(files.ReadNumber(), -45.0f);
  // The line end after -45 has not been passed yet, so the count still names the line of the item
  // just read, which is what an error report needs.
  EXPECT_EQ(files.line(), 3);
  EXPECT_EQ(files.ReadString(), "Carla");
  EXPECT_EQ(files.ReadNumber(), 12.0f);
  // The end-of-file mark ends the file.
  EXPECT_NE(ErrorOf([&] { files.ReadString(); }).find("finisce"), std::string::npos);
}

// A run of separators counts as one: the empty line and the two blanks before 8 produce no extra
// item. The values include both ends of the 16-bit range, -32768 and 32767.
TEST(Files, IntegersAreSeparatedByLineEndsCommasOrBlanks) {
  TempFolder folder;
  folder.Write("values", "1\n-86, 32767\r\n-32768 7\n\n  8,9");
  pc::posix::PosixFileStore filesStore{folder.path()};
  Files files(filesStore);
  files.OpenForInput("values");
  for (int expected : {1, -86, 32767, -32768, 7, 8, 9}) EXPECT_EQ(files.ReadInteger(), expected);
}

struct BadFileCase {
  const char* name;
  const char* content;
  // Chooses how the file is read: integers one after another, or pairs of a string and a number.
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
      {"huge", "\"x\",1e308", false,
       "riga 1: \"1e308\" è fuori dall'intervallo dei numeri (al più 3.4e+38 in valore assoluto)"},
      {"many digits", "\"x\",-9999999999999999999999999999999999999999", false,
       "riga 1: \"-9999999999999999999999999999999999999999\" è fuori dall'intervallo dei numeri"},
  };
  for (const BadFileCase& c : cases) {
    TempFolder folder;
    folder.Write(c.name, c.content);
    pc::posix::PosixFileStore filesStore{folder.path()};
    Files files(filesStore);
    const std::string message = ErrorOf([&] {
      files.OpenForInput(c.name);
      // Three rounds are enough to reach the faulty item in each case. The first error leaves the
      // loop, so the later rounds need no valid data.
      for (int i = 0; i < 3; ++i) {
        if (c.integer) {
          files.ReadInteger();
        } else {
          files.ReadString();
          files.ReadNumber();
        }
      }
    });
    // The name is looked for with its quotes, so a word of the message that happens to match a
    // short file name does not satisfy the check.
    EXPECT_NE(message.find(std::string("\"") + c.name + "\""), std::string::npos) << message;
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }
}

TEST(Files, AMissingFileIsReported) {
  TempFolder folder;
  pc::posix::PosixFileStore filesStore{folder.path()};
  Files files(filesStore);
  EXPECT_EQ(ErrorOf([&] { files.OpenForInput("classgio"); }), "file \"classgio\": non esiste");
}

// A parent path, an absolute path, a path into a subfolder and the empty name are refused alike
// for reading and for writing. The check on output comes at the opening, before any text is
// written.
TEST(Files, NamesOutsideTheFolderAreRefused) {
  TempFolder folder;
  pc::posix::PosixFileStore filesStore{folder.path()};
  Files files(filesStore);
  for (const char* name : {"../x", "/etc/passwd", "a/b", ""}) {
    EXPECT_NE(ErrorOf([&] { files.OpenForInput(name); }).find("nome di file non valido"), std::string::npos);
    EXPECT_NE(ErrorOf([&] { files.OpenForOutput(name); }).find("nome di file non valido"), std::string::npos);
  }
}

// Write only gathers the text; CloseAll is the step that puts it in the folder. The list of names
// at the end shows that no helper file remains beside the new one.
TEST(Files, WrittenTextReplacesTheFileOnlyWhenClosed) {
  TempFolder folder;
  folder.Write("classgio", "old table");
  pc::posix::PosixFileStore filesStore{folder.path()};
  Files files(filesStore);
  files.OpenForOutput("classgio");
  files.Write("\"Anna\",845\r\n");
  EXPECT_EQ(folder.Read("classgio"), "old table");  // a program killed now leaves the old file
  files.CloseAll();
  EXPECT_EQ(folder.Read("classgio"), "\"Anna\",845\r\n");
  EXPECT_EQ(folder.Names(), Names{"classgio"});
}

// Destroying Files with an output still open drops the text instead of saving it. Half a table
// must not replace a whole one when the program leaves early.
TEST(Files, AFileNeverClosedLeavesTheOldOneAndNoTemporaryFile) {
  TempFolder folder;
  folder.Write("classgio", "old table");
  {
    pc::posix::PosixFileStore filesStore{folder.path()};
    Files files(filesStore);
    files.OpenForOutput("classgio");
    files.Write("half");
  }
  // The inner block has ended here, so the destructors of Files and its store have already run and
  // anything they left behind would show.
  EXPECT_EQ(folder.Names(), Names{"classgio"});
}

// The target's name leaves no room for the temporary file's suffix: the one file the folder
// cannot take is the new one.
TEST(Files, AFileThatCannotBeCreatedIsReportedAndTheOldOneStays) {
  TempFolder folder;
  // The name fits the usual limit of 255 bytes with only five to spare, so a longer suffix makes
  // creation fail. The short link "classgio" leads to it, and the report must use the name the
  // program asked for, not the long one.
  const std::string longName(250, 'r');
  folder.Write(longName, "old table");
  std::filesystem::create_symlink(longName, folder / "classgio");
  pc::posix::PosixFileStore filesStore{folder.path()};
  Files files(filesStore);
  EXPECT_EQ(ErrorOf([&] { WriteWhole(files, "classgio", "new table"); }),
            "file \"classgio\": impossibile scriverlo (nome troppo lungo)");
  EXPECT_EQ(folder.Read("classgio"), "old table");
  EXPECT_EQ(folder.Names(), (Names{"classgio", longName}));
}

// Each writer keeps its own text until it closes, so the two never mix: the folder holds "first"
// after one close and "second" after the other. The last to close wins.
TEST(Files, TwoWritersOfOneFileEachReplaceItWhole) {
  TempFolder folder;
  folder.Write("classgio", "old table");
  pc::posix::PosixFileStore firstStore{folder.path()};
  Files first(firstStore);
  pc::posix::PosixFileStore secondStore{folder.path()};
  Files second(secondStore);
  first.OpenForOutput("classgio");
  second.OpenForOutput("classgio");
  EXPECT_EQ(folder.Names(), Names{"classgio"});  // nothing reaches the folder before the close
  first.Write("first");
  second.Write("second");
  first.CloseAll();
  EXPECT_EQ(folder.Read("classgio"), "first");
  second.CloseAll();
  EXPECT_EQ(folder.Read("classgio"), "second");
  EXPECT_EQ(folder.Names(), Names{"classgio"});
}

// A link planted where the old program put its temporary file points at a file of someone else.
TEST(Files, ALinkPlantedBesideTheFileIsNeverWrittenThrough) {
  // The new text must land in "classgio" without passing through the neighbouring name. The link
  // has to survive as a link too, since removing or reusing it would also be touching something
  // that is not the program's.
  TempFolder folder;
  folder.Write("classgio", "old table");
  folder.Write("victim", "precious");
  std::filesystem::create_symlink(folder / "victim", folder / "classgio.tmp");
  pc::posix::PosixFileStore filesStore{folder.path()};
  Files files(filesStore);
  files.OpenForOutput("classgio");
  files.Write("new table");
  files.CloseAll();
  EXPECT_EQ(folder.Read("classgio"), "new table");
  EXPECT_EQ(folder.Read("victim"), "precious");
  EXPECT_TRUE(IsLink(folder / "classgio.tmp"));
}

// The replacement has to happen at the end of the chain. Replacing "classgio" itself would turn
// the link into an ordinary file and leave the shared table old.
TEST(Files, ASymbolicLinkStaysOneAndItsFinalTargetIsReplacedInItsOwnFolder) {
  struct LinkCase {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // link name, what it points to
    std::string target;                                      // the file finally written
  };
  const LinkCase cases[] = {
      {"a relative link into a folder", {{"classgio", "shared/ranking"}}, "shared/ranking"},
      {"a chain of two links", {{"classgio", "hop"}, {"hop", "shared/ranking"}}, "shared/ranking"},
      {"a link whose target is relative to its own folder",
       {{"classgio", "shared/hop"}, {"shared/hop", "ranking"}},
       "shared/ranking"},
  };
  for (const LinkCase& c : cases) {
    TempFolder folder;
    std::filesystem::create_directory(folder / "shared");
    folder.Write(c.target, "old table");
    // The target text is stored as given, and a relative one is resolved from the folder holding
    // the link. In the third case "shared/hop" says only "ranking", which therefore means
    // "shared/ranking" and not a file in the top folder.
    for (const auto& [link, to] : c.links) std::filesystem::create_symlink(to, folder / link);
    // The contents of both folders are noted before the write, because the temporary file could be
    // left in either: beside the link or beside its target.
    const Names top = folder.Names();
    const std::size_t shared = folder.Names("shared").size();
    pc::posix::PosixFileStore filesStore{folder.path()};
    Files files(filesStore);
    WriteWhole(files, "classgio", "new table");
    EXPECT_EQ(folder.Read(c.target), "new table") << c.what;
    EXPECT_EQ(folder.Read("classgio"), "new table") << c.what;
    for (const auto& [link, to] : c.links) {
      EXPECT_TRUE(IsLink(folder / link)) << c.what << ": " << link;
      // The stored text is compared as well, since a link rebuilt with an absolute path would
      // still work here but would break when the folder is moved.
      EXPECT_EQ(std::filesystem::read_symlink(folder / link), to) << c.what;
    }
    // Nothing left behind in either folder.
    EXPECT_EQ(folder.Names("shared").size(), shared) << c.what;
    EXPECT_EQ(folder.Names(), top) << c.what;
  }
}

// The two links point at each other, so following them has no end. The write must stop with a
// report and leave both links in place.
TEST(Files, ALinkThatLoopsIsReported) {
  TempFolder folder;
  std::filesystem::create_symlink("other", folder / "classgio");
  std::filesystem::create_symlink("classgio", folder / "other");
  pc::posix::PosixFileStore filesStore{folder.path()};
  Files files(filesStore);
  EXPECT_EQ(ErrorOf([&] { WriteWhole(files, "classgio", "new table"); }),
            "file \"classgio\": impossibile seguire il collegamento (troppi collegamenti simbolici)");
  EXPECT_EQ(folder.Names(), (Names{"classgio", "other"}));
}

// None of these modes has a write bit. Renaming a new file over an old one needs permission on the
// folder and not on the file, so the system alone would let the replacement through; the mode has
// to be looked at explicitly.
TEST(Files, AReadOnlyFileIsNotReplaced) {
  for (const mode_t mode : {0444, 0440, 0400, 0500}) {
    TempFolder folder;
    folder.Write("classgio", "old table");
    std::filesystem::permissions(folder / "classgio", static_cast<std::filesystem::perms>(mode));
    pc::posix::PosixFileStore filesStore{folder.path()};
    Files files(filesStore);
    EXPECT_EQ(ErrorOf([&] { WriteWhole(files, "classgio", "new table"); }),
              "file \"classgio\": è di sola lettura: non lo sostituisco")
        << std::oct << mode;
    EXPECT_EQ(folder.Read("classgio"), "old table");
    EXPECT_EQ(ModeOf(folder / "classgio"), mode);
    EXPECT_EQ(folder.Names(), Names{"classgio"});
  }
}

TEST(Files, TheNewFileKeepsThePermissionsOfTheOldOneOrTakesTheUsualOnes) {
  // The mask belongs to the whole process, so it is saved here and put back at the end; otherwise
  // later tests would create their files with other permissions.
  const mode_t savedMask = umask(027);
  struct ModeCase {
    bool old;
    mode_t oldMode;
    mode_t newMode;
  };
  // A first file is 644 less the umask (here 027), as any new file; a replaced one keeps its mode.
  const ModeCase cases[] = {{false, 0, 0640}, {true, 0600, 0600}, {true, 0664, 0664}, {true, 0606, 0606}};
  for (const ModeCase& c : cases) {
    TempFolder folder;
    if (c.old) {
      folder.Write("classgio", "old table");
      std::filesystem::permissions(folder / "classgio", static_cast<std::filesystem::perms>(c.oldMode));
    }
    pc::posix::PosixFileStore filesStore{folder.path()};
    Files files(filesStore);
    files.OpenForOutput("classgio");
    files.Write("new table");
    files.CloseAll();
    EXPECT_EQ(ModeOf(folder / "classgio"), c.newMode) << std::oct << c.oldMode;
  }
  umask(savedMask);
}

// Both ways of reading and the write must give the same report for each kind of place. The pipe
// matters most for reading: a plain open would block until a writer came, and the test would hang
// instead of failing.
TEST(Files, AFolderOrADeviceWhereAFileBelongsIsTheErrorReport) {
  struct PlaceCase {
    const char* what;
    std::function<void(const TempFolder&)> make;
    const char* report;  // after the file's name
  };
  const PlaceCase cases[] = {
      {"a folder", [](const TempFolder& f) { std::filesystem::create_directory(f / "classgio"); },
       "è una cartella, non un file"},
      {"a link to a folder",
       [](const TempFolder& f) { std::filesystem::create_directory_symlink("/", f / "classgio"); },
       "è una cartella, non un file"},
      {"a device", [](const TempFolder& f) { std::filesystem::create_symlink("/dev/null", f / "classgio"); },
       "non è un file ordinario"},
      {"a named pipe, which would wait for a writer",
       [](const TempFolder& f) { mkfifo((f / "classgio").c_str(), 0600); }, "non è un file ordinario"},
  };
  for (const PlaceCase& c : cases) {
    TempFolder folder;
    c.make(folder);
    // Taken after the special entry is made, so the comparison shows both that the entry is still
    // there and that a refused write left nothing beside it.
    const Names before = folder.Names();
    pc::posix::PosixFileStore filesStore{folder.path()};
    Files files(filesStore);
    const std::string expected = std::string("file \"classgio\": ") + c.report;
    EXPECT_EQ(ErrorOf([&] { files.OpenForInput("classgio"); }), expected) << c.what;
    EXPECT_EQ(ErrorOf([&] { files.ReadBinary("classgio", 100); }), expected) << c.what;
    EXPECT_EQ(ErrorOf([&] { WriteWhole(files, "classgio", "new table"); }), expected) << c.what;
    EXPECT_EQ(folder.Names(), before) << c.what;
  }
  // The device is still one.
  struct stat status {};
  ASSERT_EQ(stat("/dev/null", &status), 0);
  // A replacement that followed the link would have put an ordinary file where the character
  // device was, so the type is checked and not only that the name exists.
  EXPECT_TRUE(S_ISCHR(status.st_mode));
}

// Reading the memory of the process through its file at offset 0 is refused by the system.
TEST(Files, AReadThatFailsIsTheErrorReport) {
  TempFolder folder;
  std::filesystem::create_symlink("/proc/self/mem", folder / "BAN1");
  pc::posix::PosixFileStore filesStore{folder.path()};
  Files files(filesStore);
  // Opening succeeds and the failure comes with the first read, so a failed read must not pass for
  // an empty file. The same text is expected from the binary read and from the item read.
  const std::string expected = "file \"BAN1\": errore di lettura (errore di ingresso/uscita)";
  EXPECT_EQ(ErrorOf([&] { files.ReadBinary("BAN1", 100); }), expected);
  // Opening and reading share one action, so the test holds whether the first bytes are fetched by
  // the opening or by the first item.
  EXPECT_EQ(ErrorOf([&] {
              files.OpenForInput("BAN1");
              files.ReadInteger();
            }),
            expected);
  // The files work on.
  folder.Write("BAN2", "7");
  // No CloseAll comes between the failed read and this opening: an error must not leave the object
  // stuck on the bad file.
  files.OpenForInput("BAN2");
  EXPECT_EQ(files.ReadInteger(), 7);
}

// The cap cuts without an error: four bytes of ten come back as "0123", and a cap above the size
// returns the whole file. A caller who must notice a longer file has to ask for more than it
// expects.
TEST(Files, ABinaryReadStopsAtItsCap) {
  TempFolder folder;
  folder.Write("PODIO", "0123456789");
  pc::posix::PosixFileStore filesStore{folder.path()};
  Files files(filesStore);
  EXPECT_EQ(files.ReadBinary("PODIO", 4), "0123");
  EXPECT_EQ(files.ReadBinary("PODIO", 100), "0123456789");
  // A file far larger than memory would take: only the cap is read.
  const std::filesystem::path huge = folder / "COPLEZ";
  folder.Write("COPLEZ", "\xFD");
  // The wide type is needed because 64 shifted by 30 does not fit a 32-bit int. The file takes
  // almost no disk space, yet an attempt to load it whole would show.
  std::filesystem::resize_file(huge, std::uintmax_t{64} << 30);  // 64 GiB, all of it a hole
  // The hole reads as zero bytes. The length is passed explicitly because a string built from the
  // literal alone would stop at the first zero.
  EXPECT_EQ(files.ReadBinary("COPLEZ", 3), std::string("\xFD\0\0", 3));
}

TEST(Files, AByteOrderMarkIsSkippedAndEveryKindOfLineEndCounts) {
  TempFolder folder;
  folder.Write("table", "\xEF\xBB\xBF\"Anna\",1\r\"Bruno\",2\n\"Carla\",3\r\n\r\rDino,4");
  pc::posix::PosixFileStore filesStore{folder.path()};
  Files files(filesStore);
  files.OpenForInput("table");
  const std::pair<const char*, int> expected[] = {{"Anna", 1}, {"Bruno", 2}, {"Carla", 3}, {"Dino", 6}};
  for (const auto& [name, line] : expected) {
    EXPECT_EQ(files.ReadString(), name);
    // Checked between the name and its number, so the count must already include the line ends
    // skipped on the way to the name.
    EXPECT_EQ(files.line(), line) << name;
    files.ReadNumber();
  }
  // After the last number nothing is left, and asking for a next item answers false instead of
  // raising the error that reading past the end gives.
  EXPECT_FALSE(files.SkipToNextItem());
  // The mark counts only at the start.
  folder.Write("values", "1,\xEF\xBB\xBF");
  files.OpenForInput("values");
  EXPECT_EQ(files.ReadInteger(), 1);
  // Elsewhere the three bytes are ordinary text, so they form an item that is not a number and do
  // not vanish silently.
  EXPECT_NE(ErrorOf([&] { files.ReadInteger(); }).find("non è un intero"), std::string::npos);
}

// Ten letters and ",1" make exactly 12 bytes, so the line cap leaves out the line end; one more
// letter makes 13 and fails. The file cap does count line ends: two lines of five bytes give 10
// and pass, while two empty lines in front add four.
TEST(Files, ALineOrAFilePastTheLimitsIsReportedWithoutReadingFurther) {
  struct LimitCase {
    const char* what;
    std::string text;
    // The first number caps a line and the second the whole file, both in bytes. Zero switches
    // that cap off.
    InputLimits limits;
    int entries;         // read, each a name and points
    const char* report;  // "" when they read
  };
  const LimitCase cases[] = {
      {"a line at the cap", std::string(10, 'a') + ",1\r\n", {12, 0}, 1, ""},
      {"a line past the cap", std::string(11, 'a') + ",1\r\n", {12, 0}, 1, "riga 1: più lunga di 12 byte"},
      {"the second line past the cap",
       "a,1\r\n" + std::string(20, 'b') + ",2\r\n",
       {12, 0},
       2,
       "riga 2: più lunga di 12 byte"},
      {"a CR-only line past the cap",
       "a,1\r" + std::string(20, 'b') + ",2\r",
       {12, 0},
       2,
       "riga 2: più lunga di 12 byte"},
      {"blanks count", std::string(11, ' ') + "a,1\r\n", {12, 0}, 1, "riga 1: più lunga di 12 byte"},
      {"a file at the cap", "a,1\r\nb,2\r\n", {0, 10}, 2, ""},
      {"a file past the cap", "\r\n\r\na,1\r\nb,2\r\n", {0, 10}, 2, "è troppo lungo (più di 10 byte)"},
      {"what follows the last item read does not count", "a,1\r\nb,2\r\n" + std::string(100, 'x'), {12, 10}, 2, ""},
  };
  for (const LimitCase& c : cases) {
    TempFolder folder;
    folder.Write("table", c.text);
    pc::posix::PosixFileStore filesStore{folder.path()};
    Files files(filesStore);
    // The limits are enforced as the bytes are consumed, so the error may come from the opening or
    // from any read. In the last case the hundred letters follow the second entry and are not
    // reached, so neither cap complains.
    const std::string report = ErrorOf([&] {
      files.OpenForInput("table", c.limits);
      for (int entry = 0; entry < c.entries; ++entry) {
        files.ReadString();
        files.ReadNumber();
      }
    });
    // An empty report means that reading must succeed, so the file name is put in front only when
    // there is a message to expect.
    EXPECT_EQ(report, *c.report ? std::string("file \"table\": ") + c.report : "") << c.what;
  }
}

// An item of exactly the cap passes the length check and fails only for not being an integer. The
// cap holds although the opening passes no limits, so memory stays bounded for such files too.
TEST(Files, AnItemIsAtMostItsCapLongEvenWithoutLimits) {
  TempFolder folder;
  folder.Write("BAN1", std::string(Files::kLongestItemBytes, '1') + "\n" +
                           std::string(Files::kLongestItemBytes + 1, '2') + "\n");
  pc::posix::PosixFileStore filesStore{folder.path()};
  Files files(filesStore);
  files.OpenForInput("BAN1");
  EXPECT_NE(ErrorOf([&] { files.ReadInteger(); }).find("non è un intero"), std::string::npos);
  // An endless value is refused at its cap, not read into memory whole.
  const std::filesystem::path huge = folder / "BAN2";
  folder.Write("BAN2", "1");
  // The zero bytes after the "1" are not separators, so the item runs on for the rest of the 64
  // GiB. Only the cap on an item stops the read.
  std::filesystem::resize_file(huge, std::uintmax_t{64} << 30);
  files.OpenForInput("BAN2");
  EXPECT_EQ(ErrorOf([&] { files.ReadInteger(); }), "file \"BAN2\": riga 1: un valore più lungo di 1024 byte");
}

// The new text has nine bytes and the limit is four, so the write fails partway. The old table
// must stay whole, and the partly written file has to be removed on the error path.
TEST(Files, AFailedWriteIsReportedAndLeavesTheOldFileAndNoTemporaryFile) {
  TempFolder folder;
  folder.Write("classgio", "old table");
  pc::posix::PosixFileStore filesStore{folder.path()};
  Files files(filesStore);
  {
    // The limit lives only within the inner block, so the checks that follow run without it.
    const FileSizeLimit limit(4);
    EXPECT_EQ(ErrorOf([&] { WriteWhole(files, "classgio", "new table"); }),
              "file \"classgio\": errore di scrittura (file troppo grande)");
  }
  EXPECT_EQ(folder.Read("classgio"), "old table");
  EXPECT_EQ(folder.Names(), Names{"classgio"});
}

// The lock belongs to the FileLock object and is given up by its destructor. The lock file itself
// remains: were it deleted on release, one program could hold the removed file while another
// locked a new one of the same name.
TEST(FileLock, IsHeldUntilItGoesAndTheLockFileStays) {
  TempFolder folder;
  folder.Write("classgio", "table");
  pc::posix::PosixFileStore filesStore{folder.path()};
  Files files(filesStore);
  {
    const FileLock lock = files.Lock("classgio");
    EXPECT_FALSE(LockIsFree(folder / "classgio.lock"));
  }
  EXPECT_TRUE(LockIsFree(folder / "classgio.lock"));
  EXPECT_EQ(folder.Names(), (Names{"classgio", "classgio.lock"}));
  // A lock moved on is released once, by its last holder.
  FileLock moved;
  {
    FileLock lock = files.Lock("classgio");
    moved = std::move(lock);
  }
  // The lock moved from is already destroyed here. Had its destructor released the lock, the new
  // holder would believe in a protection that was gone.
  EXPECT_FALSE(LockIsFree(folder / "classgio.lock"));
  // Assigning an empty lock releases the one held before, which lets a holder give it up before
  // the end of its scope.
  moved = FileLock();
  EXPECT_TRUE(LockIsFree(folder / "classgio.lock"));
}

// Programs that reach one shared table through links in different folders must meet at the same
// lock file. A lock beside the link would be private to each folder and keep nobody out, so the
// top folder must show no new name.
TEST(FileLock, StandsBesideTheFinalTargetOfALink) {
  TempFolder folder;
  std::filesystem::create_directory(folder / "shared");
  folder.Write("shared/ranking", "table");
  std::filesystem::create_symlink("shared/ranking", folder / "classgio");
  pc::posix::PosixFileStore filesStore{folder.path()};
  Files files(filesStore);
  const FileLock lock = files.Lock("classgio");
  EXPECT_FALSE(LockIsFree(folder / "shared/ranking.lock"));
  EXPECT_EQ(folder.Names(), (Names{"classgio", "shared"}));
}

TEST(FileLock, WaitsForAnotherHolderAndGivesUpWithTheErrorReport) {
  TempFolder folder;
  folder.Write("classgio", "table");
  // Holder and waiter have separate stores and Files, so the lock has to work between independent
  // users of the folder and not through state kept in one object.
  pc::posix::PosixFileStore holderStore{folder.path()};
  Files holder(holderStore);
  pc::posix::PosixFileStore waiterStore{folder.path()};
  Files waiter(waiterStore);
  std::atomic<bool> released{false};
  {
    FileLock held = holder.Lock("classgio");
    std::thread release([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      // Set before the lock is given up. In the other order the waiter could get the lock and
      // check the flag before it was set, and the test would fail now and then.
      released = true;
      held = FileLock();
    });
    // Blocks the main thread for about 200 milliseconds, so the waiting time in force by default
    // must be longer than that.
    const FileLock lock = waiter.Lock("classgio");
    EXPECT_TRUE(released);  // the lock came only once the holder let it go
    // The thread works on held by reference, so it must finish before the block ends and held is
    // destroyed. A std::thread destroyed while still joinable would also end the process.
    release.join();
  }
  const FileLock held = holder.Lock("classgio");
  // The wait is shortened so that the refusal comes quickly. The holder keeps its lock to the end
  // of the test, so the waiter can only run out of time, and the report gives the 100 milliseconds
  // set here.
  waiter.SetLockWaitMs(100);
  EXPECT_EQ(ErrorOf([&] { (void)waiter.Lock("classgio"); }),
            "file \"classgio\": bloccato da un altro programma (\"classgio.lock\") da più di 100 millisecondi");
}

// Opening the lock file must not follow a link, or the lock would be taken on a file outside the
// program's control. The victim's text is read back to show that the attempt did not change it.
TEST(FileLock, APlantedLinkOrFolderAsTheLockFileIsReported) {
  TempFolder folder;
  folder.Write("classgio", "table");
  folder.Write("victim", "precious");
  std::filesystem::create_symlink(folder / "victim", folder / "classgio.lock");
  pc::posix::PosixFileStore filesStore{folder.path()};
  Files files(filesStore);
  EXPECT_NE(ErrorOf([&] { (void)files.Lock("classgio"); }).find("impossibile aprire il file di blocco"),
            std::string::npos);
  EXPECT_EQ(folder.Read("victim"), "precious");
  // The link has to go first, because the folder takes the same name. A folder cannot serve as the
  // lock file and gives the same report.
  std::filesystem::remove(folder / "classgio.lock");
  std::filesystem::create_directory(folder / "classgio.lock");
  EXPECT_NE(ErrorOf([&] { (void)files.Lock("classgio"); }).find("impossibile aprire il file di blocco"),
            std::string::npos);
}

// A store of the host that keeps what it is asked, as the browser's store saves each file.
class RecordingStore : public pc::posix::PosixFileStore {
 public:
  using PosixFileStore::PosixFileStore;
  void Replace(const std::string& name, std::string_view bytes) override {
    // The base class does the real write first. If it throws, nothing is recorded, so the list
    // holds only replacements that succeeded.
    PosixFileStore::Replace(name, bytes);
    // The bytes are copied into a string because a string_view does not own them and the caller's
    // buffer may be gone when the test looks.
    replaced.emplace_back(name, std::string(bytes));
  }
  // Pairs of name and full text in the order of the calls, so a repeated or split replacement
  // shows as an extra entry.
  std::vector<std::pair<std::string, std::string>> replaced;
};

// The two writes must arrive as a single "new table", since a host that saves on each call would
// otherwise store a partial file. The second CloseAll finds nothing open and must not send the
// text again.
TEST(Files, AnOutputFileReachesTheHostOnceWholeWhenItIsClosed) {
  TempFolder folder;
  folder.Write("classgio", "old table");
  RecordingStore store(folder.path());
  Files files(store);
  files.OpenForInput("classgio");
  files.CloseAll();
  EXPECT_TRUE(store.replaced.empty());  // reading rewrites nothing
  files.OpenForOutput("classgio");
  files.Write("new ");
  files.Write("table");
  EXPECT_TRUE(store.replaced.empty());  // nothing before the file is closed
  EXPECT_EQ(folder.Read("classgio"), "old table");
  files.CloseAll();
  files.CloseAll();  // nothing open any more
  const std::vector<std::pair<std::string, std::string>> expected = {{"classgio", "new table"}};
  EXPECT_EQ(store.replaced, expected);
  EXPECT_EQ(folder.Read("classgio"), "new table");
}

// The program's folder, then two resource folders: which file each name is read from.
TEST(Files, AFileToReadIsLookedForInTheProgramsFolderFirstThenInTheResourceFoldersInOrder) {
  // Each name is present in a different set of folders: BAN1 in the program's own and the first,
  // BAN2 in both resource folders, BAN3 only in the second. The text found therefore tells which
  // folder was used.
  TempFolder own, first, second;
  own.Write("BAN1", "own copy");
  first.Write("BAN1", "first");
  first.Write("BAN2", "first");
  second.Write("BAN2", "second");
  second.Write("BAN3", "second");
  first.Write("classgio", "shipped ranking");
  // The last argument lists names that are looked for only in the program's folder. This is why
  // "classgio" is reported missing although the first resource folder has one.
  pc::posix::PosixFileStore store(own.path(), {first.path(), second.path()}, {"classgio"});
  Files files(store);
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
    // The text and the report are caught separately, and the next line compares whichever one the
    // case produced. No case expects an empty text, so an empty read cannot pass unnoticed.
    const std::string error = ErrorOf([&] { read = files.ReadBinary(c.name, 100); });
    EXPECT_EQ(error.empty() ? read : error, c.read) << c.name;
  }
  // Opened for reading items, the same way.
  files.OpenForInput("BAN3");
  EXPECT_EQ(files.ReadString(), "second");
  files.CloseAll();
}

// "classgio" is on the list of names kept out of the resource folders and BAN1 is not, yet both
// are written to the program's folder. BAN1 then reads as "written" because the program's own copy
// comes before the shipped one.
TEST(Files, WritingGoesToTheProgramsFolderOnlyAndItsFileIsReadFromThereAfterwards) {
  TempFolder own, resources;
  resources.Write("classgio", "shipped ranking");
  resources.Write("BAN1", "picture");
  pc::posix::PosixFileStore store(own.path(), {resources.path()}, {"classgio"});
  Files files(store);
  for (const char* name : {"classgio", "BAN1"}) {
    files.OpenForOutput(name);
    files.Write("written");
    files.CloseAll();
    EXPECT_EQ(own.Read(name), "written") << name;
    EXPECT_EQ(files.ReadBinary(name, 100), "written") << name;
  }
  // The shipped files must be unchanged: the new text is a copy that hides them, and the resource
  // folders may be shared or not writable.
  EXPECT_EQ(resources.Read("classgio"), "shipped ranking");
  EXPECT_EQ(resources.Read("BAN1"), "picture");
}

}  // namespace
}  // namespace pc
