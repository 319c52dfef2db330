// The server's secrets and limits: the teacher's key kept as a salted hash, random tokens, a
// comparison in constant time, the growing wait after wrong keys and the rate of submissions.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace server {

using Clock = std::chrono::steady_clock;

// Random bytes from the system's generator, as lower-case hex (2 characters a byte).
std::string RandomHex(std::size_t bytes);
// A text of count characters drawn from alphabet by the system's generator, without bias.
std::string RandomText(std::string_view alphabet, std::size_t count);
// The SHA-256 of bytes, as lower-case hex.
std::string Sha256Hex(std::string_view bytes);
// Equal texts, in a time that depends on their lengths only.
bool ConstantTimeEquals(std::string_view a, std::string_view b);

// The teacher's key: PBKDF2-HMAC-SHA256 with a random salt, kept as
// "pbkdf2-sha256$ITERATIONS$SALT$HASH" (hex). Iterations other than the default are for tests.
inline constexpr int kKeyIterations = 310000;
std::string HashKey(std::string_view key, int iterations = kKeyIterations);
// Whether key is the one hashed in stored (the hashes compared in constant time); false for a
// stored text of another form.
bool KeyMatches(std::string_view key, std::string_view stored);
// A new teacher's key: four groups of four letters and digits that cannot be mistaken for one
// another (80 bits), e.g. "K7QD-..."
std::string NewTeacherKey();

// After each wrong key from an address the next try from it waits longer: firstDelay, twice
// that, and so on up to maxDelay; a right key clears the address.
class WrongKeyDelay {
 public:
  WrongKeyDelay(Clock::duration firstDelay, Clock::duration maxDelay) : first_(firstDelay), max_(maxDelay) {}
  // How long the address must still wait before a try; zero when it may try now.
  Clock::duration WaitFor(const std::string& address, Clock::time_point now);
  void Failed(const std::string& address, Clock::time_point now);
  void Succeeded(const std::string& address);

 private:
  struct Entry {
    int failures = 0;
    Clock::time_point until;
  };
  Clock::duration first_, max_;
  std::mutex mutex_;
  std::map<std::string, Entry> entries_;
};

// A bucket of burst tokens per key, refilled at one token every refill: a key may send burst
// at once, then one every refill.
class RateLimit {
 public:
  RateLimit(int burst, Clock::duration refill) : burst_(burst), refill_(refill) {}
  // Takes a token for the key; false (and nothing taken) when it has none now.
  bool Take(const std::string& key, Clock::time_point now);
  // Gives back a token taken for the key (a submission the server itself failed to keep counts
  // for nothing).
  void GiveBack(const std::string& key);
  // How many keys are remembered now.
  std::size_t Remembered();

 private:
  struct Bucket {
    double tokens = 0;
    Clock::time_point last;
  };
  static constexpr std::uint64_t kPruneEvery = 1024;
  int burst_;
  Clock::duration refill_;
  std::mutex mutex_;
  std::map<std::string, Bucket> buckets_;
  std::uint64_t takes_ = 0;
};

}  // namespace server
