// What the class server's tests do as its users: the teacher's session and classes, a page that
// sends a game (from an address of its own, as the pages of a class come), the games a database
// holds, read with its own library as another program would.
#pragma once

#include <atomic>
#include <cctype>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <httplib.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>

#include "tests/support/ClassServerProcess.h"
#include "tests/support/PlayedGames.h"
#include "tests/support/PostgresCluster.h"
#include "tests/support/TempFolder.h"

namespace testing_support {

// The teacher's session: its cookie and CSRF token.
struct Teacher {
  httplib::Headers headers;  // the cookie and the token, for every request
  std::string setCookie;     // as the server set it
};

inline Teacher LogIn(httplib::Client& client, const std::string& key) {
  const auto res = client.Post("/api/docente/accesso", nlohmann::json{{"chiave", key}}.dump(), "application/json");
  EXPECT_TRUE(res);
  if (!res) return {};
  EXPECT_EQ(res->status, 200) << res->body;
  Teacher teacher;
  teacher.setCookie = res->get_header_value("Set-Cookie");
  const std::string cookie = teacher.setCookie.substr(0, teacher.setCookie.find(';'));
  teacher.headers = {{"Cookie", cookie}, {"X-CSRF-Token", nlohmann::json::parse(res->body).value("csrf", "")}};
  return teacher;
}

inline std::string NewClass(httplib::Client& client, const Teacher& teacher, const std::string& name) {
  const auto res =
      client.Post("/api/docente/classi", teacher.headers, nlohmann::json{{"nome", name}}.dump(), "application/json");
  EXPECT_TRUE(res && res->status == 201) << (res ? res->body : "no answer");
  return res ? nlohmann::json::parse(res->body).value("codice", "") : "";
}

// A query's value in percent escapes.
inline std::string Escaped(const std::string& text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) != 0 || c == '-' || c == '_') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kDigits[c >> 4];
      out += kDigits[c & 15];
    }
  }
  return out;
}

inline httplib::Result Send(httplib::Client& client, const std::string& code, const std::string& player,
                            const std::string& id, const std::string& csv) {
  return client.Post("/api/classi/" + code + "/partite?nome=" + Escaped(player) + "&id=" + id, csv, "text/csv");
}

inline nlohmann::json Games(httplib::Client& client, const Teacher& teacher, const std::string& code) {
  const auto res = client.Get("/api/docente/classi/" + code + "/partite", teacher.headers);
  EXPECT_TRUE(res && res->status == 200);
  return res ? nlohmann::json::parse(res->body)["partite"] : nlohmann::json::array();
}

// A client of the server whose connections come from the loopback address given
// ("127.0.0.7"), as the pages of a class come from their own devices.
inline httplib::Client ClientFrom(int port, const std::string& source) {
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(60, 0);
  client.set_socket_options([source](socket_t socket) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, source.c_str(), &address.sin_addr);
    EXPECT_EQ(bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << source;
  });
  return client;
}

// The n-th loopback address after 127.0.0.1, for the n-th page.
inline std::string PageAddress(int n) {
  const int host = n + 2;
  return "127.0." + std::to_string(host / 250) + "." + std::to_string(host % 250 + 1);
}

// A database for a server under test: an SQLite file in the folder, or a new database of the
// tests' PostgreSQL.
inline std::string NewDatabase(bool postgres, const TempFolder& folder) {
  return postgres ? PostgresCluster::Shared().NewDatabase() : (folder / "classe.db").string();
}

// The games a database holds, by record id: the size of each record, as the database itself
// says it (SQLite's library on a file, libpq on a PostgreSQL URI). A record id twice is a fault
// of the test.
inline std::map<std::string, long> StoredGames(const std::string& database) {
  std::map<std::string, long> games;
  const auto add = [&games](const std::string& id, long size) {
    EXPECT_TRUE(games.emplace(id, size).second) << id << " is stored twice";
  };
  if (database.rfind("postgresql://", 0) == 0) {
    PGconn* connection = PQconnectdb(database.c_str());
    PGresult* result = PQexec(connection, "SELECT record_id, length(record) FROM games");
    EXPECT_EQ(PQresultStatus(result), PGRES_TUPLES_OK) << PQerrorMessage(connection);
    for (int row = 0; row < PQntuples(result); ++row)
      add(PQgetvalue(result, row, 0), std::atol(PQgetvalue(result, row, 1)));
    PQclear(result);
    PQfinish(connection);
    return games;
  }
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* query = nullptr;
  sqlite3_prepare_v2(db, "SELECT record_id, length(record) FROM games", -1, &query, nullptr);
  while (sqlite3_step(query) == SQLITE_ROW) {
    add(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)), sqlite3_column_int(query, 1));
  }
  sqlite3_finalize(query);
  sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &query, nullptr);
  EXPECT_EQ(sqlite3_step(query), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)), "ok") << database << " is damaged";
  sqlite3_finalize(query);
  sqlite3_close(db);
  return games;
}

// A player's name of letters only, different for every n.
inline std::string PlayerName(int n) {
  std::string name = "P";
  for (int i = 0; i < 3; ++i, n /= 26) name += static_cast<char>('a' + n % 26);
  return name;
}

// Pages that send their games while something goes wrong: each page keeps a game it could not
// send (no answer, 503, 429) and sends it again a little later, as the game's page does, until the
// server takes it. Their acknowledgements, and the answers they saw.
// The n-th game (of total, at most 1000) of a match where the games get better as it goes: the
// lesson's law typed for the first checks, more of them the later the game, then a small force of
// the game's own (six characters, as the force field takes).
inline std::string ImprovingGame(const std::string& name, int n, int total) {
  const int lawChecks = 1 + n * 50 / total;
  const TypedForce law = LawTypedTo(2);
  const std::string own = "0.0" + std::to_string(1000 + n % 1000).substr(1);
  return PlayedGame(name, [&](const core::State& x, int check) { return check <= lawChecks ? law(x, check) : own; });
}

class Pages {
 public:
  using MakeGame = std::function<std::string(const std::string& name, int n)>;
  // ports: the servers the pages send to, page after page; game: the record of the n-th game
  // (a game that falls soon, of a force of its own, unless given).
  Pages(std::vector<int> ports, std::string code, MakeGame game = {})
      : ports_(std::move(ports)), code_(std::move(code)), game_(std::move(game)) {
    if (!game_)
      game_ = [](const std::string& name, int n) { return FallenGame(name, "0." + std::to_string(1000 + n)); };
  }

  // pages pages, each from an address of its own, send games games each; first: the number of
  // the first game, for names and forces of their own.
  void Start(int pages, int games, int first = 0) {
    for (int p = 0; p < pages; ++p) {
      threads_.emplace_back([this, p, games, first, pages] {
        httplib::Client page = ClientFrom(ports_[static_cast<std::size_t>(p) % ports_.size()], PageAddress(p));
        page.set_connection_timeout(2, 0);
        for (int g = 0; g < games; ++g) {
          const int n = first + g * pages + p;
          const std::string name = PlayerName(n), id = "record-page-" + std::to_string(n);
          const std::string csv = game_(name, n);
          for (;;) {
            const auto res = Send(page, code_, name, id, csv);
            const int status = res ? res->status : 0;
            {
              std::lock_guard lock(mutex_);
              ++statuses_[status];
              if (status == 201 || status == 200) {
                acknowledged_.insert(id);
                const nlohmann::json body = nlohmann::json::parse(res->body, nullptr, false);
                if (status == 201 && body.is_object()) answers_.push_back(body);
              }
            }
            if (status == 201 || status == 200 || (status >= 400 && status < 500 && status != 429)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
          }
          ++sent_;
        }
      });
    }
  }
  void Join() {
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
  }
  int sent() const { return sent_; }
  std::set<std::string> acknowledged() {
    std::lock_guard lock(mutex_);
    return acknowledged_;
  }
  int Count(int status) {
    std::lock_guard lock(mutex_);
    return statuses_[status];
  }
  // The answers of the games taken at their first sending (201).
  std::vector<nlohmann::json> answers() {
    std::lock_guard lock(mutex_);
    return answers_;
  }

 private:
  std::vector<int> ports_;
  std::string code_;
  MakeGame game_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::map<int, int> statuses_;
  std::set<std::string> acknowledged_;
  std::vector<nlohmann::json> answers_;
  std::atomic<int> sent_ = 0;
};

}  // namespace testing_support
