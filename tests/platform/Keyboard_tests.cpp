// The type-ahead buffer.
#include <gtest/gtest.h>

#include "platform/Keyboard.h"

namespace pc {
namespace {

// Types keys into a Keyboard and takes them back as strings in the order typed; a key that arrives
// while fifteen wait is refused with a false return, and an empty buffer gives an empty string.
TEST(Keyboard, HoldsFifteenKeysAndDropsTheSixteenth) {
  Keyboard keyboard;
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(keyboard.Type(Key::Character(static_cast<std::uint8_t>('a' + i))));
  EXPECT_FALSE(keyboard.Type(Key::Character('z')));
  EXPECT_EQ(keyboard.size(), 15u);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(keyboard.Take(), std::string(1, static_cast<char>('a' + i)));
  EXPECT_EQ(keyboard.Take(), "");
}

TEST(Keyboard, DeliversAnExtendedKeyAsCodeZeroAndTheScanCode) {
  Keyboard keyboard;
  keyboard.Type(Key::Extended(scan::kUp));
  keyboard.Type(Key::Character(130));
  // Without the length 2 the string would stop at its leading zero byte.
  EXPECT_EQ(keyboard.Take(), std::string("\0H", 2));
  EXPECT_EQ(keyboard.Take(), "\x82");
}

TEST(Keyboard, FlushDiscardsEveryWaitingKey) {
  Keyboard keyboard;
  keyboard.Type(Key::Character('1'));
  keyboard.Type(Key::Character('2'));
  keyboard.Flush();
  EXPECT_TRUE(keyboard.IsEmpty());
  EXPECT_EQ(keyboard.Take(), "");
}

}  // namespace
}  // namespace pc
