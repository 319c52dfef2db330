// The board's live feed: each change of a class is a message, and whoever waits for the class's
// messages gets them at once; a closed feed wakes every waiter, for the server's end.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace server {

class Feed {
 public:
  // The number of the last message published, to wait for those after it.
  std::uint64_t Last();
  void Publish(std::int64_t classId, std::string message);
  // Waits up to timeout for the class's messages after *after, appends them to *messages and
  // moves *after past them; false when the feed is closed.
  bool Wait(std::int64_t classId, std::uint64_t* after, std::vector<std::string>* messages,
            std::chrono::milliseconds timeout);
  void Close();

 private:
  struct Message {
    std::uint64_t number;
    std::int64_t classId;
    std::string text;
  };
  static constexpr std::size_t kKept = 256;  // a waiter slower than this many messages misses some
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Message> messages_;
  std::uint64_t last_ = 0;
  bool closed_ = false;
};

}  // namespace server
