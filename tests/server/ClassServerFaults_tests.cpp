// The class server under faults, the binary itself: killed under load, its PostgreSQL stopped and
// started again under load, its SQLite disk full, and clients that hold their connections or send
// a byte a second. Nothing acknowledged is lost or kept twice, and no client waits on another.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/ClassClient.h"
#include "tests/support/ClassServerProcess.h"
#include "tests/support/PlayedGames.h"
#include "tests/support/PostgresCluster.h"
#include "tests/support/TempFolder.h"

namespace {

using nlohmann::json;
using testing_support::ClassServerProcess;
using testing_support::FallenGame;
using testing_support::LogIn;
using testing_support::NewClass;
using testing_support::Pages;
using testing_support::PlayerName;
using testing_support::PostgresCluster;
using testing_support::Send;
using testing_support::Teacher;

std::string StoreName(const testing::TestParamInfo<bool>& info) { return info.param ? "PostgreSQL" : "SQLite"; }

class ClassServerFaultTest : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) PALINDRETO_NEED_POSTGRES(PostgresCluster::Shared());
  }
  testing_support::TempFolder folder_;
};

// Pages submit while the server is killed: every game it acknowledged is there after a restart,
// once, and whole.
TEST_P(ClassServerFaultTest, KeepsEveryAcknowledgedGameThroughAKill) {
  const std::string database = testing_support::NewDatabase(GetParam(), folder_);
  std::string code, key;
  std::set<std::string> acknowledged;
  {
    ClassServerProcess server(database);
    ASSERT_GT(server.port, 0) << server.output();
    key = server.teacherKey;
    httplib::Client client = server.Client();
    const Teacher teacher = LogIn(client, key);
    code = NewClass(client, teacher, "3B");
    std::mutex mutex;
    std::vector<std::thread> pages;
    std::atomic<int> done = 0;
    pages.reserve(8);
    for (int p = 0; p < 8; ++p) {
      pages.emplace_back([&, p] {
        httplib::Client page = testing_support::ClientFrom(server.port, testing_support::PageAddress(p));
        for (int g = 0; g < 5; ++g) {
          const std::string id = "record-" + std::to_string(p) + "-" + std::to_string(g) + "-kill";
          const std::string name = PlayerName(p * 5 + g);
          const auto res =
              Send(page, code, name, id, FallenGame(name, "0." + std::to_string(p) + std::to_string(g) + "1"));
          if (res && res->status == 201) {
            std::lock_guard lock(mutex);
            acknowledged.insert(id);
          }
          ++done;
        }
      });
    }
    while (done < 12) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(server.Stop(SIGKILL), 128 + SIGKILL);
    for (std::thread& page : pages) page.join();
  }
  ASSERT_GE(acknowledged.size(), 12u);
  ClassServerProcess restarted(database);
  ASSERT_GT(restarted.port, 0) << restarted.output();
  httplib::Client client = restarted.Client();
  const Teacher teacher = LogIn(client, key);
  // The pages' games that were sent but whose answer the kill cut off may be kept too.
  EXPECT_GE(testing_support::Games(client, teacher, code).size(), acknowledged.size());
  EXPECT_EQ(restarted.Stop(SIGTERM), 0);

  // Every game acknowledged, by its record id, once, and nothing half written.
  const std::map<std::string, long> kept = testing_support::StoredGames(database);
  for (const auto& [id, size] : kept) EXPECT_GT(size, 1000) << id;
  for (const std::string& id : acknowledged) EXPECT_TRUE(kept.count(id)) << id << " was acknowledged and is lost";
}

INSTANTIATE_TEST_SUITE_P(Stores, ClassServerFaultTest, testing::Bool(), StoreName);

// PostgreSQL stopped under load and started again: meanwhile every request that needs it is
// answered 503 (never 500, never an acknowledgement), the pages keep their games and send them
// after, and every game is kept once; the board's feed stays open and goes on.
TEST(ClassServerFaults, APostgresStoppedUnderLoadLosesNothingAndDoublesNothing) {
  PostgresCluster cluster;
  PALINDRETO_NEED_POSTGRES(cluster);
  const std::string database = cluster.NewDatabase();
  ClassServerProcess server(database);
  ASSERT_GT(server.port, 0) << server.output();
  httplib::Client client = server.Client();
  const Teacher teacher = LogIn(client, server.teacherKey);
  const std::string code = NewClass(client, teacher, "3B");

  // The board's feed, and how many games it told of.
  std::mutex boardMutex;
  std::string boardText;
  std::atomic<bool> boardOpen = true;
  const auto boardGames = [&] {
    std::lock_guard lock(boardMutex);
    int games = 0;
    for (std::size_t at = boardText.find("\"partita\""); at != std::string::npos;
         at = boardText.find("\"partita\"", at + 1)) {
      ++games;
    }
    return games;
  };
  httplib::Client boardClient = server.Client();
  std::thread board([&] {
    boardClient.Get("/api/classi/" + code + "/eventi", [&](const char* data, std::size_t size) {
      std::lock_guard lock(boardMutex);
      boardText.append(data, size);
      return boardOpen.load();
    });
  });

  constexpr int kPages = 10, kGames = 12;
  Pages pages({server.port}, code);
  pages.Start(kPages, kGames);
  while (pages.sent() < 30) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(cluster.Stop("fast"));
  // The database is gone: a game, the ranking and the teacher's list are each a 503.
  const auto game = Send(client, code, "Zeno", "record-while-down", FallenGame("Zeno", "0.5"));
  ASSERT_TRUE(game);
  EXPECT_EQ(game->status, 503) << game->body;
  EXPECT_FALSE(game->get_header_value("Retry-After").empty());
  EXPECT_EQ(client.Get("/api/classi/" + code + "/classifica")->status, 503);
  EXPECT_EQ(client.Get("/api/docente/classi/" + code + "/partite", teacher.headers)->status, 503);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  ASSERT_TRUE(cluster.Start());
  pages.Join();

  EXPECT_EQ(pages.acknowledged().size(), static_cast<std::size_t>(kPages * kGames)) << "every game went in the end";
  EXPECT_GT(pages.Count(503), 0) << "no page saw the database gone";
  EXPECT_EQ(pages.Count(500), 0);
  const std::map<std::string, long> kept = testing_support::StoredGames(database);
  EXPECT_EQ(kept.size(), static_cast<std::size_t>(kPages * kGames)) << "a game kept twice, or one not asked for";
  for (const std::string& id : pages.acknowledged()) EXPECT_TRUE(kept.count(id)) << id << " is lost";

  // The board's feed stayed open: it tells of a game kept now. (A game kept just as the
  // database went, and answered 503, is told by its ranking, not by a line of its own; the
  // pages' last games may still be on their way to the board, so the new game is told by its
  // player, whom no game kept before has.)
  const auto boardHasZeno = [&] {
    std::lock_guard lock(boardMutex);
    return boardText.find("\"nome\":\"Zeno\"") != std::string::npos;
  };
  EXPECT_GT(boardGames(), 0);
  EXPECT_FALSE(boardHasZeno()) << "the game refused while the database was away is on the board";
  ASSERT_EQ(Send(client, code, "Zeno", "record-after-all", FallenGame("Zeno", "0.77"))->status, 201);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!boardHasZeno() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(boardHasZeno()) << "the board's feed did not go on after the database came back";
  boardOpen = false;
  EXPECT_EQ(server.Stop(SIGTERM), 0) << server.output();
  board.join();
  EXPECT_NE(server.output().find("palindreto-classe: database postgresql://"), std::string::npos)
      << "the terminal says why: " << server.output();
}

// An SQLite database on a disk that fills up (a small tmpfs of its own): a game that does not fit
// is a 503 the page keeps, never an acknowledgement; once there is room, games go in again,
// without a restart; the database is whole.
TEST(ClassServerFaults, AFullDiskRefusesUntilThereIsRoomAndTheDatabaseStaysWhole) {
  testing_support::TempFolder folder;
  const std::string disk = (folder / "disk").string(), work = folder.path().string();
  std::filesystem::create_directories(disk);
  // In a mount namespace of its own: a tmpfs of 512 KiB, most of it taken by a file that goes when
  // the test leaves "room" in its folder; the database copied out when the server ends.
  const std::string script =
      "disk=$1 work=$2; shift 2\n"
      "mount -t tmpfs -o size=512k tmpfs \"$disk\" || { echo no-tmpfs; exit 77; }\n"
      "dd if=/dev/zero of=\"$disk/filler\" bs=1k count=320 2>/dev/null\n"
      "\"$@\" & server=$!\n"
      "trap 'kill -TERM $server' TERM INT\n"
      "while kill -0 $server 2>/dev/null; do\n"
      "  if [ -e \"$work/room\" ]; then rm -f \"$disk/filler\" \"$work/room\"; fi\n"
      "  sleep 0.05\n"
      "done\n"
      "wait $server; status=$?\n"
      "cp \"$disk\"/classe.db* \"$work/\"\n"
      "exit $status\n";
  const std::vector<std::string> wrapper = {geteuid() == 0 ? "unshare" : "unshare",
                                            geteuid() == 0 ? "-m" : "-rm",
                                            "--",
                                            "sh",
                                            "-c",
                                            script,
                                            "sh",
                                            disk,
                                            work};
  auto server = std::make_unique<ClassServerProcess>(disk + "/classe.db", std::vector<std::string>{}, 0, wrapper);
  if (server->port == 0 && server->output().find("no-tmpfs") != std::string::npos) {
    GTEST_SKIP() << "no tmpfs of the test's own (it needs root, or user namespaces): " << server->output();
  }
  ASSERT_GT(server->port, 0) << server->output();
  httplib::Client client = server->Client();
  const Teacher teacher = LogIn(client, server->teacherKey);
  const std::string code = NewClass(client, teacher, "3B");

  std::set<std::string> acknowledged;
  const auto send = [&](int n) {
    const std::string name = PlayerName(n), id = "record-full-" + std::to_string(n);
    httplib::Client page = testing_support::ClientFrom(server->port, testing_support::PageAddress(n / 50));
    const auto res = Send(page, code, name, id, FallenGame(name, "0." + std::to_string(1000 + n)));
    EXPECT_TRUE(res) << n;
    if (!res) return 0;
    if (res->status == 201) acknowledged.insert(id);
    if (res->status == 503) {
      EXPECT_FALSE(res->get_header_value("Retry-After").empty());
    }
    EXPECT_TRUE(res->status == 201 || res->status == 503) << n << ": " << res->status << " " << res->body;
    return res->status;
  };
  int n = 0, refused = 0;
  for (; n < 200 && refused < 3; ++n) refused += send(n) == 503;
  ASSERT_EQ(refused, 3) << "the disk never filled up";
  const std::size_t beforeRoom = acknowledged.size();
  EXPECT_GT(beforeRoom, 0u);
  EXPECT_EQ(client.Get("/api/stato")->status, 200) << "the server goes on";

  // Room again: the next games go in.
  folder.Write("room", "");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::filesystem::exists(folder / "room") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  for (int more = 0; more < 5; ++more, ++n) EXPECT_EQ(send(n), 201) << "there is room again";
  EXPECT_EQ(acknowledged.size(), beforeRoom + 5);
  EXPECT_EQ(server->Stop(SIGTERM), 0) << server->output();
  EXPECT_NE(server->output().find("palindreto-classe: database \""), std::string::npos)
      << "the teacher's terminal says why: " << server->output();

  const std::map<std::string, long> kept = testing_support::StoredGames((folder / "classe.db").string());
  EXPECT_EQ(kept.size(), acknowledged.size());
  for (const std::string& id : acknowledged) EXPECT_TRUE(kept.count(id)) << id << " was acknowledged and is lost";
}

// A connection from a source address, of the test's own making: nothing is sent on it unless
// the test sends it.
class RawConnection {
 public:
  RawConnection(int port, const std::string& source) {
    socket_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, source.c_str(), &address.sin_addr);
    EXPECT_EQ(bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    EXPECT_EQ(connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  }
  ~RawConnection() { close(socket_); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool Write(const std::string& bytes) { return send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL) > 0; }
  // What the server sent until it closed the connection, waiting up to timeout for the close;
  // nothing when it did not close it by then.
  std::optional<std::string> ReadUntilClosed(std::chrono::milliseconds timeout) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd wait{socket_, POLLIN, 0};
      if (poll(&wait, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
      char buffer[4096];
      const ssize_t count = recv(socket_, buffer, sizeof buffer, 0);
      if (count <= 0) return text;
      text.append(buffer, static_cast<std::size_t>(count));
    }
  }

 private:
  int socket_ = -1;
};

// Connections held open without a request, or a request sent a byte a second, keep no one else
// waiting: an address may hold so many connections and no more, the server so many in all; a
// request not read whole in time, or a connection with none, is closed.
TEST(ClassServerFaults, SlowAndSilentClientsNeverKeepOthersWaiting) {
  testing_support::TempFolder folder;
  ClassServerProcess server((folder / "classe.db").string(),
                            {"--connessioni", "6", "--connessioni-per-indirizzo", "3", "--tempo-richiesta", "2"});
  ASSERT_GT(server.port, 0) << server.output();

  // Three silent connections from one address; a fourth from it is told to wait.
  std::vector<std::unique_ptr<RawConnection>> silent;
  for (int i = 0; i < 3; ++i) silent.push_back(std::make_unique<RawConnection>(server.port, "127.0.1.1"));
  // The server counts each connection on its own thread: the fourth comes once it has counted them.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  RawConnection fourth(server.port, "127.0.1.1");
  const auto refusal = fourth.ReadUntilClosed(std::chrono::seconds(10));
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->rfind("HTTP/1.1 429", 0), 0u) << *refusal;
  EXPECT_NE(refusal->find("Retry-After: "), std::string::npos) << *refusal;

  // A game's record sent a byte a second from another address.
  RawConnection dribbling(server.port, "127.0.1.2");
  ASSERT_TRUE(
      dribbling.Write("POST /api/classi/AAAA/partite?nome=Ada&id=record-slow-01 HTTP/1.1\r\n"
                      "Host: 127.0.0.1\r\nContent-Type: text/csv\r\nContent-Length: 100000\r\n\r\n#"));
  std::atomic<bool> dribble = true;
  std::thread dribbler([&] {
    while (dribble && dribbling.Write("x")) std::this_thread::sleep_for(std::chrono::seconds(1));
  });

  // Meanwhile a page from elsewhere is served as ever.
  {
    httplib::Client page = testing_support::ClientFrom(server.port, "127.0.1.3");
    const auto state = page.Get("/api/stato");
    ASSERT_TRUE(state);
    EXPECT_EQ(state->status, 200);
  }
  // Four held (the page's is closed), two more from anywhere: then the server is full, and says so.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  RawConnection fifth(server.port, "127.0.1.4"), sixth(server.port, "127.0.1.5");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  RawConnection seventh(server.port, "127.0.1.6");
  const auto full = seventh.ReadUntilClosed(std::chrono::seconds(10));
  ASSERT_TRUE(full);
  EXPECT_EQ(full->rfind("HTTP/1.1 503", 0), 0u) << *full;
  // Every slow and silent one is closed, in the request's time or the idle one.
  const auto cut = dribbling.ReadUntilClosed(std::chrono::seconds(20));
  EXPECT_TRUE(cut) << "the request sent a byte a second is never cut off";
  for (auto& connection : silent) EXPECT_TRUE(connection->ReadUntilClosed(std::chrono::seconds(20)));
  dribble = false;
  dribbler.join();
  httplib::Client again = testing_support::ClientFrom(server.port, "127.0.1.1");
  const auto state = again.Get("/api/stato");
  ASSERT_TRUE(state);
  EXPECT_EQ(state->status, 200) << "the address held no connection any more";
  EXPECT_EQ(server.Stop(SIGTERM), 0) << server.output();
}

// Pages that come all at once while the server is too busy to take them (stopped, here) are
// each let in as soon as it takes them again: the system holds their connections meanwhile,
// never refusing one or leaving it unconnected.
TEST(ClassServerFaults, PagesThatComeAllAtOnceWhileItIsBusyAreEachLetIn) {
  testing_support::TempFolder folder;
  ClassServerProcess server((folder / "classe.db").string());
  ASSERT_GT(server.port, 0) << server.output();
  constexpr int kPages = 200;
  server.Signal(SIGSTOP);
  std::vector<int> pages;
  for (int i = 0; i < kPages; ++i) {
    const int page = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(server.port));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    connect(page, reinterpret_cast<sockaddr*>(&address), sizeof address);
    pages.push_back(page);
  }
  // Connected: the connection made, with no error, within two seconds (a page whose connection
  // the system did not hold would try again only after one second, then three...).
  int connected = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (const int page : pages) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd wait{page, POLLOUT, 0};
    int error = -1;
    socklen_t size = sizeof error;
    if (poll(&wait, 1, static_cast<int>(std::max<long>(0, left.count()))) == 1 &&
        getsockopt(page, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0) {
      ++connected;
    }
  }
  EXPECT_EQ(connected, kPages) << "connections made while the server was busy";
  server.Signal(SIGCONT);
  // Each is served once the server takes it.
  int served = 0;
  const std::string request = "GET /api/stato HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  for (const int page : pages) {
    if (send(page, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) continue;
    std::string answer;
    pollfd wait{page, POLLIN, 0};
    while (answer.find("\r\n") == std::string::npos && poll(&wait, 1, 20000) == 1) {
      char buffer[512];
      const ssize_t count = recv(page, buffer, sizeof buffer, 0);
      if (count <= 0) break;
      answer.append(buffer, static_cast<std::size_t>(count));
    }
    if (answer.rfind("HTTP/1.1 200", 0) == 0) ++served;
  }
  for (const int page : pages) close(page);
  EXPECT_EQ(served, kPages);
  EXPECT_EQ(server.Stop(SIGTERM), 0) << server.output();
}

}  // namespace
