// The class server's stores for the tests that run on each of them: SQLite in a test's folder,
// PostgreSQL in a database of the tests' cluster.
#pragma once

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>

#include "server/PgStore.h"
#include "server/SqliteStore.h"
#include "server/Store.h"
#include "tests/support/PostgresCluster.h"

namespace testing_support {

struct StoreKind {
  std::string name;
  // The store of a test's folder; opened again, the same database.
  std::function<std::unique_ptr<server::Store>(const std::string& folder)> open;
  bool postgres = false;
};

// A database of the tests' PostgreSQL for each folder.
inline std::unique_ptr<server::Store> OpenPostgres(const std::string& folder) {
  static std::map<std::string, std::string> databases;
  std::string& uri = databases[folder];
  if (uri.empty()) uri = PostgresCluster::Shared().NewDatabase();
  return std::make_unique<server::PgStore>(uri);
}

inline const StoreKind kSqlite{
    "SQLite", [](const std::string& folder) { return std::make_unique<server::SqliteStore>(folder + "/classe.db"); }};
inline const StoreKind kPostgres{"PostgreSQL", OpenPostgres, true};

inline std::string StoreName(const testing::TestParamInfo<StoreKind>& info) { return info.param.name; }

}  // namespace testing_support

// In a test's SetUp: skips it where its store is PostgreSQL and PostgreSQL is not installed.
#define PALINDRETO_NEED_STORE(kind)                                                            \
  do {                                                                                         \
    if ((kind).postgres) PALINDRETO_NEED_POSTGRES(testing_support::PostgresCluster::Shared()); \
  } while (false)
