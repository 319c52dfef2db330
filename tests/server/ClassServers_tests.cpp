// Several class servers on one PostgreSQL database, as a school or a district runs them: the same
// classes on each, every board told of the games of the others, the ranking's places right under
// many games at once; the SQLite database of a class copied into PostgreSQL; the server's
// settings file and the key kept in a file.
#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <sys/stat.h>

#include "core/Ranking.h"
#include "tests/support/ClassClient.h"
#include "tests/support/ClassServerProcess.h"
#include "tests/support/PlayedGames.h"
#include "tests/support/PostgresCluster.h"
#include "tests/support/TempFolder.h"

namespace {

using nlohmann::json;
using testing_support::ClassServerProcess;
using testing_support::FallenGame;
using testing_support::LogIn;
using testing_support::NewClass;
using testing_support::Pages;
using testing_support::PostgresCluster;
using testing_support::Send;
using testing_support::Teacher;

PostgresCluster& Cluster() { return PostgresCluster::Shared(); }

// The ranking the games give, placed one by one in the order they were kept, as the game places
// a result: each game's id in its place (0 for an empty one).
struct Placed {
  core::RankingTable table = core::EmptyTable();
  std::vector<std::int64_t> ids = std::vector<std::int64_t>(core::kRankingPlaces + 1, 0);
};
Placed Place(const std::vector<json>& games) {
  Placed placed;
  for (const json& game : games) {
    const float points = game["punti"].get<float>();
    const std::optional<int> place = core::FindPlace(placed.table, points);
    if (!place) continue;
    core::InsertEntry(placed.table, *place, game["nome"].get<std::string>(), points);
    placed.ids.insert(placed.ids.begin() + *place, game["id"].get<std::int64_t>());
    placed.ids.pop_back();
  }
  return placed;
}

// The board's feed of a class on a server: the ids of the games it told of.
class Board {
 public:
  Board(const ClassServerProcess& server, const std::string& code) : client_(server.Client()) {
    thread_ = std::thread([this, code] {
      client_.Get("/api/classi/" + code + "/eventi", [this](const char* data, std::size_t size) {
        std::lock_guard lock(mutex_);
        opened_ = true;
        text_.append(data, size);
        for (std::size_t end; (end = text_.find("\n\n")) != std::string::npos; text_.erase(0, end + 2)) {
          const std::size_t data = text_.find("data: ");
          if (data == std::string::npos || data > end) continue;
          const json event = json::parse(text_.substr(data + 6, end - data - 6), nullptr, false);
          if (event.is_object() && event.contains("partita")) told_.push_back(event["partita"]["id"]);
        }
        return open_;
      });
    });
  }
  ~Board() {
    {
      std::lock_guard lock(mutex_);
      open_ = false;
    }
    client_.stop();
    thread_.join();
  }
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  // Waits up to 10 s for the feed's first message: from then on the board hears of every game.
  bool WaitOpen() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      {
        std::lock_guard lock(mutex_);
        if (opened_) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // Waits up to 10 s until the board told of the game.
  bool WaitFor(std::int64_t gameId) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      {
        std::lock_guard lock(mutex_);
        if (std::find(told_.begin(), told_.end(), gameId) != told_.end()) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  std::vector<std::int64_t> told() {
    std::lock_guard lock(mutex_);
    return told_;
  }

 private:
  httplib::Client client_;
  std::thread thread_;
  std::mutex mutex_;
  std::string text_;
  std::vector<std::int64_t> told_;
  bool open_ = true;
  bool opened_ = false;
};

// Two servers on one database, fifty pages sending a thousand games to one or the other at once:
// each game kept once, the place each page was told the one its game had among the games kept up
// to it, the ranking on both servers the one the kept games give, every board told of every game.
TEST(ClassServers, TwoServersOnOneDatabaseKeepOneRankingUnderAThousandGames) {
  PALINDRETO_NEED_POSTGRES(Cluster());
  const std::string database = Cluster().NewDatabase();
  ClassServerProcess first(database);
  ASSERT_GT(first.port, 0) << first.output();
  ClassServerProcess second(database);
  ASSERT_GT(second.port, 0) << second.output();
  EXPECT_TRUE(second.teacherKey.empty()) << "one key for the database, shown by the first";
  EXPECT_NE(second.output().find("Altri server di classe possono usare lo stesso database"), std::string::npos);

  httplib::Client client = first.Client();
  const Teacher teacher = LogIn(client, first.teacherKey);
  httplib::Client otherClient = second.Client();
  const Teacher otherTeacher = LogIn(otherClient, first.teacherKey);
  const std::string code = NewClass(client, teacher, "Gara");
  ASSERT_EQ(otherClient.Get("/api/classi/" + code)->status, 200) << "the class is on the other server too";
  Board firstBoard(first, code), secondBoard(second, code);
  ASSERT_TRUE(firstBoard.WaitOpen());
  ASSERT_TRUE(secondBoard.WaitOpen());

  constexpr int kPages = 50, kGames = 20;
  // Later games are better on the whole: the ranking changes all the time, and a page told its
  // game's place among games kept after it would be told a wrong one.
  Pages pages({first.port, second.port}, code,
              [](const std::string& name, int n) { return testing_support::ImprovingGame(name, n, kPages * kGames); });
  pages.Start(kPages, kGames);
  pages.Join();
  ASSERT_EQ(pages.acknowledged().size(), static_cast<std::size_t>(kPages * kGames));
  EXPECT_EQ(pages.Count(500), 0);

  // The games as kept: once each, in the order of their numbers.
  const json listed = testing_support::Games(otherClient, otherTeacher, code);
  std::vector<json> games(listed.begin(), listed.end());
  ASSERT_EQ(games.size(), static_cast<std::size_t>(kPages * kGames));
  EXPECT_EQ(testing_support::StoredGames(database).size(), games.size());
  EXPECT_TRUE(std::is_sorted(games.begin(), games.end(),
                             [](const json& a, const json& b) { return a["id"].get<long>() < b["id"].get<long>(); }));

  // Each page's place: its game's among those kept up to it.
  std::map<std::int64_t, std::size_t> index;
  for (std::size_t i = 0; i < games.size(); ++i) index[games[i]["id"].get<std::int64_t>()] = i;
  int answers = 0;
  for (const json& answer : pages.answers()) {
    const std::int64_t id = answer["partita"]["id"];
    ASSERT_TRUE(index.count(id)) << id;
    const Placed then = Place(std::vector<json>(games.begin(), games.begin() + index[id] + 1));
    const auto place = std::find(then.ids.begin() + 1, then.ids.end(), id);
    const json expected = place == then.ids.end() ? json(nullptr) : json(place - then.ids.begin());
    EXPECT_EQ(answer["posto"], expected) << "game " << id;
    ++answers;
  }
  EXPECT_EQ(answers, kPages * kGames);

  // The ranking, the same on both servers, is the one the games give.
  const Placed now = Place(games);
  for (httplib::Client* server : {&client, &otherClient}) {
    const json places = json::parse(server->Get("/api/classi/" + code + "/classifica")->body)["posti"];
    ASSERT_EQ(places.size(), static_cast<std::size_t>(core::kRankingPlaces));
    for (int place = 1; place <= core::kRankingPlaces; ++place) {
      EXPECT_EQ(places[place - 1]["nome"], now.table[place].name) << place;
      EXPECT_EQ(places[place - 1]["punti"].get<float>(), now.table[place].points) << place;
    }
  }
  // Each board was told of every game, whichever server kept it.
  for (Board* board : {&firstBoard, &secondBoard}) {
    EXPECT_TRUE(board->WaitFor(games.back()["id"]));
    std::vector<std::int64_t> told = board->told();
    std::sort(told.begin(), told.end());
    told.erase(std::unique(told.begin(), told.end()), told.end());
    EXPECT_EQ(told.size(), games.size()) << (board == &firstBoard ? "first" : "second");
  }
  EXPECT_EQ(first.Stop(SIGTERM), 0) << first.output();
  EXPECT_EQ(second.Stop(SIGTERM), 0) << second.output();
}

// A game kept by one server reaches the board of the other, and so does the teacher's removal.
TEST(ClassServers, ABoardHearsOfTheGamesAndRemovalsOfAnotherServer) {
  PALINDRETO_NEED_POSTGRES(Cluster());
  const std::string database = Cluster().NewDatabase();
  ClassServerProcess first(database), second(database);
  ASSERT_GT(first.port, 0) << first.output();
  ASSERT_GT(second.port, 0) << second.output();
  httplib::Client client = first.Client();
  const Teacher teacher = LogIn(client, first.teacherKey);
  const std::string code = NewClass(client, teacher, "3B");
  Board board(second, code);
  ASSERT_TRUE(board.WaitOpen());
  const auto sent = Send(client, code, "Ada", "record-ada-0001", FallenGame("Ada", "0.2"));
  ASSERT_EQ(sent->status, 201) << sent->body;
  const std::int64_t id = json::parse(sent->body)["partita"]["id"];
  EXPECT_TRUE(board.WaitFor(id)) << "the other server's board never heard of the game";
  const auto ranking = json::parse(second.Client().Get("/api/classi/" + code + "/classifica")->body);
  EXPECT_EQ(ranking["posti"][0]["nome"], "Ada");
}

// The SQLite database of a class moves into PostgreSQL: its classes, games, ranking and the
// teacher's key, with the numbers of the games; a database that has classes already takes no
// copy, and neither does a database a server is using.
TEST(ClassServers, CopiesAnSqliteDatabaseIntoPostgres) {
  PALINDRETO_NEED_POSTGRES(Cluster());
  testing_support::TempFolder folder;
  const std::string file = (folder / "classe.db").string();
  std::string code, key;
  json before;
  {
    ClassServerProcess server(file);
    ASSERT_GT(server.port, 0) << server.output();
    key = server.teacherKey;
    httplib::Client client = server.Client();
    const Teacher teacher = LogIn(client, key);
    code = NewClass(client, teacher, "3\xC2\xAA B");
    for (const auto& [name, force] : {std::pair{"Ada", "0.1"}, {"Bruno", "0.2"}, {"Carla", "0"}}) {
      ASSERT_EQ(Send(client, code, name, std::string("record-") + name + "-0001", FallenGame(name, force))->status,
                201);
    }
    before = testing_support::Games(client, teacher, code);
    // While the server runs, the file is its own.
    ClassServerProcess copying(file, {"--copia-in", Cluster().NewDatabase()});
    EXPECT_EQ(copying.Wait(), 1);
    EXPECT_NE(copying.output().find("un altro server di classe usa gi\xC3\xA0 il database"), std::string::npos)
        << copying.output();
    EXPECT_EQ(server.Stop(SIGTERM), 0);
  }
  const std::string database = Cluster().NewDatabase();
  ClassServerProcess copy(file, {"--copia-in", database});
  EXPECT_EQ(copy.Wait(), 0) << copy.output();
  EXPECT_NE(copy.output().find("Copiate 1 classi, 3 partite e 1 impostazioni da " + file + " in postgresql://"),
            std::string::npos)
      << copy.output();

  ClassServerProcess server(database);
  ASSERT_GT(server.port, 0) << server.output();
  EXPECT_TRUE(server.teacherKey.empty()) << "the key came with the copy";
  httplib::Client client = server.Client();
  const Teacher teacher = LogIn(client, key);
  EXPECT_EQ(testing_support::Games(client, teacher, code), before);
  const auto sent = Send(client, code, "Dario", "record-dario-01", FallenGame("Dario", "0.3"));
  ASSERT_EQ(sent->status, 201) << sent->body;
  EXPECT_GT(json::parse(sent->body)["partita"]["id"].get<int>(), before.back()["id"].get<int>());

  ClassServerProcess again(file, {"--copia-in", database});
  EXPECT_EQ(again.Wait(), 1);
  EXPECT_NE(again.output().find("la copia va in un database senza classi"), std::string::npos) << again.output();
  EXPECT_EQ(testing_support::Games(client, teacher, code).size(), before.size() + 1);
}

// The settings file holds the options a school's installation keeps; the command line wins over
// it; a line it cannot take is said with its number; a new key goes to the key file, for its
// owner alone, and not to the terminal.
TEST(ClassServers, TakesItsSettingsFileAndKeepsTheKeyInAFile) {
  testing_support::TempFolder folder;
  const std::string keyFile = (folder / "chiave-docente").string();
  folder.Write("classe.conf",
               "# Il server della scuola\n"
               "db = " +
                   (folder / "scuola.db").string() +
                   "\n"
                   "\n"
                   "file-chiave = " +
                   keyFile +
                   "\n"
                   "connessioni-per-indirizzo = 50\n"
                   "porta = 1\n");
  ClassServerProcess server((folder / "ignored.db").string(), {"--impostazioni", (folder / "classe.conf").string(),
                                                               "--db", (folder / "given.db").string()});
  ASSERT_GT(server.port, 1) << "--porta 0 of the command line wins: " << server.output();
  EXPECT_TRUE(server.teacherKey.empty()) << server.output();
  EXPECT_NE(server.output().find("Chiave del docente nel file " + keyFile), std::string::npos) << server.output();
  EXPECT_TRUE(std::filesystem::exists(folder / "given.db")) << "--db of the command line wins";
  EXPECT_FALSE(std::filesystem::exists(folder / "scuola.db"));
  struct stat info {};
  ASSERT_EQ(stat(keyFile.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  std::string key = folder.Read("chiave-docente");
  ASSERT_EQ(key.size(), 20u) << key;
  key.pop_back();
  httplib::Client client = server.Client();
  EXPECT_EQ(client.Post("/api/docente/accesso", json{{"chiave", key}}.dump(), "application/json")->status, 200);
  EXPECT_EQ(server.Stop(SIGTERM), 0);

  // A new key, made with the service stopped: into the key file, and nothing served.
  ClassServerProcess renew((folder / "ignored.db").string(), {"--impostazioni", (folder / "classe.conf").string(),
                                                              "--db", (folder / "given.db").string(), "--solo-chiave"});
  EXPECT_EQ(renew.Wait(), 0) << renew.output();
  EXPECT_EQ(renew.output().find("Gli studenti"), std::string::npos) << renew.output();
  std::string renewed = folder.Read("chiave-docente");
  ASSERT_EQ(renewed.size(), 20u);
  renewed.pop_back();
  EXPECT_NE(renewed, key);
  ClassServerProcess again((folder / "given.db").string());
  httplib::Client againClient = again.Client();
  EXPECT_EQ(againClient.Post("/api/docente/accesso", json{{"chiave", renewed}}.dump(), "application/json")->status,
            200);
  EXPECT_EQ(againClient.Post("/api/docente/accesso", json{{"chiave", key}}.dump(), "application/json")->status, 403);
  EXPECT_EQ(again.Stop(SIGTERM), 0);

  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"porta = 80\nporta 81\n", "classe.conf\", riga 2: non \xC3\xA8 una riga \"nome = valore\""},
      {"nuova-chiave = si\n", "riga 1: \"nuova-chiave\" non \xC3\xA8 un'impostazione del server"},
      {"\n\nconnessioni = molte\n", "riga 3: connessioni: \"molte\" non \xC3\xA8 un numero intero"},
  };
  for (const Case& c : cases) {
    folder.Write("classe.conf", c.text);
    ClassServerProcess wrong((folder / "given.db").string(), {"--impostazioni", (folder / "classe.conf").string()});
    EXPECT_EQ(wrong.Wait(), 1) << c.text;
    EXPECT_NE(wrong.output().find(c.message), std::string::npos) << wrong.output();
  }
}

}  // namespace
