// The feed's messages in order, the last few kept for whoever is a little behind.
#include "server/Feed.h"

namespace server {

std::uint64_t Feed::Last() {
  // The waiters' threads and the publisher share last_, so even this single read takes the mutex.
  std::lock_guard lock(mutex_);
  return last_;
}

void Feed::Publish(std::int64_t classId, std::string message) {
  {
    std::lock_guard lock(mutex_);
    messages_.push_back(Message{++last_, classId, std::move(message)});
    // Numbers keep growing while the deque is trimmed: with 256 kept, publishing message 257 drops
    // message 1.
    if (messages_.size() > kKept) messages_.pop_front();
  }
  changed_.notify_all();
}

bool Feed::Wait(std::int64_t classId, std::uint64_t* after, std::vector<std::string>* messages,
                std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // Any class's message ends the wait; a timeout, or another class's message, leaves *messages as
  // it was and still returns true.
  changed_.wait_for(lock, timeout, [&] { return closed_ || last_ > *after; });
  if (closed_) return false;
  for (const Message& message : messages_) {
    if (message.number > *after && message.classId == classId) messages->push_back(message.text);
  }
  *after = last_;
  return true;
}

void Feed::Close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}

}  // namespace server
