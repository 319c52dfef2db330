// The store in SQLite: bound parameters only, one transaction per call.
#include "server/SqliteStore.h"

#include <cstring>

#include <sqlite3.h>

namespace server {
namespace {

// "PALI": the file is this server's database.
constexpr int kApplicationId = 0x50414C49;
// How long SQLite keeps retrying when another connection holds the lock; after that the call fails
// and becomes a StoreError.
constexpr int kBusyTimeoutMs = 5000;

// Entry n - 1 takes a database from version n - 1 to n. A file already at a version never runs the
// earlier entries again, so a change of schema has to be a new entry at the end, not an edit of an
// old one.
const char* const kSteps[] = {
    // 1: classes, their games, settings.
    "CREATE TABLE classes (id INTEGER PRIMARY KEY, code TEXT NOT NULL UNIQUE, name TEXT NOT NULL,"
    " open INTEGER NOT NULL DEFAULT 1, created TEXT NOT NULL);"
    "CREATE TABLE games (id INTEGER PRIMARY KEY,"
    " class_id INTEGER NOT NULL REFERENCES classes(id) ON DELETE CASCADE,"
    " record_id TEXT NOT NULL, player TEXT NOT NULL, received TEXT NOT NULL, outcome TEXT NOT NULL,"
    " hundredths INTEGER NOT NULL, points REAL NOT NULL, forces_hash TEXT NOT NULL, record BLOB NOT NULL,"
    " UNIQUE (class_id, record_id), UNIQUE (class_id, forces_hash));"
    "CREATE TABLE settings (name TEXT PRIMARY KEY, value TEXT NOT NULL);",
    // 2: the ranking's reset keeps the games; the keeping of games looks them up by time.
    "ALTER TABLE games ADD COLUMN ranked INTEGER NOT NULL DEFAULT 1;"
    "CREATE INDEX games_by_received ON games (received);",
};
// Adding a step without raising kSchemaVersion, or the reverse, stops the build here.
static_assert(sizeof kSteps / sizeof kSteps[0] == kSchemaVersion);

// GameFrom reads these by position, from id at 0 to ranked at 9, and expects record right after
// them at 10. A change in this order has to be made there too.
constexpr const char* kGameColumns =
    "id, class_id, record_id, player, received, outcome, hundredths, points, forces_hash, ranked";

}  // namespace

const char* SchemaStep(int version) {
  return version >= 1 && version <= kSchemaVersion ? kSteps[version - 1] : nullptr;
}

// One prepared statement, its parameters bound by position from 1.
class SqliteStore::Statement {
 public:
  Statement(SqliteStore& store, const char* sql) : store_(store) {
    // Fail throws from the constructor, so the destructor does not run; nothing leaks, because
    // SQLite leaves statement_ null when the preparation fails.
    if (sqlite3_prepare_v2(store.db_, sql, -1, &statement_, nullptr) != SQLITE_OK) store.Fail("preparazione");
  }
  // Finalizing also ends a query left standing on a row, as FindClass leaves its own after the
  // first one.
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the text may be gone before Step runs.
    Check(sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
    return *this;
  }
  Statement& BindBlob(int index, const std::string& bytes) {
    // The data pointer of an empty string is not null, so empty bytes are bound as a blob of
    // length zero and not as NULL, which the record column would refuse.
    Check(sqlite3_bind_blob64(statement_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
    return *this;
  }
  Statement& Bind(int index, std::int64_t value) {
    Check(sqlite3_bind_int64(statement_, index, value));
    return *this;
  }
  Statement& Bind(int index, double value) {
    Check(sqlite3_bind_double(statement_, index, value));
    return *this;
  }
  // Whether a row came; false at the end.
  bool Step() {
    const int status = sqlite3_step(statement_);
    if (status == SQLITE_ROW) return true;
    if (status == SQLITE_DONE) return false;
    store_.Fail("esecuzione");
  }
  // Columns count from 0 while parameters count from 1. The readers are meaningful only after Step
  // has returned true.
  std::int64_t Int(int column) { return sqlite3_column_int64(statement_, column); }
  double Real(int column) { return sqlite3_column_double(statement_, column); }
  std::string Text(int column) {
    // The pointer is asked for before the length, the order SQLite advises, as the first call may
    // convert the value. It is null for NULL and for a blob of length zero, and both become an
    // empty string; zero bytes inside a value are kept.
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement_, column));
    return bytes == nullptr ? std::string() : std::string(bytes, sqlite3_column_bytes(statement_, column));
  }

 private:
  void Check(int status) {
    if (status != SQLITE_OK) store_.Fail("parametro");
  }
  SqliteStore& store_;
  sqlite3_stmt* statement_ = nullptr;
};

// A transaction that is rolled back unless committed.
class SqliteStore::Transaction {
 public:
  // IMMEDIATE takes the write lock at once, so what CreateClass and AddGame look up cannot be
  // changed by another process before they insert. If BEGIN fails the constructor throws, and no
  // ROLLBACK is sent.
  explicit Transaction(SqliteStore& store) : store_(store) { store_.Execute("BEGIN IMMEDIATE"); }
  ~Transaction() {
    // Calls SQLite directly because Execute can throw, and a throw from a destructor, perhaps
    // while another exception is passing, would end the program.
    if (!done_) sqlite3_exec(store_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void Commit() {
    store_.Execute("COMMIT");
    // Set only after COMMIT has succeeded; if it throws, the destructor still rolls back.
    done_ = true;
  }

 private:
  SqliteStore& store_;
  bool done_ = false;
};

SqliteStore::SqliteStore(const std::string& fileName) : fileName_(fileName) {
  // FULLMUTEX protects single SQLite calls only. The last row id, the count of changes and the
  // open transaction belong to the whole connection, so the methods hold mutex_ across their
  // sequence of calls.
  const int status = sqlite3_open_v2(fileName.c_str(), &db_,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
  if (status != SQLITE_OK) {
    // A failed open usually still yields a handle, which holds the message and must be closed; the
    // text is copied before the close frees it.
    const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(status);
    sqlite3_close(db_);
    db_ = nullptr;
    throw StoreError("database \"" + fileName + "\": non si apre (" + message + ")");
  }
  // The destructor does not run for an object whose constructor throws, so the connection is
  // closed here. The statements and the transaction of Upgrade are already gone by then.
  try {
    // Set before the first statement, so that the change of journal and the BEGIN of Upgrade also
    // wait for another process.
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db_, 1);
    Execute("PRAGMA journal_mode=WAL");
    // Every commit reaches the disk before the call returns: a game acknowledged is kept.
    Execute("PRAGMA synchronous=FULL");
    Execute("PRAGMA foreign_keys=ON");
    Upgrade();
  } catch (...) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
}

SqliteStore::~SqliteStore() { sqlite3_close(db_); }

void SqliteStore::Fail(const std::string& what) {
  // The message is that of the latest call on the connection, so Fail has to come straight after
  // the call that failed.
  throw StoreError("database \"" + fileName_ + "\": " + what + ": " + sqlite3_errmsg(db_));
}

void SqliteStore::Execute(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    const std::string text = message != nullptr ? message : sqlite3_errmsg(db_);
    sqlite3_free(message);
    throw StoreError("database \"" + fileName_ + "\": " + text);
  }
}

// The checks, the steps and the new version number share one transaction: a failing step leaves
// the file at its old version, and a second process opening it waits, then finds the work done.
void SqliteStore::Upgrade() {
  Transaction transaction(*this);
  Statement application(*this, "PRAGMA application_id");
  application.Step();
  const std::int64_t id = application.Int(0);
  Statement versionQuery(*this, "PRAGMA user_version");
  versionQuery.Step();
  int version = static_cast<int>(versionQuery.Int(0));
  Statement tables(*this, "SELECT count(*) FROM sqlite_master");
  tables.Step();
  // Accepts a file that carries this application id, or a blank one with id 0, version 0 and no
  // tables. A file of another program with id 0 and a single table is refused before anything is
  // written to it.
  if (id != kApplicationId && (id != 0 || version != 0 || tables.Int(0) != 0)) {
    throw StoreError("database \"" + fileName_ + "\": non è un database del server di classe");
  }
  if (version > kSchemaVersion) {
    throw StoreError("database \"" + fileName_ + "\": lo schema è alla versione " + std::to_string(version) +
                     ", più nuova di questo programma (" + std::to_string(kSchemaVersion) + ")");
  }
  // A new file runs steps 1 and 2, a file at version 1 runs only step 2, and a current one runs
  // none.
  for (; version < kSchemaVersion; ++version) Execute(SchemaStep(version + 1));
  Execute(("PRAGMA application_id=" + std::to_string(kApplicationId)).c_str());
  Execute(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str());
  transaction.Commit();
}

int SqliteStore::SchemaVersion() {
  std::lock_guard lock(mutex_);
  Statement query(*this, "PRAGMA user_version");
  query.Step();
  return static_cast<int>(query.Int(0));
}

namespace {

// A template because SqliteStore::Statement is private: a free function cannot name it, but can
// deduce it from the argument.
template <typename Statement>
ClassInfo ClassFrom(Statement& row) {
  // The queries of FindClass and Classes have to select id, code, name, open and created in this
  // order.
  return ClassInfo{row.Int(0), row.Text(1), row.Text(2), row.Int(3) != 0, row.Text(4)};
}

template <typename Statement>
GameInfo GameFrom(Statement& row, bool withRecord) {
  GameInfo game;
  game.id = row.Int(0);
  game.classId = row.Int(1);
  game.recordId = row.Text(2);
  game.player = row.Text(3);
  game.received = row.Text(4);
  game.outcome = row.Text(5);
  game.hundredths = static_cast<int>(row.Int(6));
  game.points = static_cast<float>(row.Real(7));
  game.forcesHash = row.Text(8);
  game.ranked = row.Int(9) != 0;
  // Column 10 exists only when the query adds record after kGameColumns, so withRecord has to
  // agree with the SQL.
  if (withRecord) game.record = row.Text(10);
  return game;
}

}  // namespace

std::optional<ClassInfo> SqliteStore::CreateClass(const std::string& code, const std::string& name,
                                                  const std::string& created) {
  std::lock_guard lock(mutex_);
  Transaction transaction(*this);
  Statement taken(*this, "SELECT 1 FROM classes WHERE code = ?1");
  // Leaving here destroys the transaction uncommitted, which rolls it back. Without this look the
  // UNIQUE code would turn a taken code into a StoreError instead of an empty result.
  if (taken.Bind(1, code).Step()) return std::nullopt;
  Statement insert(*this, "INSERT INTO classes (code, name, open, created) VALUES (?1, ?2, 1, ?3)");
  insert.Bind(1, code).Bind(2, name).Bind(3, created).Step();
  // The id column is an INTEGER PRIMARY KEY, hence the row id itself; it is read under the lock,
  // before another insert can replace it.
  const ClassInfo info{sqlite3_last_insert_rowid(db_), code, name, true, created};
  transaction.Commit();
  return info;
}

std::optional<ClassInfo> SqliteStore::FindClass(const std::string& code) {
  std::lock_guard lock(mutex_);
  Statement query(*this, "SELECT id, code, name, open, created FROM classes WHERE code = ?1");
  if (!query.Bind(1, code).Step()) return std::nullopt;
  return ClassFrom(query);
}

std::vector<ClassInfo> SqliteStore::Classes() {
  std::lock_guard lock(mutex_);
  Statement query(*this, "SELECT id, code, name, open, created FROM classes ORDER BY id");
  std::vector<ClassInfo> classes;
  while (query.Step()) classes.push_back(ClassFrom(query));
  return classes;
}

bool SqliteStore::RenameClass(std::int64_t classId, const std::string& name) {
  std::lock_guard lock(mutex_);
  Statement update(*this, "UPDATE classes SET name = ?2 WHERE id = ?1");
  update.Bind(1, classId).Bind(2, name).Step();
  // SQLite counts the rows matched, even if the name is the same as before, so false means that no
  // class has this id.
  return sqlite3_changes(db_) == 1;
}

bool SqliteStore::SetClassOpen(std::int64_t classId, bool open) {
  std::lock_guard lock(mutex_);
  Statement update(*this, "UPDATE classes SET open = ?2 WHERE id = ?1");
  // The explicit std::int64_t chooses the overload: a plain int would convert equally well to the
  // integer and to the double one, and would not compile.
  update.Bind(1, classId).Bind(2, std::int64_t{open ? 1 : 0}).Step();
  return sqlite3_changes(db_) == 1;
}

bool SqliteStore::DeleteClass(std::int64_t classId) {
  std::lock_guard lock(mutex_);
  Statement remove(*this, "DELETE FROM classes WHERE id = ?1");
  remove.Bind(1, classId).Step();
  // The games go by ON DELETE CASCADE, and sqlite3_changes leaves them out: deleting a class with
  // 30 games still gives 1.
  return sqlite3_changes(db_) == 1;
}

AddGameResult SqliteStore::AddGame(const GameInfo& game, GameInfo* result) {
  std::lock_guard lock(mutex_);
  Transaction transaction(*this);
  Statement open(*this, "SELECT open FROM classes WHERE id = ?1");
  // A class that does not exist and a closed one give the same answer, and *result is left
  // untouched. This comes first, so even a game already kept gets ClassClosed once the class is
  // closed.
  if (!open.Bind(1, game.classId).Step() || open.Int(0) == 0) return AddGameResult::ClassClosed;
  const std::string select = std::string("SELECT ") + kGameColumns + " FROM games WHERE class_id = ?1 AND ";
  // Looked up before the hash, so a game sent again that matches on both is reported as SameRecord
  // and not as Copy. Both lookups stay within the class, like the UNIQUE constraints, which would
  // otherwise make the insert throw.
  Statement sameRecord(*this, (select + "record_id = ?2").c_str());
  if (sameRecord.Bind(1, game.classId).Bind(2, game.recordId).Step()) {
    *result = GameFrom(sameRecord, false);
    return AddGameResult::SameRecord;
  }
  Statement copy(*this, (select + "forces_hash = ?2").c_str());
  if (copy.Bind(1, game.classId).Bind(2, game.forcesHash).Step()) {
    *result = GameFrom(copy, false);
    return AddGameResult::Copy;
  }
  Statement insert(*this,
                   "INSERT INTO games (class_id, record_id, player, received, outcome, hundredths, points,"
                   " forces_hash, record, ranked) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 1)");
  insert.Bind(1, game.classId)
      .Bind(2, game.recordId)
      .Bind(3, game.player)
      .Bind(4, game.received)
      .Bind(5, game.outcome)
      .Bind(6, std::int64_t{game.hundredths})
      .Bind(7, static_cast<double>(game.points))
      .Bind(8, game.forcesHash)
      .BindBlob(9, game.record)
      .Step();
  *result = game;
  // The id and ranked of the game passed in are not used: the database gives the id and a new game
  // is always ranked. The record is emptied so that the result has the same form as the one
  // GameFrom gives for a duplicate.
  result->id = sqlite3_last_insert_rowid(db_);
  result->ranked = true;
  result->record.clear();
  transaction.Commit();
  return AddGameResult::Added;
}

std::vector<GameInfo> SqliteStore::Games(std::int64_t classId, bool withRecords) {
  std::lock_guard lock(mutex_);
  // The records are selected only on request, so a plain list does not load every blob. An unknown
  // class gives an empty list.
  const std::string sql = std::string("SELECT ") + kGameColumns + (withRecords ? ", record" : "") +
                          " FROM games WHERE class_id = ?1 ORDER BY id";
  Statement query(*this, sql.c_str());
  query.Bind(1, classId);
  std::vector<GameInfo> games;
  while (query.Step()) games.push_back(GameFrom(query, withRecords));
  return games;
}

std::optional<GameInfo> SqliteStore::FindGame(std::int64_t gameId) {
  std::lock_guard lock(mutex_);
  Statement query(*this, (std::string("SELECT ") + kGameColumns + ", record FROM games WHERE id = ?1").c_str());
  if (!query.Bind(1, gameId).Step()) return std::nullopt;
  return GameFrom(query, true);
}

bool SqliteStore::RemoveGame(std::int64_t gameId) {
  std::lock_guard lock(mutex_);
  Statement remove(*this, "DELETE FROM games WHERE id = ?1");
  remove.Bind(1, gameId).Step();
  return sqlite3_changes(db_) == 1;
}

int SqliteStore::RemovePlayer(std::int64_t classId, const std::string& player) {
  std::lock_guard lock(mutex_);
  Statement remove(*this, "DELETE FROM games WHERE class_id = ?1 AND player = ?2");
  remove.Bind(1, classId).Bind(2, player).Step();
  return sqlite3_changes(db_);
}

void SqliteStore::ResetRanking(std::int64_t classId) {
  std::lock_guard lock(mutex_);
  // The rows stay, so a game from before the reset is still found by AddGame as SameRecord or
  // Copy; games added later start with ranked at 1.
  Statement update(*this, "UPDATE games SET ranked = 0 WHERE class_id = ?1");
  update.Bind(1, classId).Step();
}

int SqliteStore::RemoveGamesBefore(const std::string& received) {
  std::lock_guard lock(mutex_);
  // The times are compared as text, so they need one fixed layout: "9" sorts after "10". A game
  // received exactly at the limit stays, and the games of all classes are covered.
  Statement remove(*this, "DELETE FROM games WHERE received < ?1");
  remove.Bind(1, received).Step();
  return sqlite3_changes(db_);
}

bool SqliteStore::AddSetting(const std::string& name, const std::string& value) {
  std::lock_guard lock(mutex_);
  // An existing value is left alone and the result is then false. Test and insert are one
  // statement, so of two processes adding the same name only one gets true.
  Statement insert(*this, "INSERT INTO settings (name, value) VALUES (?1, ?2) ON CONFLICT (name) DO NOTHING");
  insert.Bind(1, name).Bind(2, value).Step();
  return sqlite3_changes(db_) == 1;
}

std::vector<std::pair<std::string, std::string>> SqliteStore::Settings() {
  std::lock_guard lock(mutex_);
  Statement query(*this, "SELECT name, value FROM settings ORDER BY name");
  std::vector<std::pair<std::string, std::string>> settings;
  while (query.Step()) settings.emplace_back(query.Text(0), query.Text(1));
  return settings;
}

CopyCount SqliteStore::CopyFrom(Store& source) {
  // This lock is held while the source is read, so the source must be another object: its methods
  // on this same store would lock the mutex a second time.
  std::lock_guard lock(mutex_);
  Transaction transaction(*this);
  Statement count(*this, "SELECT count(*) FROM classes");
  count.Step();
  // Only classes are counted; a target that already holds settings is accepted, and the upsert
  // below deals with them.
  if (count.Int(0) != 0) {
    throw StoreError("database \"" + fileName_ + "\": ha gi\xC3\xA0 " + std::to_string(count.Int(0)) +
                     " classi: la copia va in un database senza classi");
  }
  CopyCount copied;
  for (const ClassInfo& info : source.Classes()) {
    // The ids are copied too, so each game keeps its class and ids known from the source remain
    // valid.
    Statement insert(*this, "INSERT INTO classes (id, code, name, open, created) VALUES (?1, ?2, ?3, ?4, ?5)");
    insert.Bind(1, info.id).Bind(2, info.code).Bind(3, info.name).Bind(4, std::int64_t{info.open ? 1 : 0});
    insert.Bind(5, info.created).Step();
    ++copied.classes;
    // Records are loaded one class at a time, so memory has to hold the largest class and not the
    // whole source.
    for (const GameInfo& game : source.Games(info.id, true)) {
      Statement add(*this,
                    "INSERT INTO games (id, class_id, record_id, player, received, outcome, hundredths, points,"
                    " forces_hash, record, ranked) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
      add.Bind(1, game.id).Bind(2, info.id).Bind(3, game.recordId).Bind(4, game.player).Bind(5, game.received);
      add.Bind(6, game.outcome).Bind(7, std::int64_t{game.hundredths}).Bind(8, static_cast<double>(game.points));
      add.Bind(9, game.forcesHash).BindBlob(10, game.record).Bind(11, std::int64_t{game.ranked ? 1 : 0}).Step();
      ++copied.games;
    }
  }
  // A setting present in both takes the source's value, and one present only in the target
  // remains. Replaced settings are counted like new ones.
  for (const auto& [name, value] : source.Settings()) {
    Statement upsert(*this,
                     "INSERT INTO settings (name, value) VALUES (?1, ?2)"
                     " ON CONFLICT (name) DO UPDATE SET value = excluded.value");
    upsert.Bind(1, name).Bind(2, value).Step();
    ++copied.settings;
  }
  // Until here nothing can be seen by others; an exception from the source as well as from this
  // database undoes the whole copy.
  transaction.Commit();
  return copied;
}

std::optional<std::string> SqliteStore::Setting(const std::string& name) {
  std::lock_guard lock(mutex_);
  Statement query(*this, "SELECT value FROM settings WHERE name = ?1");
  // An empty result means that the name is missing; a setting stored as empty text comes back as
  // an empty string.
  if (!query.Bind(1, name).Step()) return std::nullopt;
  return query.Text(0);
}

void SqliteStore::SetSetting(const std::string& name, const std::string& value) {
  std::lock_guard lock(mutex_);
  Statement upsert(*this,
                   "INSERT INTO settings (name, value) VALUES (?1, ?2)"
                   " ON CONFLICT (name) DO UPDATE SET value = excluded.value");
  upsert.Bind(1, name).Bind(2, value).Step();
}

}  // namespace server
