// The record file: numbers that read back to the same float, a record that reads back as
// written, both line ends, and clear messages for files that are not records.
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "records/RecordFile.h"
#include "tests/support/RecordFixtures.h"

namespace records {
namespace {

using testing_support::CheckLine;
using testing_support::LineOf;
using testing_support::RecordFixture;
using testing_support::WithLine;

// The round trip is judged twice: by a table that pins the exact text, then by random bit patterns
// that test only the way back, since their text isn't known beforehand.
TEST(RecordNumbers, ReadBackToTheSameFloatInTheirShortestForm) {
  struct Case {
    float value;
    const char* text;
  };
  // The table holds the edges of the format. Negative zero keeps its sign, 0.20000002f needs eight
  // digits because fewer give 0.2, a neighbouring float, and 16010 stays plain while 1e8f goes to
  // an exponent of at least two digits. The last two rows are the largest float and the smallest
  // above zero.
  const Case cases[] = {{0.05f, "0.05"},
                        {-116.718002f, "-116.718"},
                        {0, "0"},
                        {-0.0f, "-0"},
                        {1e-7f, "1e-07"},
                        {0.20000002f, "0.20000002"},
                        {16010, "16010"},
                        {1e8f, "1e+08"},
                        {FLT_MAX, "3.4028235e+38"},
                        {FLT_TRUE_MIN, "1.4013e-45"}};
  for (const Case& c : cases) {
    EXPECT_EQ(FormatFloat(c.value), c.text);
    const auto back = ParseFloat(FormatFloat(c.value));
    ASSERT_TRUE(back) << c.text;
    // Bits are compared because == takes 0 and -0 as equal, so a lost sign would pass unseen.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(*back), std::bit_cast<std::uint32_t>(c.value)) << c.text;
  }
  // Any finite float, bit for bit.
  std::mt19937 random(20261224);
  // The generator's fixed seed gives the same 20000 patterns on each run, so a failure can be
  // repeated.
  for (int i = 0; i < 20000; ++i) {
    const float value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    // A random pattern may be an infinity or a NaN, whose texts ParseFloat refuses, so those are
    // passed over here.
    if (!std::isfinite(value)) continue;
    const auto back = ParseFloat(FormatFloat(value));
    ASSERT_TRUE(back) << FormatFloat(value);
    ASSERT_EQ(std::bit_cast<std::uint32_t>(*back), std::bit_cast<std::uint32_t>(value)) << FormatFloat(value);
  }
}

TEST(RecordNumbers, AreWhatPrintfsGeneralFormWritesWithTheFewestDigitsFromSixThatReadBack) {
  // The form every record so far was written in, byte for byte: printf's %.*g with 6, 7, 8 or 9
  // significant digits, the first that strtof reads back as the value.
  const auto printfForm = [](float value) {
    char text[32];
    // Starting from six digits matters: the smallest float would read back from "1e-45", but the
    // form wanted is "1.4013e-45". Nine digits are enough to tell apart all finite floats, so the
    // last turn has a text that reads back. For 0.20000002f, six and seven digits both give "0.2",
    // and eight stop the loop.
    for (int digits = 6; digits <= 9; ++digits) {
      std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
      // A NaN equals nothing, itself included, so without the second test it would go through all
      // the precisions.
      if (std::strtof(text, nullptr) == value || std::isnan(value)) break;
    }
    return std::string(text);
  };
  // Some of these sit where the notation changes: 999999.5f rounds to "1e+06" at six digits, which
  // reads back as another number, so seven give "999999.5", while 1e6f itself stays "1e+06". The
  // infinities are here too: FormatFloat has to write them as printf does, though ParseFloat
  // doesn't take them back.
  std::vector<float> values = {0.0f,
                               -0.0f,
                               1,
                               -1,
                               0.1f,
                               1e6f,
                               999999.5f,
                               1e7f,
                               123456.7f,
                               0.001f,
                               1e-5f,
                               9.8f,
                               3.14159274f,
                               FLT_MAX,
                               -FLT_MAX,
                               FLT_MIN,
                               FLT_TRUE_MIN,
                               -FLT_TRUE_MIN,
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity()};
  // Around the powers of ten and two, where the digits needed change.
  for (int e = -45; e <= 38; ++e) {
    const float power = std::pow(10.0f, static_cast<float>(e));
    // The power itself and its two neighbours towards zero; the next line does the same upwards.
    // At 1e-45, which rounds to the smallest float, the steps down reach zero and stay there.
    for (float v = power, n = 0; n < 3; ++n, v = std::nextafter(v, 0.0f)) values.push_back(v);
    for (float v = power, n = 0; n < 3; ++n, v = std::nextafter(v, INFINITY)) values.push_back(v);
  }
  // From the smallest subnormal, 2 to the -149, to the largest power of two a float holds, 2 to
  // the 127.
  for (int e = -149; e <= 127; ++e) values.push_back(std::ldexp(1.0f, e));
  // The states and times of a run: small numbers with many digits.
  for (int i = 0; i < 3200; ++i) values.push_back(0.05f * static_cast<float>(i) - 0.0872665f * std::sin(0.1f * i));
  std::mt19937 random(26);
  for (int i = 0; i < 200000; ++i) values.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(random())));
  for (const float value : values) {
    if (std::isnan(value)) continue;  // (its sign is printf's own affair)
    // The message gives the bits in hexadecimal, as the decimal text is the very thing in doubt.
    ASSERT_EQ(FormatFloat(value), printfForm(value)) << std::hex << std::bit_cast<std::uint32_t>(value);
  }
}

TEST(RecordNumbers, OnlyThePlainFormIsANumber) {
  // The whole text has to be the number: spaces at either end, a decimal comma, a suffix or an
  // exponent without digits make it fail. "1e39" is well formed but too large for a float.
  for (const char* text : {"", "-", ".", "+.", "1e", "1e+", "inf", "nan", "-inf", "0x10", " 1", "1 ", "1,5", "1.2.3",
                           "1e39", "--1", "1d"}) {
    EXPECT_FALSE(ParseFloat(text)) << '"' << text << '"';
  }
  // A sign, a missing whole part or a missing fraction are accepted, as long as there is a digit
  // on one side of the point.
  EXPECT_EQ(ParseFloat("+.5"), 0.5f);
  EXPECT_EQ(ParseFloat("5."), 5.0f);
  EXPECT_EQ(ParseFloat("-2E-3"), -0.002f);
}

TEST(RecordNumbers, ANumberBeyondSinglePrecisionIsOutOfRangeAndManyDigitsAreNoFault) {
  struct Case {
    std::string text;
    std::optional<float> value;
    bool outOfRange;
  };
  // 1e308 would fit a double, so the limit tested is the float's own, and 3.4e38 lies just under
  // it. Numbers too small become zero without being out of range, and malformed text gives no
  // value but leaves the flag false, so a caller can tell the two failures apart.
  const Case cases[] = {
      {"1e308", std::nullopt, true},
      {"-1e39", std::nullopt, true},
      {std::string(70, '9'), std::nullopt, true},
      {"3.4e38", 3.4e38f, false},
      {"0." + std::string(80, '0') + "1", 0.0f, false},
      {"1." + std::string(80, '0'), 1.0f, false},
      {"1e-50", 0.0f, false},  // below the smallest: zero, as the C library reads it
      {"abc", std::nullopt, false},
      {"1e", std::nullopt, false},
  };
  for (const Case& c : cases) {
    // The flag starts as the opposite of what is expected, so the test fails if ParseFloat leaves
    // it unwritten, on success as well as on failure.
    bool outOfRange = !c.outOfRange;
    EXPECT_EQ(ParseFloat(c.text, &outOfRange), c.value) << c.text;
    EXPECT_EQ(outOfRange, c.outOfRange) << c.text;
  }
}

// The fields are checked one by one besides the bytes, because a reader and a writer that shared a
// mistake, such as two swapped fields, would still give the same text back.
TEST(RecordFile, AWrittenRecordReadsBackAsItWasAndWritesTheSameBytes) {
  const std::string text = RecordFixture("stabilised.csv");
  std::string error;
  const auto record = ParseRecord(text, "stabilised.csv", &error);
  ASSERT_TRUE(record) << error;
  EXPECT_EQ(record->version, "1.1.0");
  EXPECT_EQ(record->when.year, 2026);
  EXPECT_EQ(record->when.second, 32);
  EXPECT_EQ(record->mode, Mode::Game);
  EXPECT_EQ(record->player, "Ada");
  EXPECT_EQ(record->model.gravity, 9.8f);
  EXPECT_EQ(record->model.initialAngle1, -5.0f);
  EXPECT_FALSE(record->hasGains);
  EXPECT_EQ(record->end, core::RunEnd::Stabilised);
  // Five hundredths for each check: 59 checks make 295.
  EXPECT_EQ(record->hundredthsCount, 295);
  EXPECT_EQ(record->points, 8705.0f);
  // This must stop the test when the count is wrong, as the lines below index up to the last
  // check, 58.
  ASSERT_EQ(record->checks.size(), 59u);
  EXPECT_EQ(record->checks[0].typedKgp, "-12.01");
  // The typed text is in kilograms-force and the force in newtons: -12.01 times the gravity of 9.8
  // is -117.698, and the final digits come from single precision.
  EXPECT_EQ(record->checks[0].forceN, -117.698006f);
  EXPECT_TRUE(record->checks[57].hasForce);
  // The last check is where the run ended, so no force follows it.
  EXPECT_FALSE(record->checks[58].hasForce);
  EXPECT_EQ(FormatRecord(*record), text);
}

TEST(RecordFile, CarriageReturnLineEndsReadTheSame) {
  const std::string text = RecordFixture("fallen.csv");
  std::string crlf;
  for (const char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  std::string error;
  const auto plain = ParseRecord(text, "a", &error);
  const auto windows = ParseRecord(crlf, "b", &error);
  ASSERT_TRUE(plain && windows) << error;
  // The records are compared through their written form, which would show a carriage return left
  // at the end of a field.
  EXPECT_EQ(FormatRecord(*windows), FormatRecord(*plain));
  // And without the last line end.
  const auto cut = ParseRecord(text.substr(0, text.size() - 1), "c", &error);
  ASSERT_TRUE(cut) << error;
  EXPECT_EQ(FormatRecord(*cut), text);
}

TEST(RecordFile, NamesAndTextsWithCommasAndQuotesReadBack) {
  RunRecord record = ParseRecord(RecordFixture("fallen.csv"), "f", nullptr).value();
  // Each name tries one hazard of the format: the separator, quotes that must be doubled or
  // escaped, spaces that must not be trimmed, the mark that opens a heading line, and no name at
  // all.
  for (const std::string name : {"Ada, Bea", "\"Zo\xC3\xA8\"", " spazio ", "#uno", ""}) {
    record.player = name;
    std::string error;
    const auto back = ParseRecord(FormatRecord(record), "f", &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->player, name);
  }
}

TEST(RecordFile, ALaboratoryRunSaysWhatItWasAndWithWhichLaw) {
  RunRecord record = ParseRecord(RecordFixture("lab-training.csv"), "t", nullptr).value();
  ASSERT_TRUE(record.lab);
  EXPECT_FALSE(record.lab->kind);  // written before the line was
  EXPECT_EQ(record.lab->law, "");
  // The second law holds a comma, so its line has to be quoted, while the first is written bare.
  for (const auto& [kind, law, lines] :
       {std::tuple{LabRunKind::Training, "dai poli in z", "# corsa,allenamento\n# legge,dai poli in z\n"},
        std::tuple{LabRunKind::Trial, "dai poli, a mano", "# corsa,prova\n# legge,\"dai poli, a mano\"\n"}}) {
    record.lab->kind = kind;
    record.lab->law = law;
    const std::string text = FormatRecord(record);
    // The search text includes the neighbouring lines, so it fixes the place and order of the two
    // items as well as their content.
    EXPECT_NE(text.find("# binario,si\n" + std::string(lines) + "# esito,"), std::string::npos) << text.substr(0, 700);
    std::string error;
    const auto back = ParseRecord(text, "t", &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->lab, record.lab);
  }
  std::string error;
  // After the loop the record still holds its second case, the trial, which is why "# corsa,prova"
  // can be found and replaced below.
  const std::string text = FormatRecord(record);
  const std::size_t at = text.find("# corsa,prova");
  ASSERT_NE(at, std::string::npos);
  // 13 is the length of "# corsa,prova"; the replacement works on a copy, since the text is const.
  EXPECT_FALSE(ParseRecord(std::string(text).replace(at, 13, "# corsa,gara"), "r.csv", &error));
  EXPECT_NE(error.find("corsa \"gara\" sconosciuta (prova, allenamento)"), std::string::npos) << error;
}

TEST(RecordFile, WhatIsNotARecordIsToldWithTheFileAndTheLine) {
  const std::string good = RecordFixture("fallen.csv");
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  const std::string lastRow = LineOf(good, CheckLine(12));
  const Case cases[] = {
      {"empty", "", "file \"r.csv\": è vuoto"},
      {"another file", "\"Anna\",8650\r\n", "file \"r.csv\": riga 1: non è una registrazione di Il Palindreto"},
      {"no columns row", good.substr(0, good.find("controllo,")), "finisce prima della riga delle colonne"},
      {"another columns row", WithLine(good, 20, "controllo,t,x1"), "riga 20: qui ci vuole la riga delle colonne"},
      {"a missing item", WithLine(good, 5, "# altro,1"), "riga 20: manca la voce \"# gravita\""},
      {"an item twice", WithLine(good, 5, "# modo,partita"), "riga 5: la voce \"modo\" compare due volte"},
      {"an unknown mode", WithLine(good, 3, "# modo,torneo"), "riga 3: modo \"torneo\" sconosciuto"},
      {"a bad date", WithLine(good, 2, "# data,24/12/2026,11:57:32"), "riga 2: la data non è nella forma"},
      {"a parameter not a number", WithLine(good, 5, "# gravita,nove"), "riga 5: gravita: \"nove\" non è un numero"},
      {"an unknown fall", WithLine(good, 17, "# esito,caduto,male"), "riga 17: caduto come?"},
      {"an unknown outcome", WithLine(good, 17, "# esito,vinto"), "riga 17: esito sconosciuto"},
      {"a state not a number", WithLine(good, CheckLine(3), "3,0.1,0.0089,0.18,abc,-0.46,0.105,0.36,0,0"),
       "riga 23: x3: \"abc\" non è un numero"},
      {"missing columns", WithLine(good, CheckLine(4), "4,0.15,0.02,0.3"), "riga 24: 4 colonne invece di 10"},
      {"checks out of order", WithLine(good, CheckLine(4), "5" + LineOf(good, CheckLine(4)).substr(1)),
       "riga 24: qui ci vuole il controllo 4, non \"5\""},
      {"a force without its text",
       WithLine(good, CheckLine(2), LineOf(good, CheckLine(2)).substr(0, LineOf(good, CheckLine(2)).rfind(',') + 1)),
       "riga 22: la forza senza il testo battuto"},
      {"a text without its force", WithLine(good, CheckLine(2), "2,0.05,0,0,0,0,0,0,,1"),
       "riga 22: il testo battuto senza la forza"},
      {"truncated between lines", good.substr(0, good.find(lastRow)), "finisce con una forza da applicare"},
      {"truncated inside a line", good.substr(0, good.find(lastRow) + 9), "riga 32: 3 colonne invece di 10"},
      {"hundredths of other checks", WithLine(good, 18, "# centesimi,65"),
       "i centesimi (65) non sono 5 per ognuno dei 12"},
      {"an open quote", WithLine(good, 4, "# giocatore,\"Ada"), "riga 4: virgolette aperte e mai chiuse"},
      {"no checks", good.substr(0, good.find(LineOf(good, CheckLine(1)))),
       "nessun controllo dopo la riga delle colonne"},
      {"a game without points", WithLine(good, 19, "# altro,1"), "manca la voce \"# punti\""},
      {"too big", good + std::string(kMaxRecordBytes, '#'), "è troppo grande per una registrazione"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseRecord(c.text, "r.csv", &error)) << c.what;
    // Searching backwards from position 0 can match only at the start, so the message has to open
    // with the file's name as it was passed in.
    EXPECT_EQ(error.rfind("file \"r.csv\": ", 0), 0u) << c.what << ": " << error;
    // Just a part of the message is looked for, so what surrounds it may change without touching
    // the table.
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
  }
}

}  // namespace
}  // namespace records
