// The plain print form of numbers, formatted print and the conversion of texts to numbers.
#include <gtest/gtest.h>
#include <limits>

#include "platform/Errors.h"
#include "platform/NumberFormat.h"

namespace pc {
namespace {

// Checks the conversions between float values and text in both directions, through tables of
// inputs and exact expected results. Printing is covered first, in the plain form and then in
// fields laid out by a format string; reading follows, once leniently and once strictly. The tests
// share no state, and each failure message shows the input that caused it.
struct PlainCase {
  float value;
  const char* text;
};

// At most seven significant digits are kept, so 159.99998 rounds to 160. Fixed notation holds
// while seven digits suffice on either side of the point: 1234567 and .0000001 stay fixed, while
// 10000000 and 1E-08 need an eighth and take an exponent.
TEST(PlainNumber, PrintsSignBlankDigitsAndATrailingBlank) {
  const PlainCase cases[] = {
      {0.0f, " 0 "},
      {5.0f, " 5 "},
      {-5.0f, "-5 "},
      {20.0f, " 20 "},
      {0.6f, " .6 "},
      {-0.6f, "-.6 "},
      {0.85f, " .85 "},
      {2.9f, " 2.9 "},
      {12.5f, " 12.5 "},
      {-45.0f, "-45 "},
      {1.0f / 3.0f, " .3333333 "},
      {123.456789f, " 123.4568 "},
      {1234567.0f, " 1234567 "},
      {12345678.0f, " 1.234568E+07 "},
      {10000000.0f, " 1E+07 "},
      {1e-7f, " .0000001 "},
      {1e-8f, " 1E-08 "},
      {-2.5e-9f, "-2.5E-09 "},
      {0.01f, " .01 "},
      {159.99998f, " 160 "},
  };
  for (const PlainCase& c : cases) EXPECT_EQ(PlainNumber(c.value), c.text) << c.value;
}

TEST(PlainNumber, ShowsAnInfinityOrNotANumberAsTheFormatDoes) {
  const PlainCase cases[] = {
      {std::numeric_limits<float>::infinity(), " INF "},
      {-std::numeric_limits<float>::infinity(), "-INF "},
      {std::numeric_limits<float>::quiet_NaN(), " NAN "},
      {std::numeric_limits<float>::max(), " 3.402823E+38 "},
      {std::numeric_limits<float>::denorm_min(), " 1.401298E-45 "},
  };
  for (const PlainCase& c : cases) EXPECT_EQ(PlainNumber(c.value), c.text) << c.value;
}

struct UsingCase {
  const char* format;
  float value;
  const char* text;
};

// Rounding works on the decimal digits of the plain form, not on the binary value: 0.45f is stored
// slightly below 0.45, yet gives +0.5. A minus sign survives rounding to zero, as in -0.0. Without
// a sign in the format, a minus uses up one digit place, so -99 just fills "###".
TEST(FormatUsing, FillsTheFieldRoundingHalfAwayFromZero) {
  const UsingCase cases[] = {
      // The gauges: a letter, a literal blank, a sign right before the digits.
      {"P_ +###.#", 5.0f, "P   +5.0"},
      {"P_ +###.#", -12.34f, "P  -12.3"},
      {"A_ +###.#", -5.0f, "A   -5.0"},
      {"P_ +###.#", 180.0f, "P +180.0"},
      {"P_ +###.#", -179.96f, "P -180.0"},
      {"P_ +###.#", 0.0f, "P   +0.0"},
      {"P_ +###.#", 0.05f, "P   +0.1"},
      {"P_ +###.#", -0.05f, "P   -0.1"},
      {"P_ +###.#", -0.04f, "P   -0.0"},
      {"+###.#", 2.25f, "  +2.3"},  // an exact half goes away from zero
      {"+###.#", -2.25f, "  -2.3"},
      {"+###.#", 0.45f, "  +0.5"},  // on the number's decimal digits, as it prints
      {"+###.#", 99.96f, "+100.0"},
      // Points and hundredths: whole numbers right-aligned.
      {"####", 8940.0f, "8940"},
      {"####", 5.0f, "   5"},
      {"####", 2.5f, "   3"},
      {"####", -2.5f, "  -3"},
      {"####", 0.4f, "   0"},
      {"###", 55.0f, " 55"},
      {"###", 999.4f, "999"},
      {"###", -99.0f, "-99"},
      // Other pieces of the format.
      {"_###", 5.0f, "# 5"},  // the escaped "#" is text; "##" is the field
      {"a##b##", 5.0f, "a 5b"},
      {"##-", -5.0f, " 5-"},
      {"##-", 5.0f, " 5 "},
      {"##+", -5.0f, " 5-"},
      {".##", 0.5f, ".50"},
      {"##_#", 5.0f, " 5#"},
  };
  for (const UsingCase& c : cases) EXPECT_EQ(FormatUsing(c.format, c.value), c.text) << c.format << " " << c.value;
}

// The width is judged after rounding: 999.5 becomes 1000, which needs four places where "###" has
// three. Literal text before the field still comes ahead of the percent sign.
TEST(FormatUsing, ANumberTooWideForItsFieldPrintsInFullAfterAPercentSign) {
  const UsingCase cases[] = {
      {"###", 1000.0f, "%1000"},    {"###", 999.5f, "%1000"},    {"###", -100.0f, "%-100"},
      {"####", 12345.0f, "%12345"}, {"####", 9999.5f, "%10000"}, {"P_ +###.#", 1234.5f, "P %+1234.5"},
      {".##", 1.5f, "%1.50"},
  };
  for (const UsingCase& c : cases) EXPECT_EQ(FormatUsing(c.format, c.value), c.text) << c.format << " " << c.value;
}

TEST(FormatUsing, AFormatWithoutDigitPlacesIsReported) {
  for (const char* format : {"", "abc", "_#", "+", "."}) {
    EXPECT_THROW(FormatUsing(format, 1.0f), PlatformError) << '"' << format << '"';
  }
}

struct ConversionCase {
  const char* text;
  float value;
};

// Text that starts with no number gives 0 rather than an error. An exponent letter without digits
// is dropped, so "1E" is 1, and D works like E: "2D2" is 200. The comparison is exact, so 0.1 must
// become the very float 0.1f.
TEST(TextToNumber, TakesTheLongestBeginningThatFormsANumber) {
  const ConversionCase cases[] = {
      {"", 0.0f},       {"-", 0.0f},     {".", 0.0f},     {"-.", 0.0f},          {"1.2.3", 1.2f}, {"-5", -5.0f},
      {"5-", 5.0f},     {"  12", 12.0f}, {"-.5", -0.5f},  {".25", 0.25f},        {"abc", 0.0f},   {"12abc", 12.0f},
      {"1e3", 1000.0f}, {"1E", 1.0f},    {"2D2", 200.0f}, {"999999", 999999.0f}, {"+7", 7.0f},    {"0.1", 0.1f},
  };
  for (const ConversionCase& c : cases) EXPECT_EQ(TextToNumber(c.text), c.value) << '"' << c.text << '"';
}

// Stricter than TextToNumber, which reads "12abc" as 12: here stray characters such as those in
// "8a" make the call return false, and the number itself comes back through the pointer.
TEST(ParseWholeNumber, AcceptsOnlyAWholeNumberWithBlanksAround) {
  float value = -1;
  EXPECT_TRUE(ParseWholeNumber(" 845 ", &value));
  EXPECT_EQ(value, 845.0f);
  EXPECT_TRUE(ParseWholeNumber("-45", &value));
  EXPECT_EQ(value, -45.0f);
  for (const char* bad : {"", "  ", "8a", "-", "1,2", "1e99", "--1"}) {
    EXPECT_FALSE(ParseWholeNumber(bad, &value)) << '"' << bad << '"';
  }
}

}  // namespace
}  // namespace pc
