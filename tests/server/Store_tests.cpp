// The store's behaviour, run on every implementation of the Store interface.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "server/SqliteStore.h"
#include "server/Store.h"
#include "tests/support/Stores.h"
#include "tests/support/TempFolder.h"

namespace server {
namespace {

using testing_support::StoreKind;

// Each TEST_P below runs once for every StoreKind listed at the end of the file, so a test may
// rely only on what the Store interface promises, not on one database's habits.
class StoreTest : public testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override { PALINDRETO_NEED_STORE(GetParam()); }
  // Each call opens the store kept for the same folder, so a second call in one test finds what
  // the first one saved.
  std::unique_ptr<Store> Open() { return GetParam().open(folder_.path().string()); }

  // The tests vary only what the store decides on: the class, the record id, the player, the
  // points and the hash of the forces. The rest is fixed, and the game's own id is left for the
  // store to give.
  static GameInfo Game(std::int64_t classId, const std::string& recordId, const std::string& player, float points,
                       const std::string& forces) {
    GameInfo game;
    game.classId = classId;
    game.recordId = recordId;
    game.player = player;
    game.received = "2026-12-24T10:00:00Z";
    game.outcome = "stabilizzato";
    game.hundredths = 295;
    game.points = points;
    game.forcesHash = forces;
    game.record = "# Il Palindreto,1.1.0\n";
    return game;
  }

  // A member of the fixture, so it outlives the stores, which are locals of the test bodies: they
  // close before the folder goes.
  testing_support::TempFolder folder_;
};

TEST_P(StoreTest, ANewStoreHasTheSchemaAndNoClasses) {
  auto store = Open();
  EXPECT_EQ(store->SchemaVersion(), kSchemaVersion);
  EXPECT_TRUE(store->Classes().empty());
  // A setting never written comes back empty, not as an error.
  EXPECT_FALSE(store->Setting("chiave"));
}

TEST_P(StoreTest, ClassesAreMadeFoundRenamedClosedAndDeleted) {
  auto store = Open();
  const auto made = store->CreateClass("K7QD", "3\xC2\xAA B", "2026-12-24T09:00:00Z");
  ASSERT_TRUE(made);
  EXPECT_FALSE(store->CreateClass("K7QD", "altra", "2026-12-24T09:00:00Z")) << "a code is taken once";
  ASSERT_TRUE(store->FindClass("K7QD"));
  // What CreateClass returns must equal what is read back, its number included.
  EXPECT_EQ(*store->FindClass("K7QD"), *made);
  EXPECT_FALSE(store->FindClass("k7qd")) << "codes are compared as they are";

  EXPECT_TRUE(store->RenameClass(made->id, "4\xC2\xAA B"));
  EXPECT_TRUE(store->SetClassOpen(made->id, false));
  const auto changed = store->FindClass("K7QD");
  EXPECT_EQ(changed->name, "4\xC2\xAA B");
  EXPECT_FALSE(changed->open);

  GameInfo kept;
  // The same game is sent again once the class is open and is then Added, which shows that the
  // refusal stored nothing: a trace of it would give SameRecord.
  ASSERT_EQ(store->AddGame(Game(made->id, "record-0001", "Ada", 8705, "f1"), &kept), AddGameResult::ClassClosed)
      << "a closed class takes no game";
  store->SetClassOpen(made->id, true);
  ASSERT_EQ(store->AddGame(Game(made->id, "record-0001", "Ada", 8705, "f1"), &kept), AddGameResult::Added);
  EXPECT_TRUE(store->DeleteClass(made->id));
  EXPECT_FALSE(store->FindClass("K7QD"));
  EXPECT_TRUE(store->Games(made->id, false).empty()) << "a class's games go with it";
  // Changes to a class that is gone report false instead of throwing, so a caller can tell that
  // nothing was changed.
  EXPECT_FALSE(store->RenameClass(made->id, "x"));
  EXPECT_FALSE(store->DeleteClass(made->id));
}

TEST_P(StoreTest, AGameIsTakenOnceAndACopyIsFound) {
  auto store = Open();
  const auto info = *store->CreateClass("K7QD", "3B", "2026-12-24T09:00:00Z");
  GameInfo kept;
  ASSERT_EQ(store->AddGame(Game(info.id, "record-0001", "Ada", 8705, "forces-a"), &kept), AddGameResult::Added);
  // The number of the one game stored, which both kinds of duplicate below must point back to.
  const std::int64_t first = kept.id;

  struct Case {
    const char* what;
    GameInfo game;
    AddGameResult expected;
  };
  // The first case matches in both record id and forces and must be SameRecord, so the record id
  // is decided before the forces. The second has a new id and another player but the same forces,
  // and is a Copy. A class that does not exist answers like a closed one.
  const Case cases[] = {
      {"the same record again", Game(info.id, "record-0001", "Ada", 8705, "forces-a"), AddGameResult::SameRecord},
      {"another record with the same forces", Game(info.id, "record-0002", "Bruno", 8705, "forces-a"),
       AddGameResult::Copy},
      {"a class that is not there", Game(info.id + 99, "record-0003", "Ada", 10, "forces-c"),
       AddGameResult::ClassClosed},
  };
  for (const Case& c : cases) {
    GameInfo found;
    EXPECT_EQ(store->AddGame(c.game, &found), c.expected) << c.what;
    if (c.expected != AddGameResult::ClassClosed) {
      // For a duplicate the store fills in the game it already holds, not the one offered.
      EXPECT_EQ(found.id, first) << c.what;
    }
  }
  store->SetClassOpen(info.id, false);
  EXPECT_EQ(store->AddGame(Game(info.id, "record-0004", "Ada", 10, "forces-d"), &kept), AddGameResult::ClassClosed);

  const auto games = store->Games(info.id, true);
  // Five games were offered in all and one is kept.
  ASSERT_EQ(games.size(), 1u);
  EXPECT_EQ(games[0].player, "Ada");
  EXPECT_EQ(games[0].points, 8705);
  EXPECT_EQ(games[0].record, "# Il Palindreto,1.1.0\n");
  EXPECT_TRUE(store->Games(info.id, false)[0].record.empty()) << "records only where asked for";
}

TEST_P(StoreTest, GamesAreRemovedByIdByPlayerAndByAgeAndTheRankingIsReset) {
  auto store = Open();
  const auto a = *store->CreateClass("AAAA", "A", "2026-12-24T09:00:00Z");
  const auto b = *store->CreateClass("BBBB", "B", "2026-12-24T09:00:00Z");
  GameInfo kept;
  store->AddGame(Game(a.id, "record-0001", "Ada", 100, "1"), &kept);
  // Taken now because the next AddGame overwrites kept.
  const std::int64_t adaFirst = kept.id;
  store->AddGame(Game(a.id, "record-0002", "Ada", 200, "2"), &kept);
  store->AddGame(Game(a.id, "record-0003", "Bruno", 300, "3"), &kept);
  GameInfo old = Game(b.id, "record-0004", "Ada", 400, "4");
  // Times are texts in one fixed UTC form, whose alphabetical order is also their order in time,
  // so this one falls before 1 December.
  old.received = "2026-11-01T10:00:00Z";
  store->AddGame(old, &kept);

  EXPECT_TRUE(store->RemoveGame(adaFirst));
  EXPECT_FALSE(store->RemoveGame(adaFirst));
  // Ada had two games in this class and one was just removed by id, so one is left to count.
  EXPECT_EQ(store->RemovePlayer(a.id, "Ada"), 1) << "the other class's Ada stays";
  ASSERT_EQ(store->Games(a.id, false).size(), 1u);
  EXPECT_EQ(store->Games(a.id, false)[0].player, "Bruno");

  store->ResetRanking(a.id);
  // A reset keeps the game and only takes it out of the ranking, and only for the class named.
  EXPECT_FALSE(store->Games(a.id, false)[0].ranked);
  EXPECT_TRUE(store->Games(b.id, false)[0].ranked);

  // The game of 1 November goes, in whichever class it is. Bruno's of 24 December stays, though it
  // is no longer ranked.
  EXPECT_EQ(store->RemoveGamesBefore("2026-12-01T00:00:00Z"), 1);
  EXPECT_TRUE(store->Games(b.id, false).empty());
  EXPECT_EQ(store->Games(a.id, false).size(), 1u);
}

TEST_P(StoreTest, SettingsAndGamesLastAcrossAReopening) {
  std::int64_t classId = 0;
  {
    // The inner block destroys this store before the next one opens, so the values read below come
    // from the database and not from memory.
    auto store = Open();
    store->SetSetting("chiave", "pbkdf2-sha256$1$00$00");
    // Setting a name again replaces its value, and the second value must be the one that lasts.
    store->SetSetting("chiave", "pbkdf2-sha256$2$00$00");
    classId = store->CreateClass("K7QD", "3B", "2026-12-24T09:00:00Z")->id;
    GameInfo kept;
    store->AddGame(Game(classId, "record-0001", "Ada", 8705, "f"), &kept);
  }
  auto store = Open();
  EXPECT_EQ(store->Setting("chiave"), "pbkdf2-sha256$2$00$00");
  ASSERT_EQ(store->Games(classId, false).size(), 1u);
  EXPECT_EQ(store->Games(classId, false)[0].recordId, "record-0001");
}

TEST_P(StoreTest, TextsWithQuotesAndSqlAreKeptAsTheyAre) {
  auto store = Open();
  // If the name were pasted into the SQL, its quote would end the text and the rest would run as a
  // command. The AddGame at the end needs the games table still there.
  const std::string name = "x'); DROP TABLE games; --";
  const auto info = store->CreateClass("K7QD", name, "2026-12-24T09:00:00Z");
  ASSERT_TRUE(info);
  EXPECT_EQ(store->FindClass("K7QD")->name, name);
  // Pasted into a query, this code would match every class; as a plain value it matches none.
  EXPECT_FALSE(store->FindClass("' OR '1'='1"));
  GameInfo kept;
  EXPECT_EQ(store->AddGame(Game(info->id, "record-0001", "Ada", 1, "f"), &kept), AddGameResult::Added);
}

TEST_P(StoreTest, ASettingIsAddedOnceAndAllAreListed) {
  auto store = Open();
  EXPECT_TRUE(store->AddSetting("chiave", "first"));
  // AddSetting leaves a value that is already there and says so with false, while SetSetting
  // overwrites. Two servers starting together on one database can thus agree on the first key.
  EXPECT_FALSE(store->AddSetting("chiave", "second")) << "a key made by another server stays";
  store->SetSetting("giorni", "30");
  EXPECT_EQ(store->Setting("chiave"), "first");
  EXPECT_EQ(store->Settings(),
            (std::vector<std::pair<std::string, std::string>>{{"chiave", "first"}, {"giorni", "30"}}));
}

// The copy of an SQLite database (the one a school had) into this store: everything, with its
// numbers, and nothing into a store that has classes.
TEST_P(StoreTest, CopiesAnotherStoreWhole) {
  // The source is an SQLite file whichever store is under test, in a folder apart from the one
  // Open uses.
  testing_support::TempFolder sourceFolder;
  SqliteStore source((sourceFolder / "classe.db").string());
  source.SetSetting("chiave", "pbkdf2-sha256$1$00$00");
  source.SetSetting("giorni", "30");
  const auto a = *source.CreateClass("AAAA", "3\xC2\xAA A", "2026-12-01T09:00:00Z");
  const auto b = *source.CreateClass("BBBB", "B", "2026-12-02T09:00:00Z");
  // Made and deleted at once, so it must not turn up in the copy: two classes are counted, not
  // three.
  source.DeleteClass(source.CreateClass("CCCC", "gone", "2026-12-03T09:00:00Z")->id);
  GameInfo kept;
  source.AddGame(Game(a.id, "record-0001", "Ada", 8705, "1"), &kept);
  // This removed game must not be copied either, which leaves Bruno, Carla and Dario: three games.
  source.RemoveGame(kept.id);
  source.AddGame(Game(a.id, "record-0002", "Bruno", 120.5f, "2"), &kept);
  source.AddGame(Game(b.id, "record-0003", "Carla", 300, "3"), &kept);
  // Only Carla's game is in the class yet. Dario's, added later, stays ranked, so the copy meets
  // both states.
  source.ResetRanking(b.id);
  GameInfo binary = Game(b.id, "record-0004", "Dario", 7, "4");
  // The length of 6 is given because the string would otherwise end at its zero byte. With the
  // 0xFF, which is not valid UTF-8, it shows that records are copied as bytes, not as text.
  binary.record = std::string("# \0\xFF\r\n", 6);
  source.AddGame(binary, &kept);

  auto store = Open();
  const CopyCount copied = store->CopyFrom(source);
  EXPECT_EQ(copied.classes, 2);
  EXPECT_EQ(copied.games, 3);
  EXPECT_EQ(copied.settings, 2);
  EXPECT_EQ(store->Classes(), source.Classes()) << "the classes with their numbers";
  for (const ClassInfo& info : source.Classes()) {
    EXPECT_EQ(store->Games(info.id, true), source.Games(info.id, true)) << info.code << ": the games as they were";
  }
  EXPECT_EQ(store->Settings(), source.Settings());
  // What comes after the copy is numbered after what it copied.
  const auto next = store->CreateClass("DDDD", "D", "2026-12-04T09:00:00Z");
  ASSERT_TRUE(next);
  // Rows copied with their own numbers do not move a database's counter by themselves. A counter
  // left behind would hand out a number already in use.
  EXPECT_GT(next->id, b.id);
  ASSERT_EQ(store->AddGame(Game(a.id, "record-0005", "Elena", 1, "5"), &kept), AddGameResult::Added);
  EXPECT_GT(kept.id, source.Games(b.id, false).back().id);

  // A second copy finds classes there, and changes nothing.
  try {
    // The store now has AAAA, BBBB and DDDD, the 3 classes the message must name. If no exception
    // comes, the next line fails the test.
    store->CopyFrom(source);
    ADD_FAILURE() << "copied into a store with classes";
  } catch (const StoreError& error) {
    EXPECT_NE(std::string(error.what()).find("ha gi\xC3\xA0 3 classi"), std::string::npos) << error.what();
  }
  // Still three classes, so the refusal came before anything was written.
  EXPECT_EQ(store->Classes().size(), 3u);
}

// A new implementation is put through all the tests above by adding its StoreKind here.
INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, testing::Values(testing_support::kSqlite, testing_support::kPostgres),
                         testing_support::StoreName);

}  // namespace
}  // namespace server
