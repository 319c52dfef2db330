// Conversion between code page 437 and UTF-8.
#include <gtest/gtest.h>

#include "platform/Cp437.h"

namespace pc {
namespace {

TEST(Cp437, MapsTheItalianLettersToTheirCodes) {
  EXPECT_EQ(Utf8ToCp437("é à è ì ò ù á í ó ú"), "\x82 \x85 \x8A \x8D \x95 \x97 \xA0 \xA1 \xA2 \xA3");
  EXPECT_EQ(Utf8ToCp437("╔═╗░█"), "\xC9\xCD\xBB\xB0\xDB");
  EXPECT_EQ(Utf8ToCp437("€"), "?");
}

// If two codes shared one UTF-8 character, one of them would come back as the other and fail here.
TEST(Cp437, EveryUpperCodeRoundTripsThroughUtf8) {
  // An int, since an eight-bit counter could not reach 256 to end the loop.
  for (int code = 128; code < 256; ++code) {
    const std::string byte(1, static_cast<char>(code));
    EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(byte)), byte) << code;
  }
}

// After a malformed byte decoding starts again at the very next byte, so ED A0 80 gives three
// replacement characters and the "z" behind them is kept.
TEST(DecodeUtf8, GivesEachMalformedByteTheReplacementCharacter) {
  struct DecodeCase {
    const char* what;
    std::string bytes;
    std::vector<char32_t> decoded;
  };
  // Some literals are split because a hex escape takes in every hex digit that follows: "\x80a"
  // would be one escape. The overlong C1 81 carries the bits of 0x41, 'A', and must not decode to
  // it.
  const DecodeCase cases[] = {
      {"one of each length", "a\xC3\xA8\xE2\x95\x94\xF0\x9F\x98\x80", {U'a', 0xE8, 0x2554, 0x1F600}},
      {"the last character", "\xF4\x8F\xBF\xBF", {0x10FFFF}},
      {"a continuation byte alone",
       "\x80"
       "a",
       {0xFFFD, U'a'}},
      {"cut short at the end", "a\xE2\x95", {U'a', 0xFFFD, 0xFFFD}},
      {"a first byte no character has",
       "\xFF"
       "b",
       {0xFFFD, U'b'}},
      {"an overlong NUL", "\xC0\x80", {0xFFFD, 0xFFFD}},
      {"an overlong letter", "\xC1\x81", {0xFFFD, 0xFFFD}},
      {"an overlong in three bytes", "\xE0\x80\xAF", {0xFFFD, 0xFFFD, 0xFFFD}},
      {"an overlong in four bytes", "\xF0\x80\x80\xAF", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
      {"a surrogate", "\xED\xA0\x80z", {0xFFFD, 0xFFFD, 0xFFFD, U'z'}},
      {"past the last character", "\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
  };
  for (const DecodeCase& c : cases) EXPECT_EQ(DecodeUtf8(c.bytes), c.decoded) << c.what;
  // None of them is a key or a letter of the code page.
  EXPECT_EQ(Utf8ToCp437("\xC1\x81"), "??");
}

}  // namespace
}  // namespace pc
