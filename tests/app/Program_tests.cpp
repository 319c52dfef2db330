// The program's two ends as every frontend meets them: a fault of a file, or a failure of a
// library or of the host, is the error report with exit status 1, handed to the frontend (the
// window shows it until a key) and written on standard error; nothing else escapes.
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/Program.h"
#include "frontends/headless/HeadlessFrontend.h"
#include "frontends/posix/PosixFileStore.h"
#include "platform/Errors.h"
#include "tests/support/TempFolder.h"

namespace app {
namespace {

using testing_support::TempFolder;

// The headless frontend that keeps the reports it is handed, and whose host may fail at its
// first key poll, as a window's or a browser's host could.
class ReportingFrontend : public pc::headless::HeadlessFrontend {
 public:
  void PumpKeys(const pc::Screen& screen, pc::Keyboard& keyboard) override {
    if (hostFailure) hostFailure();
    HeadlessFrontend::PumpKeys(screen, keyboard);
  }
  void ShowErrorReport(const std::string& message, const pc::Screen&) override { reports.push_back(message); }

  std::function<void()> hostFailure;
  std::vector<std::string> reports;
};

struct ProgramInFolder {
  ProgramInFolder() {
    for (const auto& entry : std::filesystem::directory_iterator(PALINDRETO_DATA_DIR)) {
      std::filesystem::copy_file(entry.path(), folder / entry.path().filename().string());
    }
    std::string error;
    EXPECT_TRUE(frontend.Open({}, &error)) << error;
  }
  // Runs the program; returns its exit status, with what it wrote on standard error in *err.
  int Run(std::string* err) {
    testing::internal::CaptureStderr();
    pc::posix::PosixFileStore files(folder.path());
    const int status = RunProgram(frontend, files);
    *err = testing::internal::GetCapturedStderr();
    return status;
  }
  TempFolder folder;
  ReportingFrontend frontend;
};

TEST(RunProgram, AFolderWhereAFileBelongsIsTheErrorReportOfEveryFrontend) {
  for (const char* name : {"classgio", "BAN3", "disgioco"}) {
    ProgramInFolder p;
    std::filesystem::remove(p.folder / name);
    std::filesystem::create_directory(p.folder / name);
    std::string err;
    EXPECT_EQ(p.Run(&err), 1) << name;
    const std::string message = std::string("file \"") + name + "\": è una cartella, non un file";
    EXPECT_EQ(p.frontend.reports, std::vector<std::string>{message}) << name;
    EXPECT_EQ(err, "palindreto: " + message + "\n") << name;
  }
}

TEST(RunProgram, ALibrarysOwnFailureIsTheErrorReportNeverAnAbort) {
  struct FailureCase {
    std::function<void()> fail;
    const char* report;
  };
  const FailureCase cases[] = {
      {[] { throw std::bad_alloc(); }, "errore imprevisto (std::bad_alloc)"},
      {[] { throw std::runtime_error("il dispositivo audio non risponde"); },
       "errore imprevisto (il dispositivo audio non risponde)"},
      {[] {
         throw std::filesystem::filesystem_error("cannot open", "x",
                                                 std::make_error_code(std::errc::permission_denied));
       },
       "errore imprevisto (filesystem error: cannot open: Permission denied [x])"},
  };
  for (const FailureCase& c : cases) {
    ProgramInFolder p;
    p.frontend.hostFailure = c.fail;
    std::string err;
    EXPECT_EQ(p.Run(&err), 1) << c.report;
    EXPECT_EQ(p.frontend.reports, std::vector<std::string>{c.report});
    EXPECT_EQ(err, std::string("palindreto: ") + c.report + "\n");
  }
}

TEST(RunProgram, TheEndOfTheProgramByTheFrontendKeepsItsStatus) {
  ProgramInFolder p;
  p.frontend.hostFailure = [] { throw pc::ProgramEnd{3}; };
  std::string err;
  EXPECT_EQ(p.Run(&err), 3);
  EXPECT_TRUE(p.frontend.reports.empty());
  EXPECT_EQ(err, "");
}

}  // namespace
}  // namespace app
