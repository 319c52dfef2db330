// The PostgreSQL store's own duties: databases it refuses and names without their password, the
// schema's upgrade, several servers on one database (their changes told to one another, games
// taken once however many add them at once), and a database that goes away and comes back.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/PgStore.h"
#include "tests/support/PostgresCluster.h"

namespace server {
namespace {

using testing_support::PostgresCluster;

testing_support::PostgresCluster& Cluster() { return PostgresCluster::Shared(); }

GameInfo Game(std::int64_t classId, const std::string& recordId, const std::string& forces) {
  GameInfo game;
  game.classId = classId;
  game.recordId = recordId;
  game.player = "Ada";
  game.received = "2026-12-24T10:00:00Z";
  game.outcome = "stabilizzato";
  game.hundredths = 295;
  game.points = 8705;
  game.forcesHash = forces;
  game.record = "# Il Palindreto,1.1.0\n";
  return game;
}

// What a store's listener heard, waited for.
class Heard {
 public:
  std::function<void(const std::vector<StoreChange>&)> Listener() {
    return [this](const std::vector<StoreChange>& changes) {
      std::lock_guard lock(mutex_);
      changes_.insert(changes_.end(), changes.begin(), changes.end());
      arrived_.notify_all();
    };
  }
  // Waits up to 10 s for a change that matches; whether it came.
  bool WaitFor(const std::function<bool(const StoreChange&)>& match) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, std::chrono::seconds(10), [&] {
      for (const StoreChange& change : changes_) {
        if (match(change)) return true;
      }
      return false;
    });
  }
  std::vector<StoreChange> changes() {
    std::lock_guard lock(mutex_);
    return changes_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<StoreChange> changes_;
};

// Waits up to 10 s until count connections listen on the database; whether they do.
bool WaitForListeners(const std::string& uri, int count) {
  const std::string query =
      "SELECT count(*) FROM pg_stat_activity WHERE query LIKE 'LISTEN%' AND datname = "
      "current_database()";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (Cluster().Sql(query, uri) != std::to_string(count)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

TEST(PgStore, TellsWhichDatabasesUriItTakes) {
  EXPECT_TRUE(IsPostgresUri("postgresql://scuola.example/palindreto"));
  EXPECT_TRUE(IsPostgresUri("postgres:///palindreto?host=/run/postgresql"));
  EXPECT_FALSE(IsPostgresUri("palindreto-classe.db"));
  EXPECT_FALSE(IsPostgresUri("/srv/postgresql://x.db"));
}

TEST(PgStore, RefusesDatabasesItCannotUseNamingThemWithoutTheirPassword) {
  PALINDRETO_NEED_POSTGRES(Cluster());
  struct Case {
    const char* what;
    std::string sql;  // run on a new database first
    const char* message;
  };
  const Case cases[] = {
      {"another program's tables", "CREATE TABLE games (score integer)",
       "non \xC3\xA8 un database del server di classe"},
      {"a newer schema", "CREATE TABLE palindreto_schema (version integer); INSERT INTO palindreto_schema VALUES (99)",
       "versione 99"},
  };
  for (const Case& c : cases) {
    const std::string uri = Cluster().NewDatabase();
    Cluster().Sql(c.sql, uri);
    try {
      PgStore store(uri);
      ADD_FAILURE() << c.what << ": opened";
    } catch (const StoreError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find("postgresql://palindreto@/"), std::string::npos) << c.what << ": " << message;
      EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
    }
  }
  // A database in another encoding would turn the names it cannot hold into faults later.
  Cluster().Sql("CREATE DATABASE latin ENCODING 'LATIN1' TEMPLATE template0 LC_COLLATE 'C' LC_CTYPE 'C'");
  try {
    PgStore store(Cluster().Uri("latin"));
    ADD_FAILURE() << "a LATIN1 database opened";
  } catch (const StoreError& error) {
    EXPECT_NE(std::string(error.what()).find("LATIN1, non in UTF8"), std::string::npos) << error.what();
  }
  // No server there: the message names the database and keeps its password to itself.
  testing_support::TempFolder nowhere;
  const std::string unreachable = "postgresql://ada:segreto@/palindreto?host=" + nowhere.path().string();
  try {
    PgStore store(unreachable);
    ADD_FAILURE() << "opened a database that is not there";
  } catch (const StoreError& error) {
    const std::string message = error.what();
    EXPECT_EQ(message.find("segreto"), std::string::npos) << message;
    EXPECT_NE(message.find("postgresql://ada@/palindreto?host=" + nowhere.path().string()), std::string::npos)
        << message;
    EXPECT_NE(message.find("non si raggiunge"), std::string::npos) << message;
  }
}

TEST(PgStore, UpgradesADatabaseOfTheFirstSchemaKeepingItsGames) {
  PALINDRETO_NEED_POSTGRES(Cluster());
  const std::string uri = Cluster().NewDatabase();
  Cluster().Sql(std::string(PgSchemaStep(1)) +
                    "CREATE TABLE palindreto_schema (version integer NOT NULL);"
                    "INSERT INTO palindreto_schema VALUES (1);"
                    "INSERT INTO classes (code, name, created) VALUES ('K7QD', '3B', '2026-12-01T08:00:00Z');"
                    "INSERT INTO games (class_id, record_id, player, received, outcome, hundredths, points,"
                    " forces_hash, record) VALUES (1, 'record-0001', 'Ada', '2026-12-01T08:10:00Z', 'stabilizzato',"
                    " 295, 8705, 'f', '\\x23');",
                uri);
  PgStore store(uri);
  EXPECT_EQ(store.SchemaVersion(), kSchemaVersion);
  const auto games = store.Games(store.FindClass("K7QD")->id, true);
  ASSERT_EQ(games.size(), 1u);
  EXPECT_EQ(games[0].player, "Ada");
  EXPECT_EQ(games[0].points, 8705);
  EXPECT_TRUE(games[0].ranked) << "a game of before the reset column counts";
  EXPECT_EQ(games[0].record, "#");
}

// Two servers on one database: each hears the other's changes (never its own), with the class and
// the game; a listening connection cut off comes back and says that anything may have changed.
TEST(PgStore, ServersOnOneDatabaseHearOfEachOthersChanges) {
  PALINDRETO_NEED_POSTGRES(Cluster());
  const std::string uri = Cluster().NewDatabase();
  PgStore first(uri), second(uri);
  Heard firstHeard, secondHeard;
  first.WatchOthers(firstHeard.Listener());
  second.WatchOthers(secondHeard.Listener());
  ASSERT_TRUE(WaitForListeners(uri, 2));

  const ClassInfo info = *first.CreateClass("K7QD", "3B", "2026-12-24T09:00:00Z");
  GameInfo kept;
  ASSERT_EQ(first.AddGame(Game(info.id, "record-0001", "f1"), &kept), AddGameResult::Added);
  const std::int64_t firstGame = kept.id;
  EXPECT_TRUE(secondHeard.WaitFor([&](const StoreChange& c) { return c.classId == info.id && c.gameId == firstGame; }));
  ASSERT_EQ(second.AddGame(Game(info.id, "record-0002", "f2"), &kept), AddGameResult::Added);
  const std::int64_t secondGame = kept.id;
  EXPECT_TRUE(firstHeard.WaitFor([&](const StoreChange& c) { return c.gameId == secondGame; }));
  second.ResetRanking(info.id);
  EXPECT_TRUE(firstHeard.WaitFor([&](const StoreChange& c) { return c.classId == info.id && c.gameId == 0; }));
  for (const StoreChange& change : firstHeard.changes()) EXPECT_NE(change.gameId, firstGame) << "its own game";
  for (const StoreChange& change : secondHeard.changes()) EXPECT_NE(change.gameId, secondGame) << "its own game";

  // The listening connections cut off, as a restart of the database would.
  Cluster().Sql("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE query LIKE 'LISTEN%'", uri);
  EXPECT_TRUE(secondHeard.WaitFor([](const StoreChange& c) { return c.classId == 0; }));
  ASSERT_TRUE(WaitForListeners(uri, 2));
  ASSERT_EQ(first.AddGame(Game(info.id, "record-0003", "f3"), &kept), AddGameResult::Added);
  EXPECT_TRUE(secondHeard.WaitFor([&](const StoreChange& c) { return c.gameId == kept.id; })) << "it listens again";
}

// Many threads of two servers add the same games at once, starting on an empty database: its
// schema is made once, and each game is taken once, numbered in the order it was kept.
TEST(PgStore, GamesAddedAtOnceByTwoServersAreEachTakenOnce) {
  PALINDRETO_NEED_POSTGRES(Cluster());
  const std::string uri = Cluster().NewDatabase();
  std::unique_ptr<PgStore> stores[2];
  std::thread opening([&] { stores[1] = std::make_unique<PgStore>(uri); });
  stores[0] = std::make_unique<PgStore>(uri);
  opening.join();
  const ClassInfo info = *stores[0]->CreateClass("K7QD", "3B", "2026-12-24T09:00:00Z");
  constexpr int kGames = 40;
  std::atomic<int> added = 0, same = 0;
  std::vector<std::thread> threads;
  threads.reserve(16);
  for (int t = 0; t < 16; ++t) {
    threads.emplace_back([&, t] {
      for (int g = 0; g < kGames; ++g) {
        GameInfo kept;
        const auto result =
            stores[t % 2]->AddGame(Game(info.id, "record-" + std::to_string(1000 + g), std::to_string(g)), &kept);
        added += result == AddGameResult::Added;
        same += result == AddGameResult::SameRecord;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(added, kGames);
  EXPECT_EQ(same, 15 * kGames);
  const std::vector<GameInfo> games = stores[1]->Games(info.id, false);
  ASSERT_EQ(games.size(), static_cast<std::size_t>(kGames));
  EXPECT_EQ(Cluster().Sql("SELECT count(*) FROM palindreto_schema", uri), "1");
}

// The database stopped: every call is a StoreError that names it; started again, the store goes
// on with new connections, without a restart of its own.
TEST(PgStore, ADatabaseThatGoesAwayIsAFaultUntilItComesBack) {
  PostgresCluster cluster;
  PALINDRETO_NEED_POSTGRES(cluster);
  const std::string uri = cluster.NewDatabase();
  PgStore store(uri);
  const ClassInfo info = *store.CreateClass("K7QD", "3B", "2026-12-24T09:00:00Z");
  GameInfo kept;
  ASSERT_EQ(store.AddGame(Game(info.id, "record-0001", "f1"), &kept), AddGameResult::Added);

  ASSERT_TRUE(cluster.Stop());
  for (int i = 0; i < 3; ++i) {
    try {
      store.AddGame(Game(info.id, "record-0002", "f2"), &kept);
      ADD_FAILURE() << "a game added to a database that is not there";
    } catch (const StoreError& error) {
      EXPECT_NE(std::string(error.what()).find("postgresql://palindreto@/"), std::string::npos) << error.what();
    }
  }
  ASSERT_TRUE(cluster.Start());
  // Every connection kept from before broke with the database: none of them is a fault now.
  for (int i = 0; i < 2 * PgStore::kConnections; ++i) EXPECT_TRUE(store.FindClass("K7QD")) << i;
  EXPECT_EQ(store.AddGame(Game(info.id, "record-0002", "f2"), &kept), AddGameResult::Added);
  EXPECT_EQ(store.Games(info.id, false).size(), 2u);
}

}  // namespace
}  // namespace server
