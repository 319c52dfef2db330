// Verification: a record as the game wrote it agrees; a record edited by hand, in a typed text,
// a force, a state, the outcome or the points, is caught at the first check that differs.
#include <gtest/gtest.h>

#include "core/Run.h"
#include "game/GameLoop.h"
#include "records/RecordFile.h"
#include "records/Verify.h"
#include "tests/support/RecordFixtures.h"

namespace records {
namespace {

using testing_support::CheckLine;
using testing_support::LineOf;
using testing_support::RecordFixture;
using testing_support::WithLine;

Verdict VerifyText(const std::string& text) {
  std::string error;
  const auto record = ParseRecord(text, "r.csv", &error);
  EXPECT_TRUE(record) << error;
  return record ? VerifyRecord(*record) : Verdict{};
}

// The line for check n with field `field` (0 the check number, 9 the text) replaced by value.
std::string WithField(const std::string& text, int check, int field, const std::string& value) {
  std::string line = LineOf(text, CheckLine(check));
  std::size_t start = 0;
  for (int i = 0; i < field; ++i) start = line.find(',', start) + 1;
  const std::size_t end = std::min(line.find(',', start), line.size());
  line = line.substr(0, start) + value + line.substr(end);
  return WithLine(text, CheckLine(check), line);
}

TEST(Verify, RecordsAsTheGameWroteThemAgree) {
  struct Case {
    const char* fixture;
    const char* message;
  };
  for (const Case c :
       {Case{"stabilised.csv", "la registrazione torna: stabilizzato, 295 centesimi, 8705 punti"},
        Case{"fallen.csv", "la registrazione torna: caduto: l'asta 1 oltre l'orizzontale, 60 centesimi, 60 punti"}}) {
    const Verdict verdict = VerifyText(RecordFixture(c.fixture));
    EXPECT_TRUE(verdict.agrees) << verdict.message;
    EXPECT_EQ(verdict.message, c.message);
    EXPECT_EQ(verdict.firstBadCheck, 0);
  }
}

TEST(Verify, OneDigitOfATypedForceChangedFailsAtItsCheck) {
  const std::string good = RecordFixture("stabilised.csv");
  // Check 7 has the text -0.13; -0.18 gives another force, and from there other states.
  ASSERT_EQ(LineOf(good, CheckLine(7)).substr(LineOf(good, CheckLine(7)).rfind(',') + 1), "-0.13");
  const Verdict verdict = VerifyText(WithField(good, 7, 9, "-0.18"));
  EXPECT_FALSE(verdict.agrees);
  EXPECT_EQ(verdict.firstBadCheck, 7);
  EXPECT_EQ(
      verdict.message,
      "la registrazione non torna: controllo 7: il testo \"-0.18\" dà una forza di -1.764 N, nel file -1.2739999 N");
  // The text and its force changed together: the states that follow give it away.
  const Verdict both = VerifyText(WithField(WithField(good, 7, 9, "-0.18"), 7, 8, "-1.764"));
  EXPECT_FALSE(both.agrees);
  EXPECT_EQ(both.firstBadCheck, 8);
  EXPECT_NE(both.message.find("controllo 8: x1 è"), std::string::npos) << both.message;
}

TEST(Verify, EditsByHandAreCaught) {
  const std::string good = RecordFixture("stabilised.csv");
  struct Case {
    const char* what;
    std::string text;
    int check;
    const char* message;
  };
  const Case cases[] = {
      {"a better score", WithLine(good, 19, "# punti,8800"), 0,
       "il file dice stabilizzato, 295 centesimi, 8800 punti, il calcolo dà stabilizzato, 295 centesimi, 8705 punti"},
      {"a force alone", WithField(good, 3, 8, "44.35285"), 3,
       "controllo 3: il testo \"4.5258\" dà una forza di 44.35284 N"},
      {"a state", WithField(good, 10, 5, "-0.8263"), 10,
       "controllo 10: x4 è -0.8263 nel file, il calcolo dà -0.82634646"},
      {"a time", WithField(good, 2, 1, "0.06"), 2, "controllo 2: t è 0.06 s nel file, il calcolo dà 0.05 s"},
      {"a text the field cannot take", WithField(good, 5, 9, "1.46e0"), 5, "il testo \"1.46e0\" non si può battere"},
      {"a text longer than the field", WithField(good, 5, 9, "1.46340"), 5, "il testo \"1.46340\" non si può battere"},
      {"a start leaning otherwise", WithLine(good, 11, "# angolo1,-6"), 1, "controllo 1: x3 è -0.08726647"},
      {"another gravity", WithLine(good, 5, "# gravita,9.81"), 2, "controllo 2: x"},
  };
  for (const Case& c : cases) {
    const Verdict verdict = VerifyText(c.text);
    EXPECT_FALSE(verdict.agrees) << c.what;
    EXPECT_EQ(verdict.firstBadCheck, c.check) << c.what << ": " << verdict.message;
    EXPECT_NE(verdict.message.find(c.message), std::string::npos) << c.what << ": " << verdict.message;
  }
}

TEST(Verify, ARunThatEndsElsewhereThanTheRecordIsCaught) {
  const std::string fallen = RecordFixture("fallen.csv");
  // Claimed stabilised, with the points of it: the computed run falls.
  const Verdict claimed = VerifyText(WithLine(WithLine(fallen, 17, "# esito,stabilizzato"), 19, "# punti,8940"));
  EXPECT_FALSE(claimed.agrees);
  EXPECT_NE(claimed.message.find("il file dice stabilizzato, 60 centesimi, 8940 punti, il calcolo dà caduto: "
                                 "l'asta 1 oltre l'orizzontale, 60 centesimi, 60 punti"),
            std::string::npos)
      << claimed.message;
  // The record's run going on past the fall: the calculation ends at the 12th check.
  RunRecord longer = ParseRecord(fallen, "f", nullptr).value();
  core::CheckEntry extra = longer.checks.back();
  longer.checks.back().hasForce = true;
  longer.checks.back().typedKgp = "0";
  extra.number = 13;
  longer.checks.push_back(extra);
  longer.hundredthsCount = 65;
  const Verdict past = VerifyRecord(longer);
  EXPECT_FALSE(past.agrees);
  EXPECT_EQ(past.firstBadCheck, 12);
  EXPECT_NE(past.message.find("la corsa finisce qui (caduto: l'asta 1 oltre l'orizzontale), ma il file ha altri"),
            std::string::npos)
      << past.message;
  // And one that stops too soon.
  RunRecord shorter = ParseRecord(fallen, "f", nullptr).value();
  shorter.checks.pop_back();
  shorter.checks.back().hasForce = false;
  const Verdict early = VerifyRecord(shorter);
  EXPECT_FALSE(early.agrees);
  EXPECT_EQ(early.firstBadCheck, 11);
}

TEST(Verify, ALawDrivenRunIsCheckedAgainstItsGains) {
  // A lesson run made on the core, as the run makes it with the lesson's law.
  RunRecord record = ParseRecord(RecordFixture("fallen.csv"), "f", nullptr).value();
  record.mode = Mode::Lesson;
  record.model.runMode = core::RunMode::Lesson;
  record.model.feedbackGains = core::kLessonGains;
  record.hasGains = true;
  record.points.reset();
  record.checks.clear();
  core::RunState run = core::StartRun(record.model);
  for (;;) {
    const core::RunEnd end = core::Check(record.model, run, false);
    record.checks.push_back({run.hundredthsCount / 5, run.t, run.x, false, 0, {}});
    if (end != core::RunEnd::None) {
      record.end = end;
      break;
    }
    record.checks.back().hasForce = true;
    record.checks.back().forceN = core::ControlLaw(record.model.feedbackGains, run.x);
    core::Advance(record.model, run, record.checks.back().forceN);
  }
  record.hundredthsCount = run.hundredthsCount;
  ASSERT_EQ(record.checks.size(), 59u);
  std::string error;
  const auto back = ParseRecord(FormatRecord(record), "lezione.csv", &error);
  ASSERT_TRUE(back) << error;
  EXPECT_TRUE(VerifyRecord(*back).agrees) << VerifyRecord(*back).message;
  RunRecord otherGains = *back;
  otherGains.model.feedbackGains[3] = 356;
  const Verdict verdict = VerifyRecord(otherGains);
  EXPECT_FALSE(verdict.agrees);
  EXPECT_EQ(verdict.firstBadCheck, 1);
  EXPECT_NE(verdict.message.find("controllo 1: la legge dà una forza di"), std::string::npos) << verdict.message;
}

TEST(Verify, TheFieldTakesWhatTheGameLetsBeTyped) {
  for (const char* text : {"0", "-5", "12.345", ".", "-", "1.2.3", "-.5", "999999"})
    EXPECT_TRUE(IsTypeableForce(text)) << text;
  for (const char* text : {"", "5-", "1e3", " 1", "+1", "1234567", "1,5", "--1"})
    EXPECT_FALSE(IsTypeableForce(text)) << text;
}

TEST(Verify, ThePointsAreTheGamesOwn) {
  for (const auto& [end, t] : {std::pair{core::RunEnd::Stabilised, 350}, std::pair{core::RunEnd::Fallen, 350},
                               std::pair{core::RunEnd::TimeLimit, 16010}, std::pair{core::RunEnd::Stabilised, 9500}}) {
    core::SimulationRecord record;
    record.stabilisedFlag = end == core::RunEnd::Stabilised ? 1 : 0;
    record.hundredthsCount = t;
    EXPECT_EQ(GamePointsFor(end, t), game::GamePoints(record)) << t;
  }
}

}  // namespace
}  // namespace records
