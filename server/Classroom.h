// The classes and their games: a submitted record is verified, checked against the class's
// games and its player, kept, and placed in the class's ranking of twenty by the game's rules.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Ranking.h"
#include "server/Store.h"

namespace server {

// The class's ranking: the table of twenty (names in UTF-8) and, place by place, the game that
// holds it (0 for an empty place).
struct ClassRanking {
  core::RankingTable table = core::EmptyTable();
  std::array<std::int64_t, core::kRankingPlaces + 1> gameIds{};
};
// The games that count, in the order they were taken, placed one by one as the game places a
// result: FindPlace, then InsertEntry.
ClassRanking RankGames(const std::vector<GameInfo>& games);
// The place of a game in the ranking; none when it is out of it.
std::optional<int> PlaceOf(const ClassRanking& ranking, std::int64_t gameId);

// A name as a student may join with: 1 to 10 of the name entry's letters, in UTF-8.
bool IsPlayerName(const std::string& utf8);
// A record's id as the page makes it: 8 to 64 letters, digits, "-" and "_".
bool IsRecordId(const std::string& id);
// A class's code as the server makes it: four of kCodeAlphabet's characters.
inline constexpr std::string_view kCodeAlphabet = "ACDEFHJKMNPQRTVWXY3479";
bool IsClassCode(const std::string& code);
// A class's name as the teacher gives it: 1 to 60 bytes of UTF-8 without control characters.
bool IsClassName(const std::string& name);

struct Submission {
  std::string classCode;
  std::string player;  // the name the student joined with, UTF-8
  std::string recordId;
  std::string csv;  // the record file
};

enum class SubmitStatus {
  Accepted,      // verified and kept now
  AlreadyTaken,  // the same record was kept before: the answer as then
  Refused,       // not a game, not the player's, or it does not verify
  Copy,          // its typed forces repeat a game of the class
  Closed,        // the class takes no games now
  NoClass,
};

struct SubmitAnswer {
  SubmitStatus status = SubmitStatus::Refused;
  std::string message;       // Italian, one line, for the student's page
  GameInfo game;             // the game kept (Accepted, AlreadyTaken)
  std::optional<int> place;  // in the class's ranking now
};

// What changed in a class, for the board.
struct ClassEvent {
  std::int64_t classId = 0;
  std::optional<GameInfo> game;  // a game just verified
  std::optional<int> place;      // its place
  // The class's games as they were read for the place, for the board's ranking; none when
  // they were not read.
  std::shared_ptr<const std::vector<GameInfo>> games;
};

class Classroom {
 public:
  // now: UTC time as the store keeps it ("2026-12-24T11:57:32Z"); listener hears every change
  // of a class's ranking or games.
  Classroom(Store& store, std::function<std::string()> now, std::function<void(const ClassEvent&)> listener);

  // Safe to call from many threads at once, in this server and others on the same database:
  // a game's place is its place among the class's games kept up to it, whatever comes after.
  SubmitAnswer Submit(const Submission& submission);
  ClassRanking Ranking(std::int64_t classId);
  // The place a game had in its class's ranking when it was kept: among the games that count
  // (of the class's games given), those kept up to it.
  static std::optional<int> PlaceWhenKept(const GameInfo& game, const std::vector<GameInfo>& games);
  // Changes other servers made on the database, told to the listener as changes of this one:
  // each game with its place, the class's games read once for all the changes to it.
  void Heard(const std::vector<StoreChange>& changes);

  // A new class with a fresh code; nothing when the name is not valid.
  std::optional<ClassInfo> CreateClass(const std::string& name);
  bool RemoveGame(std::int64_t gameId);
  int RemovePlayer(std::int64_t classId, const std::string& player);
  void ResetRanking(std::int64_t classId);
  // Removes the games older than days (0 keeps them all); how many.
  int ForgetOlderThan(int days);

  Store& store() { return store_; }

 private:
  void Changed(std::int64_t classId);

  // Tells the listener; a board that misses a message because the store failed meanwhile gets
  // the ranking with the next one.
  void Tell(const ClassEvent& event);

  Store& store_;
  std::function<std::string()> now_;
  std::function<void(const ClassEvent&)> listener_;
};

// The UTC time as the store keeps it, of the system's clock.
std::string UtcNow();
// The UTC time days before the given one (same form).
std::string UtcDaysBefore(const std::string& time, int days);

}  // namespace server
