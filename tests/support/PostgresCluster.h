// A PostgreSQL of the tests' own (tools/pg-cluster.sh: a cluster in a folder, on a Unix socket
// there, never as root), and fresh databases in it for each test.
#pragma once

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>

#include <libpq-fe.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/TempFolder.h"

namespace testing_support {

class PostgresCluster {
 public:
  // The script's status when PostgreSQL's programs are not installed.
  static constexpr int kMissingStatus = 3;

  // Makes and starts a cluster in a folder of its own, removed with it. durable: every commit
  // synced to the disk, for the tests that stop or crash the database under load.
  explicit PostgresCluster(bool durable = true) : owned_(true) {
    std::random_device random;
    folder_ = (std::filesystem::temp_directory_path() / ("palindreto-pg-" + std::to_string(random()))).string();
    Start(durable ? "durable" : "fast");
  }
  ~PostgresCluster() {
    if (owned_) Script("remove " + folder_);
  }
  PostgresCluster(const PostgresCluster&) = delete;
  PostgresCluster& operator=(const PostgresCluster&) = delete;

  // The cluster the tests of a run share: the one ctest's fixture started (its folder in
  // PALINDRETO_TEST_POSTGRES), or else one of this process's own, without syncs.
  static PostgresCluster& Shared() {
    // Removed at the process's end, when it is the process's own.
    static const std::unique_ptr<PostgresCluster> shared = [] {
      const char* folder = std::getenv("PALINDRETO_TEST_POSTGRES");
      if (folder != nullptr && *folder != '\0')
        return std::unique_ptr<PostgresCluster>(new PostgresCluster(std::string(folder)));
      return std::make_unique<PostgresCluster>(false);
    }();
    return *shared;
  }

  // Empty while the cluster runs; else why it does not.
  const std::string& problem() const { return problem_; }
  // PostgreSQL's programs are not on this machine.
  bool missing() const { return missing_; }

  // The URI of a new, empty database of the cluster.
  std::string NewDatabase() {
    static std::atomic<int> made = 0;
    std::random_device random;
    const std::string name =
        "t" + std::to_string(getpid()) + "_" + std::to_string(++made) + "_" + std::to_string(random() % 100000);
    Sql("CREATE DATABASE " + name);
    return Uri(name);
  }
  // The URI of the database name.
  std::string Uri(const std::string& name) const {
    std::string uri = uri_;
    uri.replace(uri.find("/postgres?"), 10, "/" + name + "?");
    return uri;
  }
  // Runs sql on the database (the cluster's "postgres" by default); the first column of the first
  // row, or "" (a failure is the test's).
  std::string Sql(const std::string& sql, const std::string& uri = "") const {
    PGconn* connection = PQconnectdb((uri.empty() ? uri_ : uri).c_str());
    std::string value;
    if (PQstatus(connection) != CONNECTION_OK) {
      ADD_FAILURE() << "PostgreSQL: " << PQerrorMessage(connection);
    } else {
      PGresult* result = PQexec(connection, sql.c_str());
      const ExecStatusType status = PQresultStatus(result);
      if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        ADD_FAILURE() << sql << ": " << PQresultErrorMessage(result);
      } else if (status == PGRES_TUPLES_OK && PQntuples(result) > 0) {
        value = PQgetvalue(result, 0, 0);
      }
      PQclear(result);
    }
    PQfinish(connection);
    return value;
  }

  // Stops the database: "fast" as an administrator would, "immediate" as a crash.
  bool Stop(const std::string& mode = "fast") { return Script("stop " + folder_ + " " + mode) == 0; }
  // Starts it again.
  bool Start() { return Start("durable"); }

 private:
  explicit PostgresCluster(std::string folder) : folder_(std::move(folder)), owned_(false) {
    // The fixture's cluster runs already: its start finds it running and says its URI.
    Start("fast");
  }

  bool Start(const std::string& mode) {
    std::string out;
    const int status = Script("start " + folder_ + " " + mode, &out);
    missing_ = status == kMissingStatus;
    if (status != 0) {
      problem_ =
          "PostgreSQL: tools/pg-cluster.sh start " + folder_ + " failed (" + std::to_string(status) + "): " + out;
      return false;
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    uri_ = out.substr(out.rfind('\n') + 1);
    problem_.clear();
    return true;
  }

  // Runs the script with arguments; its exit status, its output (and errors) in *out.
  static int Script(const std::string& arguments, std::string* out = nullptr) {
    const std::string command = "bash " PALINDRETO_PG_CLUSTER_SCRIPT " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[4096];
    std::string text;
    for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, count);
    const int status = pclose(pipe);
    if (out != nullptr) *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string folder_;
  bool owned_;
  std::string uri_;
  std::string problem_;
  bool missing_ = false;
};

// Skips the test where PostgreSQL is not installed (saying how to install it); any other reason
// it does not run is the test's failure.
#define PALINDRETO_NEED_POSTGRES(cluster)                           \
  do {                                                              \
    if (!(cluster).problem().empty()) {                             \
      if ((cluster).missing()) GTEST_SKIP() << (cluster).problem(); \
      FAIL() << (cluster).problem();                                \
    }                                                               \
  } while (false)

}  // namespace testing_support
