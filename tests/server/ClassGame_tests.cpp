// The game itself in a class, headless: palindreto --classe sends each game's record to the
// class server as the page does and says the place; a record that cannot be sent stays marked in
// partite/ and goes at the next start; the classic screens and the ranking file are as without.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include <httplib.h>

#include "tests/support/ClassClient.h"
#include "tests/support/ClassServerProcess.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"

namespace {

using nlohmann::json;
using testing_support::ClassServerProcess;
using testing_support::LogIn;
using testing_support::NewClass;
using testing_support::ProgramRun;
using testing_support::Teacher;

// Ada's four games: the law typed by hand, the time limit, a fall off the track and a fall.
std::string FullSession() {
  std::ifstream in(std::string(PALINDRETO_SOURCE_DIR) + "/tests/golden/cases/full-session.keys", std::ios::binary);
  EXPECT_TRUE(in);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The files of the run's partite/ whose names end so.
std::vector<std::string> Files(const ProgramRun& run, const std::string& ending) {
  std::vector<std::string> names;
  const auto folder = run.folder.path() / "partite";
  if (!std::filesystem::is_directory(folder)) return names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename();
    if (name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0) {
      names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

int Count(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class ClassGameTest : public testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<ClassServerProcess>((folder_ / "classe.db").string());
    ASSERT_GT(server_->port, 0) << server_->output();
    key_ = server_->teacherKey;
    httplib::Client client = server_->Client();
    teacher_ = LogIn(client, key_);
    code_ = NewClass(client, teacher_, "3B");
    address_ = "http://127.0.0.1:" + std::to_string(server_->port) + "/" + code_;
  }
  json Games() {
    httplib::Client client = server_->Client();
    teacher_ = LogIn(client, key_);
    return testing_support::Games(client, teacher_, code_);
  }

  testing_support::TempFolder folder_;
  std::unique_ptr<ClassServerProcess> server_;
  std::string key_, code_, address_;
  Teacher teacher_;
};

TEST_F(ClassGameTest, EachGameGoesToTheClassAndItsPlaceComesBackWithTheScreensAsTheyAre) {
  ProgramRun alone, inClass;
  ASSERT_EQ(alone.Run(FullSession(), "15:04:22"), 0) << alone.folder.Read("stderr.txt");
  ASSERT_EQ(inClass.Run(FullSession(), "15:04:22", "--classe " + address_), 0) << inClass.folder.Read("stderr.txt");

  // The class has the four games, each record as the game kept it, and nothing waits to be sent.
  const json games = Games();
  ASSERT_EQ(games.size(), 4u) << inClass.folder.Read("stdout.txt") << inClass.folder.Read("stderr.txt");
  const std::vector<std::string> records = Files(inClass, ".csv");
  ASSERT_EQ(records.size(), 4u);
  httplib::Client client = server_->Client();
  for (const json& game : games) {
    const auto record =
        client.Get("/api/docente/partite/" + std::to_string(game["id"].get<int>()) + ".csv", teacher_.headers);
    ASSERT_TRUE(record);
    EXPECT_TRUE(std::any_of(records.begin(), records.end(), [&](const std::string& name) {
      return inClass.folder.Read("partite/" + name) == record->body;
    })) << "a record the class has is not the game's";
    EXPECT_EQ(game["nome"], "Ada");
  }
  EXPECT_TRUE(Files(inClass, ".da-inviare").empty());
  // Each place, on the terminal: the first game and the time limit's lead the ranking in turn.
  const std::string said = inClass.folder.Read("stdout.txt");
  EXPECT_EQ(Count(said, "palindreto: Ada: "), 4) << said;
  EXPECT_NE(said.find("palindreto: Ada: 1\xC2\xB0 nella classe " + code_ + "\n"), std::string::npos) << said;

  // The game's own screens, sounds and ranking are those of a game outside a class.
  ASSERT_EQ(inClass.ScreenCount(), alone.ScreenCount());
  for (int n = 1; n <= alone.ScreenCount(); ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "screens/%04d.bin", n);
    ASSERT_EQ(inClass.folder.Read(name), alone.folder.Read(name)) << name;
  }
  EXPECT_EQ(inClass.folder.Read("sound.log"), alone.folder.Read("sound.log"));
  EXPECT_EQ(inClass.folder.Read("classgio"), alone.folder.Read("classgio"));
}

TEST_F(ClassGameTest, AGameThatCannotBeSentStaysMarkedAndGoesAtTheNextStart) {
  const int port = server_->port;
  ASSERT_EQ(server_->Stop(SIGTERM), 0);
  ProgramRun run;
  ASSERT_EQ(run.Run(FullSession(), "15:04:22", "--classe " + address_), 0) << run.folder.Read("stderr.txt");
  const std::string said = run.folder.Read("stdout.txt");
  EXPECT_NE(said.find("il server della classe " + code_ + " non risponde"), std::string::npos) << said;
  EXPECT_EQ(Count(said, "non risponde"), 1) << "said once: " << said;
  ASSERT_EQ(Files(run, ".da-inviare").size(), 4u);
  for (const std::string& mark : Files(run, ".da-inviare")) {
    EXPECT_TRUE(std::filesystem::exists(run.folder / ("partite/" + mark.substr(0, mark.size() - 11)))) << mark;
    EXPECT_NE(run.folder.Read("partite/" + mark).find("\nindirizzo=" + address_ + "\n"), std::string::npos);
  }

  // The server back at its address; the program started again and left at its first key wait.
  server_ = std::make_unique<ClassServerProcess>((folder_ / "classe.db").string(),
                                                 std::vector<std::string>{"--porta", std::to_string(port)});
  ASSERT_EQ(server_->port, port) << server_->output();
  EXPECT_EQ(run.Run("", "15:10:00", "--classe " + address_), 3) << run.folder.Read("stderr.txt");
  EXPECT_EQ(Count(run.folder.Read("stdout.txt"), "nella classe " + code_), 4) << run.folder.Read("stdout.txt");
  EXPECT_TRUE(Files(run, ".da-inviare").empty());
  EXPECT_EQ(Games().size(), 4u);
  // Sent once: a third start sends nothing again.
  EXPECT_EQ(run.Run("", "15:11:00", "--classe " + address_), 3);
  EXPECT_EQ(run.folder.Read("stdout.txt"), "");
  EXPECT_EQ(Games().size(), 4u);
}

TEST_F(ClassGameTest, WhatTheClassRefusesIsSaidAndNotSentAgain) {
  ProgramRun run;
  const std::string elsewhere = "http://127.0.0.1:" + std::to_string(server_->port) + "/ZZZZ";
  ASSERT_EQ(run.Run(FullSession(), "15:04:22", "--classe " + elsewhere), 0) << run.folder.Read("stderr.txt");
  const std::string said = run.folder.Read("stdout.txt");
  EXPECT_EQ(Count(said, "la classe ZZZZ non prende la partita di Ada: non c'\xC3\xA8 una classe con il codice ZZZZ"), 4)
      << said;
  EXPECT_TRUE(Files(run, ".da-inviare").empty());
  EXPECT_EQ(Files(run, ".csv").size(), 4u) << "the records stay";

  // A wrong address is a wrong command line.
  EXPECT_EQ(run.RunWith("--headless --classe 127.0.0.1:8037/K7QD"), 2);
  EXPECT_NE(run.folder.Read("stderr.txt").find("non \xC3\xA8 l'indirizzo di una classe"), std::string::npos);
  EXPECT_EQ(run.RunWith("--headless --no-records --classe " + address_), 2);
}

}  // namespace
