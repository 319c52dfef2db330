// What the class server keeps: its classes, their games, the teacher's key and settings. One
// interface, whatever database lies behind it; every method is one transaction, committed
// before it returns.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace server {

// A fault of the database (it cannot be opened, read or written, or it is gone for a while):
// the message names the file or the database.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The schema's version this build writes, in every database behind the interface; an older
// database is upgraded to it step by step when it is opened.
inline constexpr int kSchemaVersion = 2;

struct ClassInfo {
  std::int64_t id = 0;
  std::string code;     // the short code students type, e.g. "K7QD"
  std::string name;     // the teacher's name for it, UTF-8
  bool open = true;     // takes new games
  std::string created;  // UTC, "2026-12-24T11:57:32Z"
  bool operator==(const ClassInfo&) const = default;
};

// A verified game as the class keeps it.
struct GameInfo {
  std::int64_t id = 0;  // the store's, in the order the games were taken
  std::int64_t classId = 0;
  std::string recordId;  // the page's id of the record: a record is taken once
  std::string player;    // UTF-8, as the student joined
  std::string received;  // UTC, as ClassInfo::created
  std::string outcome;   // the record file's words: "stabilizzato", "caduto: ...", "tempo limite"
  int hundredths = 0;
  float points = 0;
  std::string forcesHash;  // of the typed forces: a game whose forces repeat another is a copy
  bool ranked = true;      // counts in the ranking (false after the ranking's reset)
  std::string record;      // the record file as sent (only where asked for)
  bool operator==(const GameInfo&) const = default;
};

// A change to a class's games made by another server on the same database.
struct StoreChange {
  std::int64_t classId = 0;  // 0: any class may have changed (the notices were cut off a while)
  std::int64_t gameId = 0;   // a game just added; 0 for a removal, a reset, a class deleted
};

// What a copy of one store into another took over.
struct CopyCount {
  int classes = 0;
  int games = 0;
  int settings = 0;
};

enum class AddGameResult {
  Added,
  SameRecord,   // a game with this record id is in the class already (*existing is it)
  Copy,         // a game with these typed forces is in the class already (*existing is it)
  ClassClosed,  // the class takes no games now, or is gone
};

class Store {
 public:
  virtual ~Store() = default;

  // The schema's version as the database has it now.
  virtual int SchemaVersion() = 0;

  // A new class; nothing when the code is taken already.
  virtual std::optional<ClassInfo> CreateClass(const std::string& code, const std::string& name,
                                               const std::string& created) = 0;
  virtual std::optional<ClassInfo> FindClass(const std::string& code) = 0;
  virtual std::vector<ClassInfo> Classes() = 0;
  // Each is false when there is no such class.
  virtual bool RenameClass(std::int64_t classId, const std::string& name) = 0;
  virtual bool SetClassOpen(std::int64_t classId, bool open) = 0;
  // The class and all its games.
  virtual bool DeleteClass(std::int64_t classId) = 0;

  // Adds a game (game.id is ignored) unless its record id or its forces are in the class
  // already, or the class is closed; game.id of the game added, or of the one found, in *result.
  virtual AddGameResult AddGame(const GameInfo& game, GameInfo* result) = 0;
  // The class's games in the order they were taken; the records themselves only withRecords.
  virtual std::vector<GameInfo> Games(std::int64_t classId, bool withRecords) = 0;
  virtual std::optional<GameInfo> FindGame(std::int64_t gameId) = 0;
  virtual bool RemoveGame(std::int64_t gameId) = 0;
  // Removes every game of that player in the class; how many.
  virtual int RemovePlayer(std::int64_t classId, const std::string& player) = 0;
  // Takes every game of the class out of its ranking; the games stay.
  virtual void ResetRanking(std::int64_t classId) = 0;
  // Removes the games received before the time given (same form as GameInfo::received); how many.
  virtual int RemoveGamesBefore(const std::string& received) = 0;

  // Settings by name ("chiave", "giorni"); nothing when never set.
  virtual std::optional<std::string> Setting(const std::string& name) = 0;
  virtual void SetSetting(const std::string& name, const std::string& value) = 0;
  // Sets the setting only when it has none yet (two servers starting at once make one key);
  // whether this call set it.
  virtual bool AddSetting(const std::string& name, const std::string& value) = 0;
  // Every setting, by name.
  virtual std::vector<std::pair<std::string, std::string>> Settings() = 0;

  // Copies every class of source, its games (their ids, records and ranking marks) and every
  // setting into this store, in one transaction: all of it or nothing. This store must hold no
  // class yet (a StoreError says so).
  virtual CopyCount CopyFrom(Store& source) = 0;

  // Tells listener of every change that other servers make on the same database, from a thread
  // of the store's own, until the store is closed: the changes that came together at once, in the
  // order they were made. A store that only one server can open never calls it.
  virtual void WatchOthers(std::function<void(const std::vector<StoreChange>&)> listener) { (void)listener; }
  // No more calls of the listener after this returns.
  virtual void StopWatching() {}
  // Whether other servers may share the database.
  virtual bool Shared() const { return false; }
  // The database, as messages name it (never with a password).
  virtual std::string Name() const = 0;
};

}  // namespace server
