// The SQLite store's own duties: its journal and commits, the schema's upgrade, files it refuses.
#include <gtest/gtest.h>
#include <string>

#include <sqlite3.h>

#include "server/SqliteStore.h"
#include "tests/support/TempFolder.h"

namespace server {
namespace {

// Runs sql on the file with SQLite itself, as another program would; the first column of the
// last row it gives, as text.
std::string Sql(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  std::string value;
  char* error = nullptr;
  const int status = sqlite3_exec(
      db, sql.c_str(),
      [](void* out, int, char** columns, char**) {
        *static_cast<std::string*>(out) = columns[0] != nullptr ? columns[0] : "";
        return 0;
      },
      &value, &error);
  EXPECT_EQ(status, SQLITE_OK) << (error != nullptr ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
  return value;
}

TEST(SqliteStore, KeepsAJournalAheadAndTheSchemaVersion) {
  testing_support::TempFolder folder;
  SqliteStore store((folder / "classe.db").string());
  EXPECT_EQ(Sql((folder / "classe.db").string(), "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(Sql((folder / "classe.db").string(), "PRAGMA user_version"), std::to_string(kSchemaVersion));
}

TEST(SqliteStore, UpgradesADatabaseOfTheFirstSchemaKeepingItsGames) {
  testing_support::TempFolder folder;
  const std::string file = (folder / "classe.db").string();
  // A database as the first version of the server left it.
  Sql(file, std::string(SchemaStep(1)) +
                "INSERT INTO classes (code, name, open, created) VALUES ('K7QD', '3B', 1, '2026-12-01T08:00:00Z');"
                "INSERT INTO games (class_id, record_id, player, received, outcome, hundredths, points, forces_hash,"
                " record) VALUES (1, 'record-0001', 'Ada', '2026-12-01T08:10:00Z', 'stabilizzato', 295, 8705,"
                " 'f', x'23');"
                "PRAGMA application_id=1346456649; PRAGMA user_version=1;");

  SqliteStore store(file);
  EXPECT_EQ(store.SchemaVersion(), kSchemaVersion);
  const auto games = store.Games(store.FindClass("K7QD")->id, true);
  ASSERT_EQ(games.size(), 1u);
  EXPECT_EQ(games[0].player, "Ada");
  EXPECT_EQ(games[0].points, 8705);
  EXPECT_TRUE(games[0].ranked) << "a game of before the reset column counts";
  EXPECT_EQ(games[0].record, "#");
}

TEST(SqliteStore, RefusesFilesThatAreNotItsDatabaseNamingThem) {
  struct Case {
    const char* what;
    std::string sql;    // run on the file first (empty: bytes instead)
    std::string bytes;  // written as the file
    const char* message;
  };
  const Case cases[] = {
      {"a text file", "", "classgio\r\n", "not a database"},
      {"another program's database", "CREATE TABLE notes (text TEXT);", "", "non \xC3\xA8 un database del server"},
      {"a newer schema", "PRAGMA application_id=1346456649; PRAGMA user_version=99;", "", "versione 99"},
  };
  for (const Case& c : cases) {
    testing_support::TempFolder folder;
    const std::string file = (folder / "classe.db").string();
    if (c.sql.empty()) {
      folder.Write("classe.db", std::string(4096, 'x'));
    } else {
      Sql(file, c.sql);
    }
    try {
      SqliteStore store(file);
      ADD_FAILURE() << c.what << ": opened";
    } catch (const StoreError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(file), std::string::npos) << c.what << ": " << message;
      EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
    }
  }
}

}  // namespace
}  // namespace server
