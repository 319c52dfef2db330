// The teacher's key kept as a salted hash, the growing wait after wrong keys, the rate limits.
#include <gtest/gtest.h>
#include <set>
#include <string>

#include "server/Security.h"

namespace server {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// A key is made once and hashed, and the checks then go through KeyMatches, which gets only the
// typed text and the stored hash. The 1000 is the hashing count, passed here to suit the test.
TEST(TeacherKey, IsKeptSaltedAndOnlyItsOwnTextMatches) {
  const std::string key = NewTeacherKey();
  // An ASSERT rather than an EXPECT, because the test goes on to write flipped[0], which needs a
  // key that is not empty.
  ASSERT_EQ(key.size(), 19u);
  // npos means that no character falls outside the set. The set leaves out pairs that are easily
  // confused, such as 0 and O or 1 and I.
  EXPECT_EQ(key.find_first_not_of("ACDEFHJKMNPQRTVWXY3479-"), std::string::npos) << key;
  const std::string stored = HashKey(key, 1000);
  EXPECT_EQ(stored.find(key), std::string::npos) << "the key itself is not kept";
  // Equal keys give different stored texts, so hashing again and comparing the results cannot
  // check a key: KeyMatches has to work from the salt inside the stored text.
  EXPECT_NE(HashKey(key, 1000), stored) << "each hash has a salt of its own";
  EXPECT_TRUE(KeyMatches(key, stored));
  const char* wrong[] = {"", "K7QD", "x", "pbkdf2-sha256"};
  for (const char* other : wrong) EXPECT_FALSE(KeyMatches(other, stored)) << other;
  std::string flipped = key;
  // An A becomes C and anything else becomes A, so the first character surely changes while the
  // key keeps its length and its alphabet.
  flipped[0] = flipped[0] == 'A' ? 'C' : 'A';
  EXPECT_FALSE(KeyMatches(flipped, stored));
  // Stored texts that are empty, have no fields, have a count that is not a number, name another
  // scheme or have a count of zero. Each must answer false, without an exception.
  const char* malformed[] = {"", "plain", "pbkdf2-sha256$x$00$00", "md5$1$00$00", "pbkdf2-sha256$0$00$00"};
  for (const char* form : malformed) EXPECT_FALSE(KeyMatches(key, form)) << form;
}

TEST(TeacherKey, NewKeysDiffer) {
  // A set drops duplicates, so one repeated key would leave fewer than 50.
  std::set<std::string> keys;
  for (int i = 0; i < 50; ++i) keys.insert(NewTeacherKey());
  EXPECT_EQ(keys.size(), 50u);
}

TEST(ConstantTimeEquals, ComparesWholeTexts) {
  EXPECT_TRUE(ConstantTimeEquals("abc", "abc"));
  EXPECT_TRUE(ConstantTimeEquals("", ""));
  EXPECT_FALSE(ConstantTimeEquals("abc", "abd"));
  EXPECT_FALSE(ConstantTimeEquals("abc", "abcd"));
  EXPECT_FALSE(ConstantTimeEquals("", "a"));
}

TEST(WrongKeyDelay, GrowsPerAddressUpToItsMostAndARightKeyClearsIt) {
  WrongKeyDelay delay(milliseconds(500), seconds(4));
  const Clock::time_point t0{};
  EXPECT_EQ(delay.WaitFor("10.0.0.1", t0), Clock::duration::zero());
  // Each failure right after the wait before it: 0.5 s, 1 s, 2 s, 4 s, 4 s.
  Clock::time_point now = t0;
  const milliseconds expected[] = {milliseconds(500), seconds(1), seconds(2), seconds(4), seconds(4)};
  // The times are handed in, so nothing sleeps. The failures fall at 0, 0.5, 1.5, 3.5 and 7.5 s,
  // and each wait is over at exactly its end, not a moment after.
  for (const milliseconds wait : expected) {
    delay.Failed("10.0.0.1", now);
    EXPECT_EQ(delay.WaitFor("10.0.0.1", now), wait);
    EXPECT_EQ(delay.WaitFor("10.0.0.2", now), Clock::duration::zero()) << "another address waits for nothing";
    now += wait;
    EXPECT_EQ(delay.WaitFor("10.0.0.1", now), Clock::duration::zero());
  }
  // Without this the next failure would wait 4 s again; the count restarts, so it waits 0.5 s.
  delay.Succeeded("10.0.0.1");
  delay.Failed("10.0.0.1", now);
  EXPECT_EQ(delay.WaitFor("10.0.0.1", now), milliseconds(500));
}

TEST(RateLimit, AllowsABurstThenOneAtEachRefill) {
  RateLimit limit(3, seconds(2));
  const Clock::time_point t0{};
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limit.Take("Ada", t0)) << i;
  EXPECT_FALSE(limit.Take("Ada", t0));
  EXPECT_TRUE(limit.Take("Bruno", t0));
  // One second is half a refill, so there is no whole token yet.
  EXPECT_FALSE(limit.Take("Ada", t0 + seconds(1)));
  // Three seconds make one and a half refills: one take passes and the next does not. The two
  // refusals before cost nothing, or this take would fail too.
  EXPECT_TRUE(limit.Take("Ada", t0 + seconds(3)));
  EXPECT_FALSE(limit.Take("Ada", t0 + seconds(3)));
  // A long rest refills no more than the burst.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limit.Take("Ada", t0 + seconds(100))) << i;
  EXPECT_FALSE(limit.Take("Ada", t0 + seconds(100)));
}

TEST(RateLimit, ATokenGivenBackCountsForNothingButNeverPassesTheBurst) {
  RateLimit limit(2, seconds(10));
  const Clock::time_point t0{};
  EXPECT_TRUE(limit.Take("Ada", t0));
  EXPECT_TRUE(limit.Take("Ada", t0));
  limit.GiveBack("Ada");
  EXPECT_TRUE(limit.Take("Ada", t0)) << "the try the server failed is given back";
  EXPECT_FALSE(limit.Take("Ada", t0));
  // The bucket is empty here, and three tokens given back fill it only to its burst of 2.
  limit.GiveBack("Ada");
  limit.GiveBack("Ada");
  limit.GiveBack("Ada");
  EXPECT_TRUE(limit.Take("Ada", t0));
  EXPECT_TRUE(limit.Take("Ada", t0));
  EXPECT_FALSE(limit.Take("Ada", t0)) << "never more than the burst";
  limit.GiveBack("Bruno");
  EXPECT_EQ(limit.Remembered(), 1u) << "a key never seen is not remembered";
}

TEST(RateLimit, ForgetsTheKeysThatHaveRefilled) {
  RateLimit limit(2, seconds(1));
  const Clock::time_point t0{};
  for (int i = 0; i < 1023; ++i) limit.Take("name" + std::to_string(i), t0);
  EXPECT_EQ(limit.Remembered(), 1023u);
  // Much later every bucket is full again: the next takes forget them, and the limit still holds.
  limit.Take("late", t0 + seconds(10));
  // A bucket short of one token is full after 1 s, so at 10 s the 1023 names can go. Only "late"
  // stays, having just spent a token.
  EXPECT_EQ(limit.Remembered(), 1u);
  // One of the two tokens of "late" is left, so one take passes and the next is refused:
  // forgetting the others did not refill it.
  EXPECT_TRUE(limit.Take("late", t0 + seconds(10)));
  EXPECT_FALSE(limit.Take("late", t0 + seconds(10)));
}

}  // namespace
}  // namespace server
