// The program's records, end to end: a record of every game beside the ranking, that verifies
// and plots; none with --no-records; a folder that cannot be written never stops a game; the
// record commands on files that are not records, or were edited, end with status 1.
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

#include "tests/support/ProgramRun.h"

namespace app {
namespace {

using testing_support::ProgramRun;

std::string FullSession() {
  std::ifstream in(std::string(PALINDRETO_SOURCE_DIR) + "/tests/golden/cases/full-session.keys", std::ios::binary);
  EXPECT_TRUE(in);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Records(const ProgramRun& run) {
  std::vector<std::string> names;
  const auto folder = run.folder.path() / "partite";
  if (!std::filesystem::is_directory(folder)) return names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The record of the session's game with the law typed by hand.
std::string StabilisedRecord(const ProgramRun& run) {
  for (const std::string& name : Records(run)) {
    if (run.folder.Read("partite/" + name).find("# esito,stabilizzato\n") != std::string::npos)
      return "partite/" + name;
  }
  ADD_FAILURE() << "no stabilised game on record";
  return "";
}

int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

TEST(Records, EveryGameOfASessionIsOnRecordAndVerifies) {
  ProgramRun run;
  ASSERT_EQ(run.Run(FullSession(), "15:04:22"), 0) << run.folder.Read("stderr.txt");
  EXPECT_EQ(run.folder.Read("stderr.txt"), "");
  const std::vector<std::string> names = Records(run);
  ASSERT_EQ(names.size(), 4u);  // the session's four games
  std::vector<std::string> outcomes;
  for (const std::string& name : names) {
    EXPECT_NE(name.find("_Ada"), std::string::npos) << name;
    ASSERT_EQ(run.Command("--verify 'partite/" + name + "'"), 0) << run.folder.Read("stdout.txt");
    const std::string said = run.folder.Read("stdout.txt");
    EXPECT_EQ(said.rfind("partite/" + name + ": la registrazione torna: ", 0), 0u) << said;
    outcomes.push_back(said.substr(said.find("torna: ") + 7));
    ASSERT_EQ(run.Command("--plot 'partite/" + name + "' plot.svg"), 0) << run.folder.Read("stderr.txt");
    EXPECT_EQ(run.folder.Read("plot.svg").rfind("<svg ", 0), 0u);
  }
  std::sort(outcomes.begin(), outcomes.end());
  // The game with the law typed by hand, the time limit, a fall off the track and a fall.
  EXPECT_EQ(outcomes, (std::vector<std::string>{"caduto: il carrello fuori dal binario, 135 centesimi, 135 punti\n",
                                                "caduto: l'asta 1 oltre l'orizzontale, 60 centesimi, 60 punti\n",
                                                "stabilizzato, 295 centesimi, 8705 punti\n",
                                                "tempo limite (160 s), 16010 centesimi, 16010 punti\n"}));
}

TEST(Records, NoRecordsKeepsNone) {
  ProgramRun run;
  ASSERT_EQ(run.Run(FullSession(), "15:04:22", "--no-records"), 0);
  EXPECT_TRUE(Records(run).empty());
  EXPECT_FALSE(std::filesystem::exists(run.folder.path() / "partite"));
}

TEST(Records, ALinkPlantedWhereTheNextRecordGoesIsNeverFollowed) {
  ProgramRun run;
  // Links that lead nowhere, under the name of Ada's first record of every second of the next
  // two minutes: each of the session's records must go to a name of its own beside them.
  constexpr int kSeconds = 120;
  std::filesystem::create_directory(run.folder / "partite");
  const std::time_t now = std::time(nullptr);
  for (int second = -1; second < kSeconds; ++second) {
    const std::time_t at = now + second;
    std::tm local{};
    localtime_r(&at, &local);
    char name[64];
    std::strftime(name, sizeof name, "partite/%Y-%m-%d_%H.%M.%S_Ada.csv", &local);
    std::filesystem::create_symlink("../fuori-" + std::to_string(second) + ".csv", run.folder / name);
  }
  ASSERT_EQ(run.Run(FullSession(), "15:04:22"), 0) << run.folder.Read("stderr.txt");
  ASSERT_LT(std::time(nullptr) - now, kSeconds - 1);
  EXPECT_EQ(run.folder.Read("stderr.txt"), "");
  int links = 0;
  std::vector<std::string> records;
  for (const std::string& name : Records(run)) {
    if (std::filesystem::is_symlink(run.folder / ("partite/" + name))) {
      ++links;
    } else {
      records.push_back(name);
      EXPECT_EQ(run.folder.Read("partite/" + name).rfind("# Il Palindreto,", 0), 0u) << name;
    }
  }
  EXPECT_EQ(links, kSeconds + 1);
  EXPECT_EQ(records.size(), 4u);
  for (const std::string& name : run.folder.Names()) EXPECT_NE(name.rfind("fuori-", 0), 0u) << name;
}

TEST(Records, AFolderThatCannotBeWrittenNeverStopsTheGame) {
  ProgramRun normal;
  ASSERT_EQ(normal.Run(FullSession(), "15:04:22", "--no-records"), 0);
  ProgramRun blocked;
  blocked.folder.Write("partite", "un file al posto della cartella");
  ASSERT_EQ(blocked.Run(FullSession(), "15:04:22"), 0);
  // One line for each game; the screens, tones and ranking as without records.
  const std::string errors = blocked.folder.Read("stderr.txt");
  EXPECT_EQ(Lines(errors), 4) << errors;
  EXPECT_EQ(errors.rfind("palindreto: la partita non è stata registrata: ", 0), 0u) << errors;
  EXPECT_EQ(blocked.ScreenCount(), normal.ScreenCount());
  EXPECT_EQ(blocked.folder.Read("sound.log"), normal.folder.Read("sound.log"));
  EXPECT_EQ(blocked.folder.Read("classgio"), normal.folder.Read("classgio"));
  for (int n = 1; n <= normal.ScreenCount(); ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "screens/%04d.bin", n);
    EXPECT_EQ(blocked.folder.Read(name), normal.folder.Read(name)) << n;
  }
}

TEST(Records, TheCommandsRefuseWhatIsNotARecordWithStatusOne) {
  ProgramRun run;
  ASSERT_EQ(run.Run(FullSession(), "15:04:22"), 0);
  const std::string name = StabilisedRecord(run);
  std::string record = run.folder.Read(name);
  // One digit of the first typed force changed: -12.01 is now -12.02.
  const std::size_t at = record.find(",-12.01\n");
  ASSERT_NE(at, std::string::npos);
  record.replace(at, 8, ",-12.02\n");
  run.folder.Write("edited.csv", record);
  struct Case {
    std::string arguments;
    const char* stream;
    const char* message;
  };
  const Case cases[] = {
      {"--verify edited.csv", "stdout.txt",
       "edited.csv: la registrazione non torna: controllo 1: il testo \"-12.02\" dà una forza di -117.796005 N, nel "
       "file "
       "-117.698006 N\n"},
      {"--verify classgio", "stderr.txt",
       "palindreto: file \"classgio\": riga 1: non è una registrazione di Il Palindreto"},
      {"--plot classgio out.svg", "stderr.txt", "palindreto: file \"classgio\": riga 1: non è una registrazione"},
      {"--headless --replay classgio", "stderr.txt", "palindreto: file \"classgio\": riga 1: non è una registrazione"},
      {"--verify nessuno.csv", "stderr.txt", "palindreto: file \"nessuno.csv\": non esiste"},
      {"--plot " + name + " cartella/che/non/c/e.svg", "stderr.txt",
       "palindreto: cartella/che/non/c: la cartella non esiste"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run.Command(c.arguments), 1) << c.arguments;
    const std::string said = run.folder.Read(c.stream);
    EXPECT_EQ(said.rfind(c.message, 0), 0u) << c.arguments << ": " << said;
  }
  EXPECT_FALSE(std::filesystem::exists(run.folder.path() / "out.svg"));
}

TEST(Records, APlotNeverTakesThePlaceOfItsRecord) {
  ProgramRun run;
  ASSERT_EQ(run.Run(FullSession(), "15:04:22"), 0);
  const std::string record = run.folder.Read(StabilisedRecord(run));
  run.folder.Write("r.csv", record);
  std::filesystem::create_symlink("r.csv", run.folder / "link.svg");
  std::filesystem::create_symlink("r.csv", run.folder / "link.csv");
  std::filesystem::create_hard_link(run.folder / "r.csv", run.folder / "hard.svg");
  std::filesystem::create_directory(run.folder / "sub");
  // The output is the record itself: by its name, another way to it, a link, a second name.
  for (const char* arguments : {"r.csv r.csv", "r.csv ./r.csv", "r.csv sub/../r.csv", "r.csv link.svg",
                                "link.csv r.csv", "r.csv hard.svg", "link.csv link.svg"}) {
    EXPECT_EQ(run.Command(std::string("--plot ") + arguments), 1) << arguments;
    const std::string said = run.folder.Read("stderr.txt");
    EXPECT_NE(said.find(": è il file della partita stessa: il grafico va in un altro file\n"), std::string::npos)
        << arguments << ": " << said;
    EXPECT_EQ(run.folder.Read("r.csv"), record) << arguments;
    EXPECT_TRUE(std::filesystem::is_symlink(run.folder / "link.svg"));
  }
  // Another file, even one named like the record in another folder, is written.
  EXPECT_EQ(run.Command("--plot link.csv sub/r.csv"), 0) << run.folder.Read("stderr.txt");
  EXPECT_EQ(run.folder.Read("sub/r.csv").rfind("<svg ", 0), 0u);
  EXPECT_EQ(run.folder.Read("r.csv"), record);
}

TEST(Records, AReplayHeadlessWritesItsScreensAndEndsAtItsEndScreen) {
  ProgramRun run;
  ASSERT_EQ(run.Run(FullSession(), "15:04:22"), 0);
  const std::string stabilised = StabilisedRecord(run);
  run.folder.Write("replay.keys", "@1000 {Space}\n{Space}\nx\n");
  EXPECT_EQ(run.Command("--headless --keys replay.keys --screens replay --sound-log replay.log --replay '" +
                        stabilised + "'"),
            0)
      << run.folder.Read("stderr.txt");
  // At 1 s, at the pause, at the end screen, and at the end.
  EXPECT_TRUE(std::filesystem::exists(run.folder.path() / "replay" / "0004.png"));
  EXPECT_FALSE(std::filesystem::exists(run.folder.path() / "replay" / "0005.png"));
  // Without keys for its end screen the runner stops there, as at any key wait.
  EXPECT_EQ(run.Command("--headless --replay '" + stabilised + "'"), 3);
}

// The records of tests/records/fixtures/forged: each was made to pass a verification that
// computed the run again from whatever the record said its model, start and forces were.
TEST(Records, AForgedRecordIsRefusedWithTheLineOrTheCheckThatGivesItAway) {
  struct Case {
    const char* fixture;
    const char* said;  // after "la registrazione non torna: "
  };
  const Case cases[] = {
      // Games from another start or on another model: claimed at first check, 8995 points; from
      // -3/+3 degrees 8725; without gravity; with a cart of -1 kg.
      {"upright-start.csv", "riga 11: angolo1 è 0, ma in una partita è sempre -5"},
      {"small-angles.csv", "riga 11: angolo1 è -3, ma in una partita è sempre -5"},
      {"no-gravity.csv", "riga 5: gravita è 0, ma in una partita è sempre 9.8"},
      {"negative-cart-mass.csv", "riga 8: massaCarrello è -1, ma in una partita è sempre 1"},
      // A game relabelled: its points are a game's alone.
      {"game-as-lesson.csv", "riga 19: punti in una lezione: solo una partita ha punti"},
      {"game-as-demo.csv", "riga 19: punti in una dimostrazione: solo una partita ha punti"},
      {"game-as-lab-99999.csv", "riga 19: punti nel laboratorio: solo una partita ha punti"},
      // The demonstration has no force; the lesson, the lesson's law and nothing else.
      {"demo-with-forces.csv", "controllo 1: una forza di -117.698006 N in una dimostrazione, che non ne ha"},
      {"lesson-without-gains.csv", "riga 19: manca la voce \"# guadagni\": una lezione ha la legge della lezione"},
      {"lesson-with-forces-of-its-own.csv",
       "riga 19: manca la voce \"# guadagni\": una lezione ha la legge della lezione"},
      {"lesson-other-gains.csv", "riga 17: i guadagni non sono quelli della lezione (-86, -102, 355, -72, -994, -263)"},
      {"lesson-with-typed-texts.csv", "controllo 1: il testo \"-12.01\" in una lezione, dove la forza la dà la legge"},
      // In the laboratory the law's force is computed again, as the run's options shape it.
      {"lab-rounded-zero-forces.csv",
       "controllo 1: la legge, arrotondata, dà una forza di -117.698006 N, nel file 0 N"},
      {"lab-delayed-zero-forces.csv", "controllo 2: la legge, in ritardo, dà una forza di -117.72246 N, nel file 0 N"},
      {"lab-limited-zero-forces.csv", "controllo 1: la legge, limitata, dà una forza di -98 N, nel file 0 N"},
      {"lab-zero-mass.csv", "riga 9: massa1 è 0: nel laboratorio ogni parametro del modello è un numero positivo"},
      {"lab-zero-length.csv",
       "riga 7: lunghezza2 è 0: nel laboratorio ogni parametro del modello è un numero positivo"},
  };
  ProgramRun run;
  for (const Case& c : cases) {
    const std::string path = std::string(PALINDRETO_RECORD_FIXTURES) + "/forged/" + c.fixture;
    EXPECT_EQ(run.Command("--verify '" + path + "'"), 1) << c.fixture;
    EXPECT_EQ(run.folder.Read("stdout.txt"), path + ": la registrazione non torna: " + c.said + "\n") << c.fixture;
  }
  // The records the program writes still verify: games, the demonstration, the lesson, the
  // laboratory's runs of a law and its training.
  for (const char* fixture : {"stabilised.csv", "fallen.csv", "demo.csv", "lesson.csv", "lab-trial-limited.csv",
                              "lab-trial-rounded-delayed.csv", "lab-training.csv"}) {
    const std::string path = std::string(PALINDRETO_RECORD_FIXTURES) + "/" + fixture;
    EXPECT_EQ(run.Command("--verify '" + path + "'"), 0) << fixture << ": " << run.folder.Read("stdout.txt");
  }
}

}  // namespace
}  // namespace app
