// Conversion between code page 437 and UTF-8.
#include "platform/Cp437.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

TEST(Cp437, MapsTheItalianLettersToTheirCodes) {
  EXPECT_EQ(Utf8ToCp437("é à è ì ò ù á í ó ú"), "\x82 \x85 \x8A \x8D \x95 \x97 \xA0 \xA1 \xA2 \xA3");
  EXPECT_EQ(Utf8ToCp437("╔═╗░█"), "\xC9\xCD\xBB\xB0\xDB");
  EXPECT_EQ(Utf8ToCp437("€"), "?");
}

TEST(Cp437, EveryUpperCodeRoundTripsThroughUtf8) {
  for (int code = 128; code < 256; ++code) {
    const std::string byte(1, static_cast<char>(code));
    EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(byte)), byte) << code;
  }
}

}  // namespace
}  // namespace pc
