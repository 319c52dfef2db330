// The store in a PostgreSQL database, which several servers may share: a few connections for
// the server's threads, one transaction per call, the class's row locked while a game is added
// (so that the games of a class are numbered in the order they are kept), and every change
// told to the other servers by LISTEN/NOTIFY.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/Store.h"

struct pg_conn;

namespace server {

// Whether a database named on the command line is a PostgreSQL connection URI
// ("postgresql://..." or "postgres://...") rather than an SQLite file.
bool IsPostgresUri(const std::string& database);

class PgStore final : public Store {
 public:
  // How many connections the server's threads share, at most.
  static constexpr int kConnections = 8;

  // Connects to the database of the libpq connection string or URI and upgrades its schema. A
  // database that cannot be reached, is not in UTF-8, holds another program's tables of the same
  // names or a newer schema is a StoreError naming it (never with its password).
  explicit PgStore(const std::string& connection, int connections = kConnections);
  ~PgStore() override;
  PgStore(const PgStore&) = delete;
  PgStore& operator=(const PgStore&) = delete;

  int SchemaVersion() override;
  std::optional<ClassInfo> CreateClass(const std::string& code, const std::string& name,
                                       const std::string& created) override;
  std::optional<ClassInfo> FindClass(const std::string& code) override;
  std::vector<ClassInfo> Classes() override;
  bool RenameClass(std::int64_t classId, const std::string& name) override;
  bool SetClassOpen(std::int64_t classId, bool open) override;
  bool DeleteClass(std::int64_t classId) override;
  AddGameResult AddGame(const GameInfo& game, GameInfo* result) override;
  std::vector<GameInfo> Games(std::int64_t classId, bool withRecords) override;
  std::optional<GameInfo> FindGame(std::int64_t gameId) override;
  bool RemoveGame(std::int64_t gameId) override;
  int RemovePlayer(std::int64_t classId, const std::string& player) override;
  void ResetRanking(std::int64_t classId) override;
  int RemoveGamesBefore(const std::string& received) override;
  std::optional<std::string> Setting(const std::string& name) override;
  void SetSetting(const std::string& name, const std::string& value) override;
  bool AddSetting(const std::string& name, const std::string& value) override;
  std::vector<std::pair<std::string, std::string>> Settings() override;
  CopyCount CopyFrom(Store& source) override;
  void WatchOthers(std::function<void(const std::vector<StoreChange>&)> listener) override;
  void StopWatching() override;
  bool Shared() const override { return true; }
  std::string Name() const override { return name_; }

 private:
  class Result;
  class Lease;
  class Transaction;
  struct Param;

  // A new connection to the database, ready for the store's statements; a StoreError when the
  // database cannot be reached.
  pg_conn* Connect();
  Result Exec(pg_conn* connection, const char* sql, const std::vector<Param>& params = {});
  void Upgrade();
  void Listen();
  void Tell(const std::vector<StoreChange>& changes);

  std::string connection_;  // as given: it may hold the password
  std::string name_;        // as messages name it
  std::string origin_;      // this store's mark on the changes it tells, to skip its own

  // The connections not in use, and how many there are in all.
  std::mutex poolMutex_;
  std::condition_variable poolFreed_;
  std::vector<pg_conn*> idle_;
  int open_ = 0;
  int most_;

  std::function<void(const std::vector<StoreChange>&)> listener_;
  std::atomic<bool> closing_ = false;
  std::thread listening_;
};

// The statements of each schema version's step on PostgreSQL, from an empty database to
// version n; for the tests that open a database an older program wrote.
const char* PgSchemaStep(int version);

}  // namespace server
