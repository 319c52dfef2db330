// The desktop program in a class: after each game its record goes to the class server as the
// game's page sends it, and the place in the class comes back; a record that cannot be sent (no
// network, the server away or busy) stays in partite/ marked as unsent, is tried again while the
// program runs, and goes at the next start. The classic screens never change: the place is told
// by a line on the terminal and, in the window, in its title.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "records/RecordStore.h"

namespace httplib {
class Client;
}

namespace app {

// Where a class is: its server ("http://192.168.1.20:8037") and its code ("K7QD").
struct ClassAddress {
  std::string server;
  std::string code;
  std::string Text() const { return server + "/" + code; }
};

// "http://ADDRESS:8037/CODE", or the QR code's "http://ADDRESS:8037/?classe=CODE", https too;
// nothing, with the problem, when the text is none of them.
std::optional<ClassAddress> ParseClassAddress(const std::string& text, std::string* error);

// The mark of a record not sent yet: beside NAME.csv, NAME.csv.da-inviare with the class it goes
// to, the id it goes with and the player's name.
inline constexpr const char* kUnsentSuffix = ".da-inviare";

class ClassLink {
 public:
  // records: the folder of records (partite/). tell: a line for the player (the place in the
  // class, a refusal, a record left for later), called from the link's own thread.
  ClassLink(ClassAddress address, records::RecordStore& records, std::function<void(const std::string&)> tell);
  // Stops at once; whatever was not sent stays marked for the next start.
  ~ClassLink();
  ClassLink(const ClassLink&) = delete;
  ClassLink& operator=(const ClassLink&) = delete;

  // A game's record just kept as recordName, of the player (UTF-8): marked, then sent.
  void Send(const std::string& recordName, const std::string& player);
  // The records an earlier run marked and could not send: sent now, to the class each names.
  void SendUnsent();
  // Waits up to wait until nothing waits to be sent but what the class's server would not take
  // now (it is away, or busy).
  void Finish(std::chrono::milliseconds wait);

  // How the place in the class is said: "Ada: 3° nella classe K7QD".
  static std::string PlaceLine(const std::string& player, const std::string& code, std::optional<int> place);

 private:
  using Clock = std::chrono::steady_clock;
  enum class Outcome { Done, Later };
  void Work();
  Outcome SendMarked(const std::string& mark);

  ClassAddress address_;
  records::RecordStore& records_;
  std::function<void(const std::string&)> tell_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> waiting_;  // marks to send, oldest first
  std::deque<std::string> later_;    // marks the server would not take yet
  Clock::time_point retryAt_;
  bool busy_ = false;
  bool stopping_ = false;
  bool toldAway_ = false;  // the player was told once that the class's server does not answer
  httplib::Client* sending_ = nullptr;
  std::thread worker_;
};

}  // namespace app
