// The class server over HTTP, the binary itself on a free loopback port: students' games, the
// board's feed, the teacher's pages, and what it refuses.
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>

#include <httplib.h>

#include "tests/support/ClassClient.h"
#include "tests/support/ClassServerProcess.h"
#include "tests/support/PlayedGames.h"
#include "tests/support/TempFolder.h"

namespace {

using nlohmann::json;
using testing_support::ClassServerProcess;
using testing_support::FallenGame;
using testing_support::Games;
using testing_support::LawTypedTo;
using testing_support::LogIn;
using testing_support::NewClass;
using testing_support::PlayedGame;
using testing_support::Send;
using testing_support::Teacher;

// The server on each store: an SQLite file, a PostgreSQL database.
class ClassServerTest : public testing::TestWithParam<bool> {
 protected:
  // The order matters: the database exists before the server is started on it, the client takes
  // its address from the running server, the teacher logs in with the key the server gave, and the
  // class needs that login. A fatal assertion here keeps the test's body from running, so the
  // tests can use code_ and teacher_ without checking them again.
  void SetUp() override {
    if (GetParam()) PALINDRETO_NEED_POSTGRES(testing_support::PostgresCluster::Shared());
    database_ = testing_support::NewDatabase(GetParam(), folder_);
    server_ = std::make_unique<ClassServerProcess>(database_);
    client_ = std::make_unique<httplib::Client>(server_->Client());
    ASSERT_GT(server_->port, 0) << server_->output();
    ASSERT_FALSE(server_->teacherKey.empty()) << server_->output();
    teacher_ = LogIn(*client_, server_->teacherKey);
    // The two escaped bytes are the UTF-8 form of the ordinal sign. The space after them is needed
    // as well: a hex escape takes in each hex digit that follows, and B is one.
    code_ = NewClass(*client_, teacher_, "3\xC2\xAA B");
    ASSERT_EQ(code_.size(), 4u);
  }

  // Declared first so that it is destroyed last: members go in reverse order, so the client and
  // the server are gone before the folder that may hold the database.
  testing_support::TempFolder folder_;
  std::string database_;
  std::unique_ptr<ClassServerProcess> server_;
  std::unique_ptr<httplib::Client> client_;
  Teacher teacher_;
  std::string code_;
};

// Gives the two runs of a test readable endings, for example Stores/ClassServerTest.X/SQLite in
// place of a bare index.
std::string StoreName(const testing::TestParamInfo<bool>& info) { return info.param ? "PostgreSQL" : "SQLite"; }

// Sends eight records in a row to one class and compares the answers with a table. The rows build
// on one another: the resend and the copy mean something only because Ada's game from the first
// row is already stored.
TEST_P(ClassServerTest, StudentsGamesAreVerifiedPlacedOrRefusedWithTheirReason) {
  const std::string ada = PlayedGame("Ada", LawTypedTo(2));
  std::string forged = FallenGame("Carla");
  // Only the text from the points label up to the newline is replaced, and the newline stays. The
  // rest is Carla's own valid record, so the score alone gives the server a reason to refuse it.
  const std::size_t points = forged.find("# punti,");
  forged.replace(points, forged.find('\n', points) - points, "# punti,8999");
  struct Case {
    const char* what;
    std::string player, id, csv;
    int status;
    json place;  // null: none expected
    const char* words;
  };
  // A repeat and a copy differ by who sends them: Ada's record under her own id answers 200 with
  // the place it already had, while the same forces under Elena's name and a new id answer 409. A
  // record that names Ada but is sent by Dario fails verification with 422.
  const Case cases[] = {
      {"a stabilised game", "Ada", "record-ada-0001", ada, 201, 1, "accettata"},
      {"a fallen game", "Bruno", "record-bruno-001", FallenGame("Bruno"), 201, 2, "accettata"},
      {"the same record again", "Ada", "record-ada-0001", ada, 200, 1, "gi\xC3\xA0 ricevuta"},
      {"a forged record", "Carla", "record-carla-01", forged, 422, nullptr, "rifiutata"},
      {"another's game", "Dario", "record-dario-01", ada, 422, nullptr, "rifiutata"},
      {"a copy of Ada's forces", "Elena", "record-elena-01", PlayedGame("Elena", LawTypedTo(2)), 409, nullptr, "copia"},
      {"a name the game does not take", "<script>", "record-x-000001", FallenGame("<script>"), 400, nullptr, ""},
      {"no record id", "Ada", "", ada, 400, nullptr, ""},
  };
  for (const Case& c : cases) {
    // The result is tested before it is used, since an httplib result without an answer cannot be
    // dereferenced. The row's description goes into the messages to tell which of the eight
    // failed.
    const auto res = Send(*client_, code_, c.player, c.id, c.csv);
    ASSERT_TRUE(res) << c.what;
    EXPECT_EQ(res->status, c.status) << c.what << ": " << res->body;
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json; charset=utf-8") << c.what;
    EXPECT_EQ(res->get_header_value("X-Content-Type-Options"), "nosniff") << c.what;
    const json body = json::parse(res->body);
    // An empty string in the table means that the outcome's word is not checked. The two 400 rows
    // use it, and for them the error text below is what counts.
    if (*c.words != '\0') {
      EXPECT_EQ(body.value("esito", ""), c.words) << c.what;
    }
    // The body is a const json, and reading a key by brackets from one requires the key to be
    // there, so the place is looked up only in rows that expect it.
    if (!c.place.is_null()) {
      EXPECT_EQ(body["posto"], c.place) << c.what;
    }
    if (c.status >= 400) {
      EXPECT_FALSE(body.value("errore", "").empty()) << c.what;
    }
  }
  const json games = Games(*client_, teacher_, code_);
  // Eight sends leave two games: the two answered 201. The resend that got 200 added no second
  // entry, and the refused ones left nothing behind.
  ASSERT_EQ(games.size(), 2u);
  EXPECT_EQ(games[0]["nome"], "Ada");
  EXPECT_EQ(games[0]["esito"], "stabilizzato");
  EXPECT_EQ(games[1]["nome"], "Bruno");
  // Ada's record is a valid one, so what is left to refuse is the class code.
  EXPECT_EQ(Send(*client_, "QQQQ", "Ada", "record-ada-0009", ada)->status, 404);
}

TEST_P(ClassServerTest, SubmissionsAreCappedInSizeAndRateWithNothingStored) {
  // 9u << 20 is 9 * 1,048,576 = 9,437,184 characters. The server has to answer with a status, not
  // just drop the connection, as the assertion below requires a result.
  const std::string huge(9u << 20, 'x');
  const auto tooBig = Send(*client_, code_, "Ada", "record-big-0001", huge);
  ASSERT_TRUE(tooBig);
  EXPECT_EQ(tooBig->status, 413);
  // A name may send five games at once, then one every ten seconds.
  int accepted = 0, limited = 0;
  // Seven sends, each with its own id and its own force, from 0.01 to 0.07, so that none is taken
  // for a repeat or a copy and only the rate can refuse one. Five pass and two get 429, provided
  // the loop is over before the ten seconds that allow another.
  for (int i = 0; i < 7; ++i) {
    const std::string force = "0.0" + std::to_string(i + 1);
    const auto res = Send(*client_, code_, "Bruno", "record-rate-000" + std::to_string(i), FallenGame("Bruno", force));
    ASSERT_TRUE(res);
    accepted += res->status == 201;
    if (res->status == 429) {
      ++limited;
      EXPECT_FALSE(res->get_header_value("Retry-After").empty());
    }
  }
  EXPECT_EQ(accepted, 5);
  EXPECT_EQ(limited, 2);
  // Five is the count of the 201 answers alone: neither the oversized body nor the two sends over
  // the rate were stored.
  EXPECT_EQ(Games(*client_, teacher_, code_).size(), 5u);
  // Another name of the same address is not held back by Bruno's.
  EXPECT_EQ(Send(*client_, code_, "Carla", "record-rate-0100", FallenGame("Carla", "0.3"))->status, 201);
}

TEST_P(ClassServerTest, TheTeachersRoutesNeedTheSessionAndItsTokenAndWrongKeysWaitLonger) {
  EXPECT_NE(teacher_.setCookie.find("HttpOnly"), std::string::npos) << teacher_.setCookie;
  EXPECT_NE(teacher_.setCookie.find("SameSite=Strict"), std::string::npos) << teacher_.setCookie;
  // A browser does not send a Secure cookie back over plain HTTP, so with that attribute the login
  // would be lost here. The HTTPS test below expects the opposite.
  EXPECT_EQ(teacher_.setCookie.find("Secure"), std::string::npos) << "no Secure cookie over plain HTTP";

  const std::string body = json{{"nome", "4B"}}.dump();
  // Takes just the cookie out of the teacher's headers, which leaves a real session without the
  // token that proves the request comes from the teacher's page.
  const httplib::Headers cookieOnly = {*teacher_.headers.find("Cookie")};
  // Starts from the cookie alone because httplib's headers are a multimap: a token added to the
  // teacher's full set would stand beside the right one instead of replacing it.
  httplib::Headers wrongToken = cookieOnly;
  wrongToken.emplace("X-CSRF-Token", std::string(64, '0'));
  struct Case {
    const char* what;
    httplib::Headers headers;
    int status;
  };
  // The same request goes out five times with only the headers changed. An absent or unknown
  // session gives 401, a known session with a missing or different token gives 403, and only both
  // together create the class.
  const Case cases[] = {
      {"no session", {}, 401},
      {"a session without its token", cookieOnly, 403},
      {"a session with another token", wrongToken, 403},
      {"a forged cookie", {{"Cookie", "palindreto_docente=" + std::string(64, 'a')}}, 401},
      {"the session and its token", teacher_.headers, 201},
  };
  for (const Case& c : cases) {
    const auto res = client_->Post("/api/docente/classi", c.headers, body, "application/json");
    ASSERT_TRUE(res) << c.what;
    EXPECT_EQ(res->status, c.status) << c.what << ": " << res->body;
  }
  EXPECT_EQ(client_->Get("/api/docente/classi")->status, 401);

  // Wrong keys: the first is answered, the next try must wait a second, then two.
  httplib::Client other = server_->Client();
  const std::string wrong = json{{"chiave", "AAAA-AAAA-AAAA-AAAA"}}.dump();
  EXPECT_EQ(other.Post("/api/docente/accesso", wrong, "application/json")->status, 403);
  // The right key sent within the second of waiting gets 429 like a wrong one would. If it were
  // let in, the wait would slow nobody who guesses, and a 403 would still tell right from wrong.
  const auto waiting =
      other.Post("/api/docente/accesso", json{{"chiave", server_->teacherKey}}.dump(), "application/json");
  EXPECT_EQ(waiting->status, 429) << "even the right key waits its turn";
  EXPECT_EQ(waiting->get_header_value("Retry-After"), "1");
  // 1100 ms leaves a margin of 100 ms over the one second asked for. The wrong key after it is
  // judged again, with 403, and doubles the wait, so the try that follows at once is told 2. The
  // try refused in between did not lengthen the wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  EXPECT_EQ(other.Post("/api/docente/accesso", wrong, "application/json")->status, 403);
  const auto longer = other.Post("/api/docente/accesso", wrong, "application/json");
  EXPECT_EQ(longer->status, 429);
  EXPECT_EQ(longer->get_header_value("Retry-After"), "2");

  // Logging out ends the session.
  EXPECT_EQ(client_->Post("/api/docente/uscita", teacher_.headers, "", "text/plain")->status, 200);
  // These headers still carry the old cookie and token, so the 401 shows that the session ended on
  // the server and not merely in the browser.
  EXPECT_EQ(client_->Get("/api/docente/classi", teacher_.headers)->status, 401);
}

// Follows one class from three games to its deletion. Each step relies on what the steps before
// left, so a new step that adds or removes a game changes the counts and rankings expected further
// down.
TEST_P(ClassServerTest, TheTeacherManagesClassesGamesAndTheRankingFollows) {
  ASSERT_EQ(Send(*client_, code_, "Ada", "record-ada-0001", PlayedGame("Ada", LawTypedTo(2)))->status, 201);
  ASSERT_EQ(Send(*client_, code_, "Bruno", "record-bruno-001", FallenGame("Bruno", "0.1"))->status, 201);
  ASSERT_EQ(Send(*client_, code_, "Carla", "record-carla-01", FallenGame("Carla", "0"))->status, 201);
  const auto path = "/api/docente/classi/" + code_;
  // Posts as the teacher, with an empty object when there is nothing to say, and gives back the
  // parsed answer, or a null json when none came. It reports failures with EXPECT because the
  // ASSERT macros return without a value, which a lambda that returns json cannot do.
  const auto post = [&](const std::string& route, const json& body = json::object()) {
    const auto res = client_->Post(route, teacher_.headers, body.dump(), "application/json");
    EXPECT_TRUE(res && res->status == 200) << route << ": " << (res ? res->body : "");
    return res ? json::parse(res->body) : json();
  };
  // Reads the ranking from the public route, without the teacher's headers, and keeps the names in
  // order of place. Places with an empty name are passed over.
  const auto ranking = [&] {
    const json places = json::parse(client_->Get("/api/classi/" + code_ + "/classifica")->body)["posti"];
    std::vector<std::string> names;
    for (const json& place : places) {
      if (!place["nome"].get<std::string>().empty()) names.push_back(place["nome"]);
    }
    return names;
  };
  // Carla's pendulum, left alone, stays up longer than Bruno's, pushed right all the time.
  EXPECT_EQ(ranking(), (std::vector<std::string>{"Ada", "Carla", "Bruno"}));

  EXPECT_EQ(post(path + "/nome", {{"nome", "<b>3B</b>"}})["nome"], "<b>3B</b>") << "kept as text, shown as text";
  EXPECT_EQ(post(path + "/chiudi")["aperta"], false);
  // The refused game matters later too: the class still holds three games when the exports are
  // counted.
  EXPECT_EQ(Send(*client_, code_, "Dario", "record-dario-01", FallenGame("Dario", "0.2"))->status, 403);
  EXPECT_EQ(post(path + "/riapri")["aperta"], true);

  // The list has its own order: Bruno is second here although the ranking puts him third. The
  // indexes below pick Ada with 0 and Bruno with 1.
  const json games = Games(*client_, teacher_, code_);
  const auto csv =
      client_->Get("/api/docente/partite/" + std::to_string(games[1]["id"].get<int>()) + ".csv", teacher_.headers);
  // The record comes back byte for byte. The comparison relies on FallenGame giving the same text
  // again for the same name and force.
  EXPECT_EQ(csv->body, FallenGame("Bruno", "0.1"));
  const auto plot =
      client_->Get("/api/docente/partite/" + std::to_string(games[0]["id"].get<int>()) + ".svg", teacher_.headers);
  EXPECT_EQ(plot->get_header_value("Content-Type"), "image/svg+xml");
  EXPECT_NE(plot->body.find("<svg"), std::string::npos);
  const auto all = client_->Get(path + "/partite.csv", teacher_.headers);
  // Cut at the carriage return, as the lines end in CR LF. With a cut at the newline the
  // comparison would fail on the leftover CR.
  EXPECT_EQ(all->body.substr(0, all->body.find('\r')), "partita,nome,quando,esito,centesimi,punti,posto");
  // Four line ends: the heading and one for each of the three games.
  EXPECT_EQ(std::count(all->body.begin(), all->body.end(), '\n'), 4);
  const auto zip = client_->Get(path + "/partite.zip", teacher_.headers);
  // These four bytes are the signature that opens a file entry in a ZIP archive.
  EXPECT_EQ(zip->body.substr(0, 4), std::string("PK\x03\x04", 4));
  // A plain text search can find the record only because the entries are stored without
  // compression.
  EXPECT_NE(zip->body.find(FallenGame("Carla", "0")), std::string::npos) << "the records stored whole";

  post("/api/docente/partite/" + std::to_string(games[1]["id"].get<int>()) + "/rimuovi");
  EXPECT_EQ(ranking(), (std::vector<std::string>{"Ada", "Carla"}));
  EXPECT_EQ(post(path + "/rimuovi-nome", {{"nome", "Carla"}})["rimosse"], 1);
  EXPECT_EQ(ranking(), (std::vector<std::string>{"Ada"}));
  post(path + "/azzera");
  EXPECT_TRUE(ranking().empty());
  // Bruno's game and Carla's were removed for good, so one is left. Ada's is still listed although
  // the ranking is now empty: a reset clears the places, while a removal takes the game away.
  EXPECT_EQ(Games(*client_, teacher_, code_).size(), 1u) << "the reset keeps the games";
  post("/api/docente/conservazione", {{"giorni", 30}});
  // The number of days is set on a route without a class code and read back beside the list of
  // classes, so it is one setting for the whole server.
  EXPECT_EQ(json::parse(client_->Get("/api/docente/classi", teacher_.headers)->body)["giorni"], 30);
  post(path + "/elimina");
  EXPECT_EQ(client_->Get("/api/classi/" + code_)->status, 404);
}

// One thread holds the feed open while the test sends a game, then both meet at the join. The
// received text is shared under the mutex; the flag is atomic so that the waiting loop can read it
// without the lock.
TEST_P(ClassServerTest, TheBoardsFeedTellsOfEachVerifiedGame) {
  std::atomic<bool> sawGame = false;
  std::string received;
  std::mutex mutex;
  // The feed needs a client of its own, since its request lasts as long as the stream does and
  // would keep other requests on the same client waiting.
  httplib::Client board = server_->Client();
  std::thread listener([&] {
    board.Get("/api/classi/" + code_ + "/eventi", [&](const char* data, std::size_t size) {
      std::lock_guard lock(mutex);
      // The pieces are joined before the search because a message may arrive split in two, with
      // half of the searched word in each.
      received.append(data, size);
      if (received.find("\"partita\"") != std::string::npos) sawGame = true;
      // Returning false makes httplib abandon the stream. That is how the listener's Get comes to
      // an end once a game has been seen, and what lets the join below return.
      return !sawGame;
    });
  });
  // The feed's first message is the ranking as it is.
  for (int i = 0; i < 50; ++i) {
    {
      // The inner block gives the lock back before the sleep, or the listener could not append in
      // the meantime.
      std::lock_guard lock(mutex);
      if (received.find("event: classifica") != std::string::npos) break;
    }
    // At most 50 * 20 ms, about one second. Waiting for the first message puts the game after the
    // subscription, so it should arrive as news and not inside the opening ranking.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Taken before the send, so the five seconds also cover the time the server needs to verify the
  // game.
  const auto sent = std::chrono::steady_clock::now();
  ASSERT_EQ(Send(*client_, code_, "Ada", "record-ada-0001", PlayedGame("Ada", LawTypedTo(2)))->status, 201);
  while (!sawGame && std::chrono::steady_clock::now() - sent < std::chrono::seconds(5)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // How soon is measured by the load tool (tools/class-load.py), not here.
  EXPECT_TRUE(sawGame);
  listener.join();
  std::lock_guard lock(mutex);
  EXPECT_NE(received.find("\"nome\":\"Ada\""), std::string::npos) << received;
  EXPECT_NE(received.find("\"posto\":1"), std::string::npos) << received;
}

TEST_P(ClassServerTest, AnswersInThePagesLanguageFromItsCookieAndInItalianWithout) {
  // A class that is not there and a teacher's route without the key, asked by each page.
  struct Case {
    const char* what;
    httplib::Headers headers;
    const char* noClass;
    const char* noKey;
  };
  // Only the English cookie changes the text, and it stands second in its header, so the server
  // has to look past the first pair. The unknown xx falls back to the same Italian as no cookie at
  // all.
  const Case cases[] = {
      {"no cookie", {}, "non c'\xC3\xA8 una classe con il codice ZZZZ", "serve la chiave del docente"},
      {"an Italian page",
       {{"Cookie", "lingua=it"}},
       "non c'\xC3\xA8 una classe con il codice ZZZZ",
       "serve la chiave del docente"},
      {"an English page, beside another cookie",
       {{"Cookie", "altro=1; lingua=en"}},
       "there is no class with the code ZZZZ",
       "the teacher's key is needed"},
      {"a language without a catalogue",
       {{"Cookie", "lingua=xx"}},
       "non c'\xC3\xA8 una classe con il codice ZZZZ",
       "serve la chiave del docente"},
  };
  for (const Case& c : cases) {
    const auto noClass = client_->Get("/api/classi/ZZZZ", c.headers);
    ASSERT_TRUE(noClass) << c.what;
    EXPECT_EQ(noClass->status, 404) << c.what;
    EXPECT_EQ(json::parse(noClass->body).value("errore", ""), c.noClass) << c.what;
    // The row's headers hold at most a language and no session, so the refusal is sure and only
    // its wording varies.
    const auto noKey = client_->Get("/api/docente/classi", c.headers);
    ASSERT_TRUE(noKey) << c.what;
    EXPECT_EQ(noKey->status, 401) << c.what;
    EXPECT_EQ(json::parse(noKey->body).value("errore", ""), c.noKey) << c.what;
  }
}

TEST_P(ClassServerTest, ServesTheGamesSiteAndTheClassPagesAsTheyAre) {
  const auto page = client_->Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("<canvas id=\"screen\""), std::string::npos);
  // The first route is spelled out as a std::string because a braced list in a loop needs elements
  // of one type, and the second is already a string by its concatenation.
  for (const std::string& route : {std::string("/docente"), "/lavagna/" + code_}) {
    const auto res = client_->Get(route);
    ASSERT_TRUE(res) << route;
    EXPECT_EQ(res->status, 200) << route;
    EXPECT_NE(res->get_header_value("Content-Security-Policy").find("default-src 'self'"), std::string::npos);
    // The class's name is the text the teacher typed, and the board's page belongs to that very
    // class, so this is where it would show up if the server wrote it into the HTML.
    EXPECT_EQ(res->body.find("3\xC2\xAA B"), std::string::npos) << route << ": nothing typed is put in a page";
  }
  // The site's classe.json says there is no class server; this one answers it for itself.
  const auto here = client_->Get("/classe.json");
  EXPECT_EQ(json::parse(here->body).value("programma", ""), "palindreto-classe");
  EXPECT_EQ(client_->Get("/../CMakeLists.txt")->status, 404);
  const auto qr = client_->Get("/api/classi/" + code_ + "/qr.svg");
  EXPECT_EQ(qr->get_header_value("Content-Type"), "image/svg+xml");
  EXPECT_NE(qr->body.find("<path"), std::string::npos);
}

// Bool gives false and then true, so each TEST_P above runs once on SQLite and once on PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Stores, ClassServerTest, testing::Bool(), StoreName);

// The site's build leaves NAME.br and NAME.gz beside its files (here bytes that only stand for
// them): each goes out in place of NAME, as it is, to a browser that accepts it, brotli first;
// a copy older than its file is stale, and the file itself goes out.
TEST(ClassServer, SendsTheSitesCompressedCopiesToABrowserThatAcceptsThem) {
  testing_support::TempFolder folder;
  std::filesystem::create_directories(folder / "sito");
  // Each file has contents of its own, so the body received tells which file was sent. The sets
  // are uneven on purpose of the cases: the page has no brotli copy, the script no gzip one.
  const std::map<std::string, std::string> files{{"index.html", "<!doctype html><title>pagina</title>"},
                                                 {"index.html.gz", "gzip della pagina"},
                                                 {"palindreto.wasm", "il programma"},
                                                 {"palindreto.wasm.br", "brotli del programma"},
                                                 {"palindreto.wasm.gz", "gzip del programma"},
                                                 {"host.js", "'use strict'; const scritto = 'così';"},
                                                 {"host.js.br", "brotli dello script"},
                                                 {"vecchio.wasm", "il programma rifatto"},
                                                 {"vecchio.wasm.gz", "gzip del programma di prima"}};
  for (const auto& [name, bytes] : files) folder.Write("sito/" + name, bytes);
  // The copy is written after its file and would pass for fresh. Setting it one hour before the
  // file makes it stale by far more than the precision of a file system's times.
  std::filesystem::last_write_time(
      folder / "sito/vecchio.wasm.gz",
      std::filesystem::last_write_time(folder / "sito/vecchio.wasm") - std::chrono::hours(1));
  ClassServerProcess server((folder / "classe.db").string(), {"--sito", (folder / "sito").string()});
  ASSERT_GT(server.port, 0) << server.output();
  httplib::Client client = server.Client();
  client.set_decompress(false);  // the bytes as sent
  struct Case {
    const char* path;
    const char* accepted;  // the request's Accept-Encoding, "" for none
    const char* body;      // the file whose bytes are sent
    const char* coding;    // the Content-Encoding said
    const char* type;
  };
  // In "BR;q=0, GZip;q=0.5" the zero forbids brotli and the letter case is ignored, so gzip goes
  // out although a brotli copy exists. A star accepts both and brotli wins; a star with zero
  // leaves the plain file. A copy asked for by its own name is sent as an ordinary file, with no
  // coding declared.
  const Case cases[] = {
      {"/palindreto.wasm", "gzip, deflate, br", "palindreto.wasm.br", "br", "application/wasm"},
      {"/palindreto.wasm", "gzip", "palindreto.wasm.gz", "gzip", "application/wasm"},
      {"/palindreto.wasm", "BR;q=0, GZip;q=0.5", "palindreto.wasm.gz", "gzip", "application/wasm"},
      {"/palindreto.wasm", "*", "palindreto.wasm.br", "br", "application/wasm"},
      {"/palindreto.wasm", "*;q=0, identity", "palindreto.wasm", "", "application/wasm"},
      {"/palindreto.wasm", "", "palindreto.wasm", "", "application/wasm"},
      {"/", "gzip", "index.html.gz", "gzip", "text/html"},
      {"/index.html", "br, gzip", "index.html.gz", "gzip", "text/html"},
      {"/host.js", "br", "host.js.br", "br", "text/javascript"},
      {"/vecchio.wasm", "gzip", "vecchio.wasm", "", "application/wasm"},
      {"/palindreto.wasm.gz", "", "palindreto.wasm.gz", "", ""},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.path) + " with Accept-Encoding \"" + c.accepted + "\"";
    httplib::Headers headers;
    if (*c.accepted != '\0') headers.emplace("Accept-Encoding", c.accepted);
    const auto res = client.Get(c.path, headers);
    ASSERT_TRUE(res) << what;
    EXPECT_EQ(res->status, 200) << what;
    EXPECT_EQ(res->body, files.at(c.body)) << what;
    // An absent header reads as an empty string, so the rows with an empty coding check that none
    // is declared.
    EXPECT_EQ(res->get_header_value("Content-Encoding"), c.coding) << what;
    if (*c.type != '\0') {
      EXPECT_EQ(res->get_header_value("Content-Type"), c.type) << what;
      // Expected even when the plain file went out: the answer depends on what the browser
      // accepts, and a shared cache must not hand a compressed copy to one that cannot read it.
      EXPECT_EQ(res->get_header_value("Vary"), "Accept-Encoding") << what;
    }
  }
  // A path outside the site names nothing, compressed or not.
  for (const char* path : {"/../sito/palindreto.wasm", "/sito/palindreto.wasm", "/%2e%2e/classe.db"}) {
    const auto res = client.Get(path, {{"Accept-Encoding", "br, gzip"}});
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 404) << path;
  }
}

// In English by --lingua en or by the locale: what it prints on the terminal, its key and its
// refusals; the addresses and the options' names are the same in every language.
TEST(ClassServer, SpeaksTheLanguageOfTheCommandLineOrOfTheLocale) {
  testing_support::TempFolder folder;
  ClassServerProcess server((folder / "classe.db").string(), {"--lingua", "en"});
  ASSERT_GT(server.port, 0) << server.output();
  for (const char* line : {"Teacher's key (shown only now, write it down): ", "The students type in their browser:\n",
                           "The board: http://127.0.0.1:", "Warning: without HTTPS", "Ctrl+C stops the server.\n"}) {
    EXPECT_NE(server.output().find(line), std::string::npos) << line << "\n" << server.output();
  }
  EXPECT_EQ(server.output().find("Chiave"), std::string::npos) << server.output();
  // Started while the first still holds the database, so it ends with 1 by itself. Its language
  // comes from the environment set by env, as no option is given; the 0 stands where the full-disk
  // test passes its file size limit.
  ClassServerProcess second((folder / "classe.db").string(), {}, 0, {"env", "LC_ALL=en_GB.UTF-8"});
  EXPECT_EQ(second.Wait(), 1);
  EXPECT_NE(second.output().find("palindreto-classe: another class server is already using the database"),
            std::string::npos)
      << second.output();
  // The first server has to be gone before the last start below, which needs the same database and
  // expects to succeed.
  EXPECT_EQ(server.Stop(SIGTERM), 0);
  EXPECT_NE(server.output().find("Server stopped.\n"), std::string::npos) << server.output();

  // LC_ALL outranks LANG, so it is taken out of the environment; a value inherited from the
  // machine that runs the tests would otherwise decide the language.
  ClassServerProcess wrong((folder / "classe.db").string(), {"--colore", "blu"}, 0,
                           {"env", "-u", "LC_ALL", "LANG=en_US.UTF-8"});
  EXPECT_EQ(wrong.Wait(), 1);
  EXPECT_NE(wrong.output().find("palindreto-classe: unknown option \"--colore\"\nusage: palindreto-classe"),
            std::string::npos)
      << wrong.output();
  // --lingua wins over the locale.
  ClassServerProcess italian((folder / "classe.db").string(), {"--lingua", "it", "--solo-chiave"}, 0,
                             {"env", "LC_ALL=en_GB.UTF-8"});
  // With --solo-chiave the program prints a key and ends by itself, so the test waits for it and
  // sends no signal.
  EXPECT_EQ(italian.Wait(), 0) << italian.output();
  EXPECT_NE(italian.output().find("Chiave del docente (appare solo ora, annotala): "), std::string::npos)
      << italian.output();
}

TEST(ClassServer, IsAloneOnItsDatabaseAndEndsCleanlyOnSigterm) {
  testing_support::TempFolder folder;
  // Kept running while the second starts on the same file: the refusal depends on both being alive
  // at once.
  ClassServerProcess first((folder / "classe.db").string());
  ASSERT_GT(first.port, 0) << first.output();
  ClassServerProcess second((folder / "classe.db").string());
  EXPECT_EQ(second.Wait(), 1);
  EXPECT_NE(second.output().find("un altro server di classe usa gi\xC3\xA0 il database"), std::string::npos)
      << second.output();
  EXPECT_NE(first.output().find("senza HTTPS"), std::string::npos) << "it says the network can read the traffic";
  EXPECT_EQ(first.Stop(SIGTERM), 0);
  EXPECT_NE(first.output().find("Server fermato."), std::string::npos) << first.output();
  // The key was shown once: a second start shows none, --nuova-chiave a new one.
  ClassServerProcess again((folder / "classe.db").string());
  EXPECT_TRUE(again.teacherKey.empty()) << again.output();
  EXPECT_EQ(again.Stop(SIGINT), 0);
  ClassServerProcess renewed((folder / "classe.db").string(), {"--nuova-chiave"});
  EXPECT_FALSE(renewed.teacherKey.empty());
  EXPECT_NE(renewed.teacherKey, first.teacherKey);
  httplib::Client client = renewed.Client();
  // The new key replaces the old one, so the key from the first start no longer opens a session.
  EXPECT_EQ(client.Post("/api/docente/accesso", json{{"chiave", first.teacherKey}}.dump(), "application/json")->status,
            403);
}

// HTTPS with the certificate and key given: the session cookie is Secure, the start-up has no
// warning about the traffic; a certificate that cannot be read is a clear refusal.
TEST(ClassServer, ServesHttpsWithASecureCookie) {
  testing_support::TempFolder folder;
  const std::string cert = (folder / "cert.pem").string(), key = (folder / "key.pem").string();
  // Makes a self-signed certificate valid for one day. -nodes leaves the key without a passphrase,
  // which the server would otherwise have to ask for at start.
  const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " + key +
                           " -out " + cert + " 2>/dev/null";
  ASSERT_EQ(std::system(make.c_str()), 0);
  ClassServerProcess server((folder / "classe.db").string(), {"--tls-cert", cert, "--tls-key", key});
  ASSERT_GT(server.port, 0) << server.output();
  EXPECT_NE(server.output().find("https://127.0.0.1:"), std::string::npos) << server.output();
  EXPECT_EQ(server.output().find("senza HTTPS"), std::string::npos);
  httplib::SSLClient client("127.0.0.1", server.port);
  // No authority vouches for a self-signed certificate, so a client that checked it would give up
  // before the login.
  client.enable_server_certificate_verification(false);
  const auto res = client.Post("/api/docente/accesso", json{{"chiave", server.teacherKey}}.dump(), "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_NE(res->get_header_value("Set-Cookie").find("; Secure"), std::string::npos);
  httplib::Client plain = server.Client();
  // A plain request gets no valid answer from a port that speaks TLS, and a result without an
  // answer converts to false.
  EXPECT_FALSE(plain.Get("/api/stato")) << "no plain HTTP on the HTTPS port";
  EXPECT_EQ(server.Stop(SIGTERM), 0);

  folder.Write("broken.pem", "not a certificate");
  // The key is the good one and the database is free again after the stop above, so the
  // certificate is the one thing wrong, and the message has to name its file.
  ClassServerProcess broken((folder / "classe.db").string(),
                            {"--tls-cert", (folder / "broken.pem").string(), "--tls-key", key});
  EXPECT_EQ(broken.Wait(), 1);
  EXPECT_NE(broken.output().find("broken.pem"), std::string::npos) << broken.output();
}

// Ctrl+C or SIGTERM as soon as the server has printed its addresses, before it may have begun
// to listen: it ends all the same.
TEST(ClassServer, EndsOnASignalThatComesAtOnce) {
  testing_support::TempFolder folder;
  // Twenty starts on one database, even ones ended by SIGTERM and odd ones by SIGINT. Repetition
  // gives the signal a chance to land at different moments of the start, and each server must have
  // ended before the next can have the file.
  for (int i = 0; i < 20; ++i) {
    ClassServerProcess server((folder / "classe.db").string());
    ASSERT_GT(server.port, 0) << server.output();
    ASSERT_EQ(server.Stop(i % 2 == 0 ? SIGTERM : SIGINT), 0) << "start " << i << ": " << server.output();
  }
}

// A disk that fills up (here the process's limit on a file's size): a game the store cannot keep
// is answered 503 and acknowledged never; the server goes on, and after a restart with room
// every game it acknowledged is there.
TEST(ClassServer, AFullDiskAcknowledgesNothingItCouldNotKeep) {
  testing_support::TempFolder folder;
  const std::string database = (folder / "classe.db").string();
  // These outlive the first server: the key is shown only at the first start, and the second
  // server is questioned with the same key and class code.
  std::string code, key;
  std::set<std::string> acknowledged;
  int refused = 0;
  {
    // 128 * 1024 = 131,072 bytes for a file. The block ends this server before the database is
    // opened again without the limit.
    ClassServerProcess server(database, {}, 128 * 1024);
    ASSERT_GT(server.port, 0) << server.output();
    key = server.teacherKey;
    httplib::Client client = server.Client();
    const Teacher teacher = LogIn(client, key);
    code = NewClass(client, teacher, "3B");
    // Games of players of their own, until the store is full.
    for (int i = 0; i < 55 && refused < 3; ++i) {
      // The two letters count in base 26: 0 gives Aaaa, 27 gives Aabb, 54 gives Aacc. With one
      // game per name the limit on a single name's rate cannot be mistaken for a full store.
      std::string name = "Aa";
      name += static_cast<char>('a' + i % 26);
      name += static_cast<char>('a' + i / 26);
      // Forces from 0.010 to 0.064, a different one for each game, so that none is refused as a
      // copy of another.
      const std::string csv = FallenGame(name, "0.0" + std::to_string(i + 10));
      const auto res = Send(client, code, name, "record-full-" + std::to_string(1000 + i), csv);
      ASSERT_TRUE(res) << i;
      if (res->status == 201) {
        acknowledged.insert("record-full-" + std::to_string(1000 + i));
      } else {
        // Anything but 201 has to be 503 with a time to retry. Three such answers end the loop,
        // which shows that the server still replies after the first failed write.
        EXPECT_EQ(res->status, 503) << res->body;
        EXPECT_FALSE(res->get_header_value("Retry-After").empty());
        ++refused;
      }
    }
    EXPECT_GT(refused, 0) << "the store never filled up";
    EXPECT_EQ(client.Get("/api/stato")->status, 200) << "the server goes on";
    EXPECT_EQ(server.Stop(SIGTERM), 0);
    EXPECT_NE(server.output().find("palindreto-classe: database \""), std::string::npos)
        << "the teacher's terminal says why: " << server.output();
  }
  EXPECT_FALSE(acknowledged.empty());
  ClassServerProcess restarted(database);
  ASSERT_GT(restarted.port, 0) << restarted.output();
  httplib::Client client = restarted.Client();
  const Teacher teacher = LogIn(client, key);
  std::set<std::string> kept;
  for (const json& game : Games(client, teacher, code)) {
    const auto record =
        client.Get("/api/docente/partite/" + std::to_string(game["id"].get<int>()) + ".csv", teacher.headers);
    EXPECT_EQ(record->status, 200);
    // Names can stand for games here because each player sent one.
    kept.insert(game["nome"].get<std::string>());
  }
  // A mismatch would show in either direction: fewer kept means an acknowledged game was lost,
  // more means a refused one was stored after all.
  EXPECT_EQ(kept.size(), acknowledged.size());
}

}  // namespace
