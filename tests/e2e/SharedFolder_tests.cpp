// Copies of the program, real processes of the headless runner, playing games in one folder at
// the same time: every result is kept, the ranking is never empty, half written or shorter than
// before, and no temporary file is left behind.
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "frontends/posix/PosixFileStore.h"
#include "game/Ranking.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "tests/support/TempFolder.h"

namespace game {
namespace {

using testing_support::TempFolder;

constexpr int kCopies = 4;
constexpr int kGamesEach = 5;  // 4 x 5 results of 60 points fill the twenty places exactly
constexpr int kRounds = 10;

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// The name of a copy's game, ten letters: "CopAGiocoA".
std::string NameOf(int copy, int game) {
  return std::string("Cop") + static_cast<char>('A' + copy) + "Gioco" + static_cast<char>('A' + game);
}

// The start-up with the tune skipped, then the games of one copy, each under a name of its own:
// 0 at each check until the fall (60 points), a key for the ranking, then another player.
std::string KeysOf(int copy) {
  std::string keys = "@0 a\nk\nk\nk\n";
  for (int game = 0; game < kGamesEach; ++game) {
    keys += NameOf(copy, game) + "{Enter}\n" + Repeat("0{Enter}\n", 11) + "k\n";
    keys += game + 1 < kGamesEach ? "N{Enter}\nS{Enter}\n" : Repeat("N{Enter}\n", 4);
  }
  return keys;
}

// Starts the program in folder with the keys; its output goes to files of the copy.
pid_t Start(const TempFolder& folder, int copy, const std::string& keysOfCopy) {
  const std::string letter(1, static_cast<char>('A' + copy));
  folder.Write("keys-" + letter + ".txt", keysOfCopy);
  // Everything the child needs is made before the fork: after it, only calls that are safe there.
  const std::string folderPath = folder.path().string();
  const std::string keys = "keys-" + letter + ".txt";
  const std::string out = "out-" + letter + ".txt";
  const std::string err = "err-" + letter + ".txt";
  const char* argv[] = {PALINDRETO_BINARY, "--headless", "--time", "14:25:37", "--keys", keys.c_str(), nullptr};
  const pid_t pid = fork();
  if (pid == 0) {
    const int nothing = open("/dev/null", O_RDONLY);
    if (chdir(folderPath.c_str()) != 0 || nothing < 0) _exit(127);
    const int outFile = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFile = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (outFile < 0 || errFile < 0) _exit(127);
    dup2(nothing, 0);
    dup2(outFile, 1);
    dup2(errFile, 2);
    execv(argv[0], const_cast<char* const*>(argv));
    _exit(127);
  }
  return pid;
}

// Results in a table: entries with points, by name.
std::map<std::string, float> Results(const RankingTable& table) {
  std::map<std::string, float> results;
  for (int place = 1; place <= kRankingPlaces; ++place) {
    if (table[place].points >= 1) results[table[place].name] = table[place].points;
  }
  return results;
}

TEST(SharedFolder, CopiesPlayingAtOnceKeepEveryResult) {
  for (int round = 1; round <= kRounds; ++round) {
    TempFolder folder;
    for (const auto& entry : std::filesystem::directory_iterator(PALINDRETO_DATA_DIR)) {
      std::filesystem::copy_file(entry.path(), folder / entry.path().filename().string());
    }

    // While the copies play, the ranking is read over and over, as a third copy starting then
    // would read it: it must always be a whole ranking, never holding fewer results than before.
    std::atomic<bool> playing{true};
    int reads = 0;
    std::string fault;
    std::thread watcher([&] {
      pc::posix::PosixFileStore filesStore{folder.path()};
      pc::Files files(filesStore);
      std::size_t most = 0;
      while (playing && fault.empty()) {
        try {
          const std::size_t now = Results(ReadRankingFile(files, "classgio")).size();
          if (now < most)
            fault = "the ranking went from " + std::to_string(most) + " to " + std::to_string(now) + " results";
          most = std::max(most, now);
          ++reads;
        } catch (const pc::PlatformError& error) {
          fault = error.what();
        }
      }
    });
    std::vector<pid_t> copies;
    for (int copy = 0; copy < kCopies; ++copy) copies.push_back(Start(folder, copy, KeysOf(copy)));
    std::vector<int> statuses;
    for (const pid_t pid : copies) {
      int status = 0;
      waitpid(pid, &status, 0);
      statuses.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    playing = false;
    watcher.join();

    for (int copy = 0; copy < kCopies; ++copy) {
      const std::string letter(1, static_cast<char>('A' + copy));
      EXPECT_EQ(statuses[copy], 0) << "round " << round << ", copy " << letter << ": "
                                   << folder.Read("err-" + letter + ".txt");
    }
    EXPECT_EQ(fault, "") << "round " << round << ", after " << reads << " reads";

    // Every game's result is in the file, once.
    pc::posix::PosixFileStore filesStore{folder.path()};
    pc::Files files(filesStore);
    RankingTable table;
    ASSERT_NO_THROW(table = ReadRankingFile(files, "classgio")) << "round " << round;
    std::map<std::string, float> expected;
    for (int copy = 0; copy < kCopies; ++copy) {
      for (int game = 0; game < kGamesEach; ++game) expected[NameOf(copy, game)] = 60;
    }
    EXPECT_EQ(Results(table), expected) << "round " << round;

    // Nothing but the lock file beside the ranking.
    for (const std::string& name : folder.Names()) {
      EXPECT_TRUE(name.rfind("classgio", 0) != 0 || name == "classgio" || name == "classgio.lock")
          << "round " << round << ": " << name;
    }
    if (HasFailure()) break;
  }
}

// Copies' games of one player, all within a few seconds: a record of each, under names of one
// second that only their suffixes tell apart.
constexpr int kRecordCopies = 4;
constexpr int kRecordGamesEach = 20;
constexpr int kRecordRounds = 3;

// The text typed at the first check of a copy's game, a force too small to change the fall:
// it tells the game's record among the others.
std::string FirstForceOf(int copy, int game) {
  char text[16];
  std::snprintf(text, sizeof text, "0.%04d", 1 + copy * kRecordGamesEach + game);
  return text;
}

// Ada's games, one after the other ("S" to play again).
std::string RecordKeysOf(int copy) {
  std::string keys = "@0 a\nk\nk\nk\nAda{Enter}\n";
  for (int game = 0; game < kRecordGamesEach; ++game) {
    keys += FirstForceOf(copy, game) + "{Enter}\n" + Repeat("0{Enter}\n", 10) + "k\n";
    keys += game + 1 < kRecordGamesEach ? "S{Enter}\n" : Repeat("N{Enter}\n", 4);
  }
  return keys;
}

// The text typed at a record's first check.
std::string FirstTypedText(const std::string& record) {
  const std::size_t line = record.find("\n1,");
  if (line == std::string::npos) return "";
  const std::size_t end = record.find('\n', line + 1);
  const std::size_t comma = record.rfind(',', end);
  return record.substr(comma + 1, end - comma - 1);
}

TEST(SharedFolder, CopiesPlayingAtOnceKeepARecordOfEveryGame) {
  for (int round = 1; round <= kRecordRounds; ++round) {
    TempFolder folder;
    for (const auto& entry : std::filesystem::directory_iterator(PALINDRETO_DATA_DIR)) {
      std::filesystem::copy_file(entry.path(), folder / entry.path().filename().string());
    }
    std::vector<pid_t> copies;
    for (int copy = 0; copy < kRecordCopies; ++copy) copies.push_back(Start(folder, copy, RecordKeysOf(copy)));
    for (int copy = 0; copy < kRecordCopies; ++copy) {
      int status = 0;
      waitpid(copies[copy], &status, 0);
      const std::string letter(1, static_cast<char>('A' + copy));
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round << ", copy " << letter;
      EXPECT_EQ(folder.Read("err-" + letter + ".txt"), "") << "round " << round << ", copy " << letter;
    }
    // Every game's record, each once, and nothing else in the folder.
    std::multiset<std::string> kept;
    for (const std::string& name : folder.Names("partite")) {
      EXPECT_EQ(name.substr(name.size() - 4), ".csv") << "round " << round << ": " << name;
      kept.insert(FirstTypedText(folder.Read("partite/" + name)));
    }
    std::multiset<std::string> played;
    for (int copy = 0; copy < kRecordCopies; ++copy) {
      for (int game = 0; game < kRecordGamesEach; ++game) played.insert(FirstForceOf(copy, game));
    }
    EXPECT_EQ(kept.size(), played.size()) << "round " << round;
    EXPECT_EQ(kept, played) << "round " << round;
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace game
