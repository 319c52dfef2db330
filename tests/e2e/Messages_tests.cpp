// The program's messages as a user meets them on the command line: a file named as it was typed,
// and once; a number out of range said to be one; a record saved with a byte-order mark read.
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

// A line of the record's text replaced by another.
std::string WithLine(std::string text, const std::string& line, const std::string& replacement) {
  const std::size_t at = text.find(line + "\n");
  EXPECT_NE(at, std::string::npos) << line;
  if (at != std::string::npos) text.replace(at, line.size(), replacement);
  return text;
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
      {"--plot r.csv ./r.csv", "file \"./r.csv\": è il file della partita stessa: il grafico va in un altro file"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run.Command(c.arguments), 1) << c.arguments;
    EXPECT_EQ(run.folder.Read("stderr.txt"), "palindreto: " + c.message + "\n") << c.arguments;
  }
  EXPECT_FALSE(std::filesystem::exists(run.folder / "out.svg"));
}

TEST(Messages, ANumberOfARecordOutOfRangeIsSaidToBeOne) {
  ProgramRun run;
  const std::string record = Fixture("stabilised.csv");
  struct Case {
    std::string line, replacement;
    std::string message;  // the end of standard error's line
  };
  const Case cases[] = {
      {"# gravita,9.8", "# gravita,1e308",
       "riga 5: gravita: \"1e308\" è fuori dall'intervallo dei numeri (al più 3.4e+38 in valore assoluto)"},
      {"# gravita,9.8", "# gravita,-" + std::string(70, '9'),
       "riga 5: gravita: \"-" + std::string(70, '9') +
           "\" è fuori dall'intervallo dei numeri (al più 3.4e+38 in valore assoluto)"},
      {"# centesimi,295", "# centesimi," + std::string(70, '9'),
       "centesimi: \"" + std::string(70, '9') + "\" è fuori dall'intervallo (al più 999999999)"},
      {"# gravita,9.8", "# gravita,nove", "riga 5: gravita: \"nove\" non è un numero"},
  };
  for (const Case& c : cases) {
    run.folder.Write("r.csv", WithLine(record, c.line, c.replacement));
    EXPECT_EQ(run.Command("--verify r.csv"), 1) << c.replacement;
    const std::string said = run.folder.Read("stderr.txt");
    EXPECT_EQ(said.rfind("palindreto: file \"r.csv\": ", 0), 0u) << said;
    EXPECT_NE(said.find(c.message + "\n"), std::string::npos) << c.replacement << ": " << said;
  }
  // A number of many digits that single precision holds is a number.
  run.folder.Write("r.csv", WithLine(record, "# posizione,0", "# posizione,0." + std::string(80, '0')));
  EXPECT_EQ(run.Command("--verify r.csv"), 0) << run.folder.Read("stderr.txt") << run.folder.Read("stdout.txt");
}

TEST(Messages, ARecordSavedWithAByteOrderMarkReadsAsWithout) {
  ProgramRun run;
  run.folder.Write("r.csv", "\xEF\xBB\xBF" + Fixture("stabilised.csv"));
  ASSERT_EQ(run.Command("--verify r.csv"), 0) << run.folder.Read("stderr.txt");
  EXPECT_EQ(run.folder.Read("stdout.txt").rfind("r.csv: la registrazione torna: ", 0), 0u)
      << run.folder.Read("stdout.txt");
  EXPECT_EQ(run.Command("--plot r.csv r.svg"), 0) << run.folder.Read("stderr.txt");
  EXPECT_EQ(run.folder.Read("r.svg").rfind("<svg ", 0), 0u);
  // Only at the start of the file: elsewhere it is no part of a record.
  run.folder.Write("r.csv", "\xEF\xBB\xBF\xEF\xBB\xBF" + Fixture("stabilised.csv"));
  EXPECT_EQ(run.Command("--verify r.csv"), 1);
  EXPECT_NE(run.folder.Read("stderr.txt").find("riga 1: non è una registrazione"), std::string::npos)
      << run.folder.Read("stderr.txt");
}

}  // namespace
}  // namespace app
