// The program's messages as a user meets them on the command line: a file named as it was typed,
// and once.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

#include "tests/support/ProgramRun.h"

namespace app {
namespace {

using testing_support::ProgramRun;

std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(PALINDRETO_RECORD_FIXTURES) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(Messages, AFileOnTheCommandLineIsNamedAsTypedAndOnce) {
  ProgramRun run;
  run.folder.Write("r.csv", Fixture("stabilised.csv"));
  std::filesystem::create_directories(run.folder / "a/b/sub");
  std::filesystem::create_directories(run.folder / "outdir");
  struct Case {
    std::string arguments;
    std::string message;  // the whole of standard error
  };
  const Case cases[] = {
      {"--verify /dev/zero", "file \"/dev/zero\": non è un file ordinario"},
      {"--plot /dev/zero out.svg", "file \"/dev/zero\": non è un file ordinario"},
      {"--headless --replay /dev/zero", "file \"/dev/zero\": non è un file ordinario"},
      {"--verify a/b/sub", "file \"a/b/sub\": è una cartella, non un file"},
      {"--verify a/b/sub/r.csv", "file \"a/b/sub/r.csv\": non esiste"},
      {"--verify ./nessuno.csv", "file \"./nessuno.csv\": non esiste"},
      {"--plot r.csv outdir", "file \"outdir\": è una cartella, non un file"},
      {"--plot r.csv a/b/sub", "file \"a/b/sub\": è una cartella, non un file"},
      {"--plot r.csv /dev/null", "file \"/dev/null\": non è un file ordinario"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run.Command(c.arguments), 1) << c.arguments;
    EXPECT_EQ(run.folder.Read("stderr.txt"), "palindreto: " + c.message + "\n") << c.arguments;
  }
  EXPECT_FALSE(std::filesystem::exists(run.folder / "out.svg"));
}

}  // namespace
}  // namespace app
