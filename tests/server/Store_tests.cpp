// The store's behaviour, run on every implementation of the Store interface.
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "server/SqliteStore.h"
#include "server/Store.h"
#include "tests/support/TempFolder.h"

namespace server {
namespace {

struct StoreKind {
  std::string name;
  std::function<std::unique_ptr<Store>(const std::string& folder)> open;
};

std::string Printable(const testing::TestParamInfo<StoreKind>& info) { return info.param.name; }

class StoreTest : public testing::TestWithParam<StoreKind> {
 protected:
  std::unique_ptr<Store> Open() { return GetParam().open(folder_.path().string()); }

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

  testing_support::TempFolder folder_;
};

TEST_P(StoreTest, ANewStoreHasTheSchemaAndNoClasses) {
  auto store = Open();
  EXPECT_EQ(store->SchemaVersion(), kSchemaVersion);
  EXPECT_TRUE(store->Classes().empty());
  EXPECT_FALSE(store->Setting("chiave"));
}

TEST_P(StoreTest, ClassesAreMadeFoundRenamedClosedAndDeleted) {
  auto store = Open();
  const auto made = store->CreateClass("K7QD", "3\xC2\xAA B", "2026-12-24T09:00:00Z");
  ASSERT_TRUE(made);
  EXPECT_FALSE(store->CreateClass("K7QD", "altra", "2026-12-24T09:00:00Z")) << "a code is taken once";
  ASSERT_TRUE(store->FindClass("K7QD"));
  EXPECT_EQ(*store->FindClass("K7QD"), *made);
  EXPECT_FALSE(store->FindClass("k7qd")) << "codes are compared as they are";

  EXPECT_TRUE(store->RenameClass(made->id, "4\xC2\xAA B"));
  EXPECT_TRUE(store->SetClassOpen(made->id, false));
  const auto changed = store->FindClass("K7QD");
  EXPECT_EQ(changed->name, "4\xC2\xAA B");
  EXPECT_FALSE(changed->open);

  GameInfo kept;
  ASSERT_EQ(store->AddGame(Game(made->id, "record-0001", "Ada", 8705, "f1"), &kept), AddGameResult::ClassClosed)
      << "a closed class takes no game";
  store->SetClassOpen(made->id, true);
  ASSERT_EQ(store->AddGame(Game(made->id, "record-0001", "Ada", 8705, "f1"), &kept), AddGameResult::Added);
  EXPECT_TRUE(store->DeleteClass(made->id));
  EXPECT_FALSE(store->FindClass("K7QD"));
  EXPECT_TRUE(store->Games(made->id, false).empty()) << "a class's games go with it";
  EXPECT_FALSE(store->RenameClass(made->id, "x"));
  EXPECT_FALSE(store->DeleteClass(made->id));
}

TEST_P(StoreTest, AGameIsTakenOnceAndACopyIsFound) {
  auto store = Open();
  const auto info = *store->CreateClass("K7QD", "3B", "2026-12-24T09:00:00Z");
  GameInfo kept;
  ASSERT_EQ(store->AddGame(Game(info.id, "record-0001", "Ada", 8705, "forces-a"), &kept), AddGameResult::Added);
  const std::int64_t first = kept.id;

  struct Case {
    const char* what;
    GameInfo game;
    AddGameResult expected;
  };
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
      EXPECT_EQ(found.id, first) << c.what;
    }
  }
  store->SetClassOpen(info.id, false);
  EXPECT_EQ(store->AddGame(Game(info.id, "record-0004", "Ada", 10, "forces-d"), &kept), AddGameResult::ClassClosed);

  const auto games = store->Games(info.id, true);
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
  const std::int64_t adaFirst = kept.id;
  store->AddGame(Game(a.id, "record-0002", "Ada", 200, "2"), &kept);
  store->AddGame(Game(a.id, "record-0003", "Bruno", 300, "3"), &kept);
  GameInfo old = Game(b.id, "record-0004", "Ada", 400, "4");
  old.received = "2026-11-01T10:00:00Z";
  store->AddGame(old, &kept);

  EXPECT_TRUE(store->RemoveGame(adaFirst));
  EXPECT_FALSE(store->RemoveGame(adaFirst));
  EXPECT_EQ(store->RemovePlayer(a.id, "Ada"), 1) << "the other class's Ada stays";
  ASSERT_EQ(store->Games(a.id, false).size(), 1u);
  EXPECT_EQ(store->Games(a.id, false)[0].player, "Bruno");

  store->ResetRanking(a.id);
  EXPECT_FALSE(store->Games(a.id, false)[0].ranked);
  EXPECT_TRUE(store->Games(b.id, false)[0].ranked);

  EXPECT_EQ(store->RemoveGamesBefore("2026-12-01T00:00:00Z"), 1);
  EXPECT_TRUE(store->Games(b.id, false).empty());
  EXPECT_EQ(store->Games(a.id, false).size(), 1u);
}

TEST_P(StoreTest, SettingsAndGamesLastAcrossAReopening) {
  std::int64_t classId = 0;
  {
    auto store = Open();
    store->SetSetting("chiave", "pbkdf2-sha256$1$00$00");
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
  const std::string name = "x'); DROP TABLE games; --";
  const auto info = store->CreateClass("K7QD", name, "2026-12-24T09:00:00Z");
  ASSERT_TRUE(info);
  EXPECT_EQ(store->FindClass("K7QD")->name, name);
  EXPECT_FALSE(store->FindClass("' OR '1'='1"));
  GameInfo kept;
  EXPECT_EQ(store->AddGame(Game(info->id, "record-0001", "Ada", 1, "f"), &kept), AddGameResult::Added);
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreTest,
                         testing::Values(StoreKind{"SQLite",
                                                   [](const std::string& folder) {
                                                     return std::make_unique<SqliteStore>(folder + "/classe.db");
                                                   }}),
                         Printable);

}  // namespace
}  // namespace server
