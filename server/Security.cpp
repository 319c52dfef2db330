// Secrets through OpenSSL: its random generator, SHA-256, PBKDF2 and constant-time comparison.
#include "server/Security.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace server {
namespace {

// Makes random secrets, hashes and checks keys, and holds back repeated attempts. Random feeds
// both RandomHex and RandomText; HashKey packs scheme, iterations, salt and hash into one string,
// which KeyMatches takes apart to repeat the same derivation. WrongKeyDelay and RateLimit each
// keep a map under a mutex and take the time from the caller; they only answer, and the waiting or
// refusing is left to whoever asks. Failures of OpenSSL's generator and hashes are thrown as
// runtime_error.
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;
constexpr std::string_view kKeyScheme = "pbkdf2-sha256";
// Letters and digits a reader cannot mistake for one another (no 0/O, 1/I/L, 2/Z, 5/S, 8/B, 6/G, U/V).
constexpr std::string_view kKeyAlphabet = "ACDEFHJKMNPQRTVWXY3479";

std::string Hex(const unsigned char* bytes, std::size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(2 * count, '0');
  for (std::size_t i = 0; i < count; ++i) {
    text[2 * i] = kDigits[bytes[i] >> 4];
    text[2 * i + 1] = kDigits[bytes[i] & 15];
  }
  return text;
}

std::vector<unsigned char> Random(std::size_t count) {
  std::vector<unsigned char> bytes(count);
  if (count > 0 && RAND_bytes(bytes.data(), static_cast<int>(count)) != 1) {
    throw std::runtime_error("il generatore casuale del sistema non risponde");
  }
  return bytes;
}

// The derived bytes come back as 64 hex digits, the form in which HashKey stores them and
// KeyMatches compares them.
std::string Pbkdf2(std::string_view key, std::string_view salt, int iterations) {
  unsigned char out[kHashBytes];
  if (PKCS5_PBKDF2_HMAC(key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(salt.data()),
                        static_cast<int>(salt.size()), iterations, EVP_sha256(), kHashBytes, out) != 1) {
    throw std::runtime_error("PBKDF2 non riesce");
  }
  return Hex(out, kHashBytes);
}

}  // namespace

std::string RandomHex(std::size_t bytes) {
  const std::vector<unsigned char> random = Random(bytes);
  return Hex(random.data(), random.size());
}

// The alphabet must have from 1 to 256 characters: none would divide by zero, and more would make
// the limit 0, so that no byte is ever accepted. With 22 letters the limit is 256 - 14 = 242: byte
// 45 gives letter 45 % 22 = 1, byte 250 is dropped.
std::string RandomText(std::string_view alphabet, std::size_t count) {
  // Bytes at or above the largest multiple of the alphabet's size are drawn again: no bias.
  const unsigned limit = 256 - 256 % alphabet.size();
  std::string text;
  while (text.size() < count) {
    for (unsigned char byte : Random(count)) {
      if (byte < limit && text.size() < count) text += alphabet[byte % alphabet.size()];
    }
  }
  return text;
}

std::string Sha256Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 non riesce");
  }
  return Hex(digest, size);
}

// Different lengths answer at once, so only the contents are compared in constant time, not the
// length.
bool ConstantTimeEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  return a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string HashKey(std::string_view key, int iterations) {
  // The salt is used as its 32 hex characters, not as the 16 bytes behind them; KeyMatches passes
  // the same text, so changing one side alone would make every stored key fail.
  const std::string salt = RandomHex(kSaltBytes);
  return std::string(kKeyScheme) + "$" + std::to_string(iterations) + "$" + salt + "$" + Pbkdf2(key, salt, iterations);
}

bool KeyMatches(std::string_view key, std::string_view stored) {
  // scheme$iterations$salt$hash
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = stored.find('$', start);
    parts.push_back(stored.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // At most nine digits keep the count within an int, so stoi below cannot throw; a malformed
  // stored text is simply no match.
  if (parts.size() != 4 || parts[0] != kKeyScheme || parts[1].empty() || parts[1].size() > 9) return false;
  if (!std::all_of(parts[1].begin(), parts[1].end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  const int iterations = std::stoi(std::string(parts[1]));
  if (iterations < 1) return false;
  // The count and salt come from the stored text, so keys hashed with another number of iterations
  // still match.
  return ConstantTimeEquals(Pbkdf2(key, parts[2], iterations), parts[3]);
}

std::string NewTeacherKey() {
  const std::string letters = RandomText(kKeyAlphabet, 16);
  return letters.substr(0, 4) + "-" + letters.substr(4, 4) + "-" + letters.substr(8, 4) + "-" + letters.substr(12, 4);
}

// Leaves the entry in place even when its wait is over, so the next failure still counts the
// earlier ones.
Clock::duration WrongKeyDelay::WaitFor(const std::string& address, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  const auto found = entries_.find(address);
  if (found == entries_.end() || found->second.until <= now) return Clock::duration::zero();
  return found->second.until - now;
}

void WrongKeyDelay::Failed(const std::string& address, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  // An address whose wait has long passed starts again from the first delay.
  std::erase_if(entries_, [&](const auto& item) { return item.second.until + max_ < now && item.first != address; });
  Entry& entry = entries_[address];
  Clock::duration delay = first_;
  // Doubles once per earlier failure and stops at the maximum, so a long run of failures cannot
  // overflow the duration. With a first delay of 1 s and a maximum of 60 s, the seventh failure
  // reaches 64 s and is cut to 60.
  for (int i = 0; i < entry.failures && delay < max_; ++i) delay *= 2;
  entry.failures++;
  entry.until = now + std::min(delay, max_);
}

void WrongKeyDelay::Succeeded(const std::string& address) {
  std::lock_guard lock(mutex_);
  entries_.erase(address);
}

bool RateLimit::Take(const std::string& key, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  // A bucket that has refilled to the full burst says nothing a new one would not: the map keeps
  // only the keys that sent lately.
  if (++takes_ % kPruneEvery == 0) {
    // Pruned before the lookup below, so the reference to this key's bucket stays valid; if its
    // own bucket goes, it is made again just as full.
    std::erase_if(buckets_,
                  [&](const auto& item) { return item.second.tokens + (now - item.second.last) / refill_ >= burst_; });
  }
  auto [found, added] = buckets_.try_emplace(key, Bucket{static_cast<double>(burst_), now});
  Bucket& bucket = found->second;
  if (!added) {
    // Counted in fractions, so that frequent calls do not lose the time between them: at 2 s a
    // token, 3 s give back 1.5. A refused call costs no token.
    const double refilled = std::chrono::duration<double>(now - bucket.last) / std::chrono::duration<double>(refill_);
    bucket.tokens = std::min(static_cast<double>(burst_), bucket.tokens + refilled);
    bucket.last = now;
  }
  if (bucket.tokens < 1) return false;
  bucket.tokens -= 1;
  return true;
}

// Never fills a bucket beyond the burst; a key no longer remembered needs nothing back, since its
// next bucket starts full.
void RateLimit::GiveBack(const std::string& key) {
  std::lock_guard lock(mutex_);
  const auto found = buckets_.find(key);
  if (found != buckets_.end()) found->second.tokens = std::min(static_cast<double>(burst_), found->second.tokens + 1);
}

std::size_t RateLimit::Remembered() {
  std::lock_guard lock(mutex_);
  return buckets_.size();
}

}  // namespace server
