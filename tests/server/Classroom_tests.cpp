// A class's games: what is verified, refused and placed, by the game's own ranking rules.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "server/Classroom.h"
#include "tests/support/PlayedGames.h"
#include "tests/support/RecordFixtures.h"
#include "tests/support/Stores.h"
#include "tests/support/TempFolder.h"

namespace server {
namespace {

using testing_support::FallenGame;
using testing_support::LawTypedTo;
using testing_support::PlayedGame;

// The classes on each store.
class ClassroomTest : public testing::TestWithParam<testing_support::StoreKind> {
 protected:
  void SetUp() override {
    PALINDRETO_NEED_STORE(GetParam());
    store_ = GetParam().open(folder_.path().string());
    // The clock is fixed, so received times never vary between runs, and each announced event
    // lands in events_ for the tests to count.
    classroom_ = std::make_unique<Classroom>(
        *store_, [] { return std::string("2026-12-24T10:00:00Z"); },
        [this](const ClassEvent& event) { events_.push_back(event); });
    // Each test starts with one open class and no games; the code it was given is the one Submit
    // sends to.
    code_ = classroom_->CreateClass("3B")->code;
  }

  // The arguments run player, record, id, while Submission takes code, player, id, record. All are
  // strings, so a swapped pair would still compile.
  SubmitAnswer Submit(const std::string& player, const std::string& csv, const std::string& id) {
    return classroom_->Submit(Submission{code_, player, id, csv});
  }
  // Looked up by code on each call, because the store's own calls take the class's number instead.
  std::int64_t ClassId() { return store_->FindClass(code_)->id; }

  // Members are destroyed in reverse order: the classroom goes before the events its callback
  // writes to and before its store, and the store before the folder it was opened in. Keep this
  // order when adding members.
  testing_support::TempFolder folder_;
  std::unique_ptr<Store> store_;
  std::vector<ClassEvent> events_;
  std::unique_ptr<Classroom> classroom_;
  std::string code_;
};

// The ranking starts empty, so the first game takes place 1, and the event must carry the same
// place as the answer. The fallen game scores no more than the first and lands at 2.
TEST_P(ClassroomTest, AVerifiedGameIsKeptPlacedAndAnnounced) {
  const SubmitAnswer answer = Submit("Ada", PlayedGame("Ada", LawTypedTo(2)), "record-ada-1");
  ASSERT_EQ(answer.status, SubmitStatus::Accepted) << answer.message;
  EXPECT_EQ(answer.place, 1);
  EXPECT_EQ(answer.game.outcome, "stabilizzato");
  EXPECT_GT(answer.game.points, 8000);
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].place, 1);

  const SubmitAnswer fallen = Submit("Bruno", FallenGame("Bruno"), "record-bruno-1");
  ASSERT_EQ(fallen.status, SubmitStatus::Accepted) << fallen.message;
  EXPECT_EQ(fallen.place, 2);
  // rfind from position 0 can match only at the start, so this asks that the outcome begins with
  // "caduto", whatever follows it.
  EXPECT_EQ(fallen.game.outcome.rfind("caduto", 0), 0u) << fallen.game.outcome;
}

TEST_P(ClassroomTest, RefusesWhatIsNoVerifiedGameOfThePlayerAndKeepsNothing) {
  const std::string ada = PlayedGame("Ada", LawTypedTo(2));
  // Points claimed beyond what the run gives: the record says more than the run computes.
  std::string forged = ada;
  const std::size_t points = forged.find("# punti,");
  // Only the text up to the line's end is replaced and the newline stays, so the record differs
  // from the genuine one in its points alone.
  forged.replace(points, forged.find('\n', points) - points, "# punti,8999");
  struct Case {
    const char* what;
    std::string player, csv;
    SubmitStatus status;
    const char* message;
  };
  // Every case expects the same status, so the message is what shows which check refused the
  // record. "Bruno" is a separate literal because its B is a hex digit and would be read as part
  // of the \xAB escape.
  const Case cases[] = {
      {"no record at all", "Ada", "hello", SubmitStatus::Refused, "non \xC3\xA8 una registrazione"},
      {"the lesson's run", "Ada", testing_support::WithLine(ada, 3, "# modo,lezione"), SubmitStatus::Refused,
       "non \xC3\xA8 una partita"},
      {"another player's game", "Bruno", ada, SubmitStatus::Refused,
       "non di \xC2\xAB"
       "Bruno"},
      {"forged points", "Ada", forged, SubmitStatus::Refused, "non torna"},
  };
  for (const Case& c : cases) {
    const SubmitAnswer answer = Submit(c.player, c.csv, "record-refused");
    EXPECT_EQ(answer.status, c.status) << c.what;
    EXPECT_NE(answer.message.find(c.message), std::string::npos) << c.what << ": " << answer.message;
  }
  // One record id serves all the cases, and after the last of them neither a game nor an event may
  // exist.
  EXPECT_TRUE(store_->Games(ClassId(), false).empty());
  EXPECT_TRUE(events_.empty());
}

TEST_P(ClassroomTest, TakesARecordOnceAndRefusesACopyOfAnotherGame) {
  const std::string ada = PlayedGame("Ada", LawTypedTo(2));
  ASSERT_EQ(Submit("Ada", ada, "record-ada-1").status, SubmitStatus::Accepted);
  const SubmitAnswer again = Submit("Ada", ada, "record-ada-1");
  EXPECT_EQ(again.status, SubmitStatus::AlreadyTaken) << again.message;
  // A repeated send is still answered with the game's place, though it adds no game.
  EXPECT_EQ(again.place, 1);
  // Bruno sends Ada's forces as his own game.
  const SubmitAnswer copy = Submit("Bruno", PlayedGame("Bruno", LawTypedTo(2)), "record-bruno-1");
  // The two records name different players, so the copy has to be recognised by its forces and not
  // by comparing whole files.
  EXPECT_EQ(copy.status, SubmitStatus::Copy) << copy.message;
  // The same id for other forces is not the record taken before.
  EXPECT_EQ(Submit("Ada", FallenGame("Ada"), "record-ada-1").status, SubmitStatus::Refused);
  EXPECT_EQ(store_->Games(ClassId(), false).size(), 1u);
  // Only the first send is announced; the repeat, the copy and the reused id are silent.
  EXPECT_EQ(events_.size(), 1u);
}

TEST_P(ClassroomTest, AClosedClassOrAMissingOneTakesNoGame) {
  // Closed directly in the store, after the classroom was made, so Submit must heed the state as
  // it is stored now.
  store_->SetClassOpen(ClassId(), false);
  EXPECT_EQ(Submit("Ada", FallenGame("Ada"), "record-ada-1").status, SubmitStatus::Closed);
  // Built by hand because the Submit helper always fills in the code of the existing class.
  EXPECT_EQ(classroom_->Submit(Submission{"ZZZZ", "Ada", "record-ada-1", FallenGame("Ada")}).status,
            SubmitStatus::NoClass);
}

TEST_P(ClassroomTest, TheRankingFollowsRemovalsAndTheReset) {
  // Forces of 0 to 0.3 kgp fall at different times: four games of distinct points.
  const std::vector<std::pair<std::string, std::string>> games = {
      {"Ada", "0"}, {"Bruno", "0.1"}, {"Carla", "0.2"}, {"Ada", "0.3"}};
  for (std::size_t i = 0; i < games.size(); ++i) {
    // The ids run from record-1000 to record-1003, all different, so no game is mistaken for a
    // repeat.
    ASSERT_EQ(Submit(games[i].first, FallenGame(games[i].first, games[i].second), "record-" + std::to_string(i + 1000))
                  .status,
              SubmitStatus::Accepted);
  }
  const std::vector<GameInfo> kept = store_->Games(ClassId(), false);
  const ClassRanking before = classroom_->Ranking(ClassId());
  // The ranking the classroom gives must equal one worked out afresh from the kept games.
  EXPECT_EQ(RankGames(kept).table, before.table);
  int filled = 0;
  // Places count from 1, and a game id of 0 marks an empty place.
  for (int place = 1; place <= core::kRankingPlaces; ++place) filled += before.gameIds[place] != 0;
  EXPECT_EQ(filled, 4);

  // Cleared so that the count at the end covers only the removals and the reset, not the four
  // submissions.
  events_.clear();
  // kept[1] is Bruno's game, the second one sent. With Ada's two games gone as well, only Carla's
  // is left, so she moves up to place 1 and place 2 is empty, with 0 points.
  ASSERT_TRUE(classroom_->RemoveGame(kept[1].id));
  EXPECT_FALSE(PlaceOf(classroom_->Ranking(ClassId()), kept[1].id));
  EXPECT_EQ(classroom_->RemovePlayer(ClassId(), "Ada"), 2);
  const ClassRanking left = classroom_->Ranking(ClassId());
  EXPECT_EQ(left.table[1].name, "Carla");
  EXPECT_EQ(left.table[2].points, 0);
  classroom_->ResetRanking(ClassId());
  EXPECT_EQ(classroom_->Ranking(ClassId()).table, core::EmptyTable());
  EXPECT_EQ(store_->Games(ClassId(), false).size(), 1u) << "the reset keeps the games";
  // One event for each call: the game's removal, the player's removal, though it took two games,
  // and the reset.
  EXPECT_EQ(events_.size(), 3u);
}

// Runs the five tests above once on each store, so both must behave alike.
INSTANTIATE_TEST_SUITE_P(Stores, ClassroomTest, testing::Values(testing_support::kSqlite, testing_support::kPostgres),
                         testing_support::StoreName);

TEST(ClassRanking, PlacesGamesAsTheGamePlacesResults) {
  // Equal points land below the earlier ones; the twenty-first of equal points is out.
  std::vector<GameInfo> games;
  for (int i = 1; i <= 21; ++i) {
    GameInfo game;
    game.id = i;
    game.player = "P" + std::to_string(i);
    game.points = i == 3 ? 500 : 100;
    games.push_back(game);
  }
  // Game 3, with 500 points, goes in above P1 and P2 and pushes them to places 2 and 3. P4 to P20
  // then follow at places 4 to 20, which leaves no place for P21.
  const ClassRanking ranking = RankGames(games);
  EXPECT_EQ(ranking.table[1].name, "P3");
  EXPECT_EQ(ranking.table[2].name, "P1");
  EXPECT_EQ(ranking.table[20].name, "P20");
  EXPECT_FALSE(PlaceOf(ranking, 21));
  EXPECT_EQ(PlaceOf(ranking, 3), 1);
  // games[2] is the game with id 3. Once it no longer counts, P1 is the earliest of the equal
  // games and takes place 1.
  games[2].ranked = false;
  EXPECT_EQ(RankGames(games).table[1].name, "P1");
}

TEST(ClassroomChecks, NamesIdsCodesAndClassNames) {
  struct Case {
    const char* text;
    bool name, id, code, className;
  };
  // Each text goes through all four checks, so a row also shows where the rules differ. Annamariaa
  // passes as a name and as a record id, while Annamaria12 passes only as an id. K7QO differs from
  // the valid K7QD in its last letter alone. A class name may hold almost anything here, even
  // angle brackets, but may not be empty or contain a tab.
  const Case cases[] = {
      {"Ada", true, false, false, true},
      {"Nicol\xC3\xB2", false, false, false, true},  // ò is not among the name entry's letters
      {"Andr\xC3\xA9", true, false, false, true},
      {"Annamaria12", false, true, false, true},
      {"Annamariaa", true, true, false, true},
      {"<script>", false, false, false, true},
      {"K7QD", false, false, true, true},
      {"K7QO", false, false, false, true},
      {"", false, false, false, false},
      {"record-0001_x", false, true, false, true},
      {"a\tb", false, false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsPlayerName(c.text), c.name) << c.text;
    EXPECT_EQ(IsRecordId(c.text), c.id) << c.text;
    EXPECT_EQ(IsClassCode(c.text), c.code) << c.text;
    EXPECT_EQ(IsClassName(c.text), c.className) << c.text;
  }
}

}  // namespace
}  // namespace server
