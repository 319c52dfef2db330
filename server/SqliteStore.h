// The store in an SQLite file: WAL journal, every commit synchronous, the schema upgraded at open.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "server/Store.h"

struct sqlite3;

namespace server {

class SqliteStore final : public Store {
 public:
  // Opens (or creates) the database file; a file that is no database of this program, or of a
  // newer schema, is a StoreError naming it.
  explicit SqliteStore(const std::string& fileName);
  ~SqliteStore() override;
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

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
  std::string Name() const override { return fileName_; }

 private:
  class Statement;
  class Transaction;
  void Execute(const char* sql);
  void Upgrade();
  [[noreturn]] void Fail(const std::string& what);

  std::string fileName_;
  sqlite3* db_ = nullptr;
  std::mutex mutex_;  // one transaction at a time on the connection
};

// The statements of each schema version's step, from an empty database to version n; for the
// tests that open a database an older program wrote.
const char* SchemaStep(int version);

}  // namespace server
