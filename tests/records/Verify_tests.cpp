// Verification: a record as the program wrote it agrees; a record edited by hand, in a typed text,
// a force, a state, the outcome or the points, is caught at the first check that differs; one
// that no run of the program can have (another model or start in a classic run, points outside
// a game, forces its mode does not allow) is refused at its line.
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

#include "app/MainSequence.h"
#include "core/LabRun.h"
#include "core/PolePlacement.h"
#include "core/Run.h"
#include "game/GameLoop.h"
#include "lab/Laboratory.h"
#include "lab/Trial.h"
#include "records/RecordFile.h"
#include "records/Verify.h"
#include "tests/support/RecordFixtures.h"

namespace records {
namespace {

using testing_support::CheckLine;
using testing_support::LineOf;
using testing_support::RecordFixture;
using testing_support::WithLine;

// Parses and verifies in one step. A text that does not parse fails the test at the EXPECT with
// the parser's error, and the empty Verdict handed back lets the caller go on to its own checks
// without reading an empty optional. Tests about a broken rule therefore need texts that still
// parse.
Verdict VerifyText(const std::string& text) {
  std::string error;
  const auto record = ParseRecord(text, "r.csv", &error);
  EXPECT_TRUE(record) << error;
  return record ? VerifyRecord(*record) : Verdict{};
}

// The line of check n: the columns row's line and n more.
int CheckLineIn(const std::string& text, int check) {
  const std::size_t columns = text.find(std::string(kColumnsRow) + "\n");
  EXPECT_NE(columns, std::string::npos);
  return static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(columns), '\n')) + 1 +
         check;
}

// The line for check n with field `field` (0 the check number, 9 the text) replaced by value.
std::string WithField(const std::string& text, int check, int field, const std::string& value) {
  const int number = CheckLineIn(text, check);
  std::string line = LineOf(text, number);
  std::size_t start = 0;
  // Each turn steps past one comma, so field 0 leaves start at the head of the line and field 9
  // lands just after the ninth comma.
  for (int i = 0; i < field; ++i) start = line.find(',', start) + 1;
  // The last field has no comma after it: find gives npos, and min turns that into the end of the
  // line. An empty last field then has start equal to end, and the value is simply put in.
  const std::size_t end = std::min(line.find(',', start), line.size());
  line = line.substr(0, start) + value + line.substr(end);
  return WithLine(text, number, line);
}

// The line that begins with `start` replaced by `lines` (none, one or more, each with its line end).
std::string WithItem(std::string text, const std::string& start, const std::string& lines) {
  // The part replaced includes the line's own line end, so the number of lines can change: an
  // empty `lines` takes the line out and moves the rest up by one, two lines move the rest down by
  // one. The line numbers the tests expect count from the text after the edit. The first match is
  // taken.
  const std::size_t at = text.find(start);
  EXPECT_NE(at, std::string::npos) << start;
  if (at == std::string::npos) return text;
  return text.replace(at, text.find('\n', at) + 1 - at, lines);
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
    // Checks are numbered from 1, so 0 stands for no bad check. A failed verdict has 0 too when
    // the fault is in the heading or the outcome and not in a check.
    EXPECT_EQ(verdict.firstBadCheck, 0);
  }
}

TEST(Verify, OneDigitOfATypedForceChangedFailsAtItsCheck) {
  // The edits start from a record that agrees, so whatever the verdict finds comes from the edit.
  // The ASSERT that follows stops the test if the fixture no longer has this text at check 7.
  const std::string good = RecordFixture("stabilised.csv");
  // Check 7 has the text -0.13; -0.18 gives another force, and from there other states.
  ASSERT_EQ(LineOf(good, CheckLine(7)).substr(LineOf(good, CheckLine(7)).rfind(',') + 1), "-0.13");
  // The force is the text times 9.8: -0.18 gives -1.764 N, while the file still has the force of
  // -0.13, which is -1.274 N and prints as -1.2739999 in single precision. Text and force are
  // compared at the check itself, so the fault is found at 7, before any state has moved.
  const Verdict verdict = VerifyText(WithField(good, 7, 9, "-0.18"));
  EXPECT_FALSE(verdict.agrees);
  EXPECT_EQ(verdict.firstBadCheck, 7);
  EXPECT_EQ(
      verdict.message,
      "la registrazione non torna: controllo 7: il testo \"-0.18\" dà una forza di -1.764 N, nel file -1.2739999 N");
  // The text and its force changed together: the states that follow give it away.
  const Verdict both = VerifyText(WithField(WithField(good, 7, 9, "-0.18"), 7, 8, "-1.764"));
  // With text and force in step, check 7 has nothing left to differ in: its state was reached
  // before its force was applied. The changed force first acts on the way to check 8, where x1 no
  // longer matches.
  EXPECT_FALSE(both.agrees);
  EXPECT_EQ(both.firstBadCheck, 8);
  EXPECT_NE(both.message.find("controllo 8: x1 è"), std::string::npos) << both.message;
}

// Each case makes one edit to a record that agrees and expects the verdict to name the check, or 0
// where the heading or the outcome is at fault.
TEST(Verify, EditsByHandAreCaught) {
  const std::string good = RecordFixture("stabilised.csv");
  struct Case {
    const char* what;
    std::string text;
    int check;
    const char* message;
  };
  // Comparisons are exact, with no tolerance: 44.35285 against 44.35284 is a difference in the
  // last digit written, and -0.8263 is the computed -0.82634646 rounded to four decimals, yet both
  // are refused. The better score leaves all the checks in agreement, so it comes out in the
  // comparison of the outcomes, with check 0.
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
      {"a start leaning otherwise", WithLine(good, 11, "# angolo1,-6"), 0,
       "riga 11: angolo1 è -6, ma in una partita è sempre -5"},
      {"another gravity", WithLine(good, 5, "# gravita,9.81"), 0,
       "riga 5: gravita è 9.81, ma in una partita è sempre 9.8"},
  };
  for (const Case& c : cases) {
    const Verdict verdict = VerifyText(c.text);
    EXPECT_FALSE(verdict.agrees) << c.what;
    EXPECT_EQ(verdict.firstBadCheck, c.check) << c.what << ": " << verdict.message;
    // The message is searched for a part and not compared whole, because some cases give just the
    // words that tell the fault apart from the others.
    EXPECT_NE(verdict.message.find(c.message), std::string::npos) << c.what << ": " << verdict.message;
  }
}

// The claimed points fit the claimed end: a stabilised run of 295 hundredths has 8705 points,
// which is 9000 less the time, so 60 hundredths would give 8940. The points alone do not give the
// edit away; the computed fall does.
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
  // Copied before the old last check is given a force, so the new last check still ends the record
  // without one.
  core::CheckEntry extra = longer.checks.back();
  longer.checks.back().hasForce = true;
  longer.checks.back().typedKgp = "0";
  extra.number = 13;
  longer.checks.push_back(extra);
  // A check counts five hundredths, so 13 checks make 65. Number, count and forces are kept in
  // step to leave the run past the fall as the thing to find.
  longer.hundredthsCount = 65;
  const Verdict past = VerifyRecord(longer);
  EXPECT_FALSE(past.agrees);
  EXPECT_EQ(past.firstBadCheck, 12);
  EXPECT_NE(past.message.find("la corsa finisce qui (caduto: l'asta 1 oltre l'orizzontale), ma il file ha altri"),
            std::string::npos)
      << past.message;
  // And one that stops too soon.
  RunRecord shorter = ParseRecord(fallen, "f", nullptr).value();
  // The check that now comes last loses its force, as the end of a run has none. The calculation
  // does not end at check 11, so that is where record and run part.
  shorter.checks.pop_back();
  shorter.checks.back().hasForce = false;
  const Verdict early = VerifyRecord(shorter);
  EXPECT_FALSE(early.agrees);
  EXPECT_EQ(early.firstBadCheck, 11);
}

TEST(Verify, ALawDrivenRunIsCheckedAgainstItsGains) {
  // A lesson run made on the core, as the run makes it with the lesson's law.
  RunRecord record = ParseRecord(RecordFixture("fallen.csv"), "f", nullptr).value();
  // The fallen game lends its model and start; what makes it a game is replaced. The mode is held
  // twice, in the record and in its model, and both are set. The points go because a lesson has
  // none, and the old checks go to make room for the new ones.
  record.mode = Mode::Lesson;
  record.model.runMode = core::RunMode::Lesson;
  record.model.feedbackGains = core::kLessonGains;
  record.hasGains = true;
  record.points.reset();
  record.checks.clear();
  core::RunState run = core::StartRun(record.model);
  for (;;) {
    // The order matters: Check first, then the entry with the state it judged, then the force from
    // that same state, then Advance. An entry made after Advance would hold the next check's
    // state. The number comes from the count, so 60 hundredths is check 12.
    const core::RunEnd end = core::Check(record.model, run, false);
    record.checks.push_back({run.hundredthsCount / 5, run.t, run.x, false, 0, {}});
    // The check that ends the run leaves the loop before a force is set, so the last entry keeps
    // hasForce false.
    if (end != core::RunEnd::None) {
      record.end = end;
      break;
    }
    record.checks.back().hasForce = true;
    record.checks.back().forceN = core::ControlLaw(record.model.feedbackGains, run.x);
    core::Advance(record.model, run, record.checks.back().forceN);
  }
  record.hundredthsCount = run.hundredthsCount;
  // 59 checks of five hundredths are 295. Fewer or more would mean that the loop above no longer
  // makes the run expected here.
  ASSERT_EQ(record.checks.size(), 59u);
  std::string error;
  // Written out and read back before it is verified, so the exact comparisons are made on numbers
  // that have been through the file's text.
  const auto back = ParseRecord(FormatRecord(record), "lezione.csv", &error);
  ASSERT_TRUE(back) << error;
  EXPECT_TRUE(VerifyRecord(*back).agrees) << VerifyRecord(*back).message;
  // The law is the lesson's own: other gains are refused at their line, a force of its own at its check.
  RunRecord otherGains = *back;
  otherGains.model.feedbackGains[3] = 356;
  const Verdict gains = VerifyRecord(otherGains);
  EXPECT_FALSE(gains.agrees);
  EXPECT_EQ(gains.line, 17);
  EXPECT_EQ(gains.message,
            "la registrazione non torna: riga 17: i guadagni non sono quelli della lezione (-86, -102, 355, -72, -994, "
            "-263)");
  RunRecord otherForce = *back;
  // Index 4 is check 5. The state there still agrees, as the changed force would act only
  // afterwards, so it is the comparison with the law that fails.
  otherForce.checks[4].forceN += 0.5f;
  const Verdict force = VerifyRecord(otherForce);
  EXPECT_FALSE(force.agrees);
  EXPECT_EQ(force.firstBadCheck, 5);
  EXPECT_NE(force.message.find("controllo 5: la legge dà una forza di"), std::string::npos) << force.message;
}

TEST(Verify, AClassicRunHasTheProgramsOwnModelAndStart) {
  // The program's model and start, as it sets them at its start.
  core::SimulationRecord own;
  // Filled by the same function the program uses, so the values expected in the messages below are
  // taken from it and not written out a second time.
  app::SetInitialModelState(own);
  struct Field {
    int line;
    const char* key;
    const char* other;
  };
  // Mass and length 0 are refused by the rule, before any calculation could divide by them.
  const Field fields[] = {{5, "gravita", "0"},
                          {6, "lunghezza1", "0"},
                          {7, "lunghezza2", "1.5"},
                          {8, "massaCarrello", "-1"},
                          {9, "massa1", "0"},
                          {10, "massa2", "2"},
                          {11, "angolo1", "-3"},
                          {12, "angolo2", "0"},
                          {13, "posizione", "0.1"},
                          {14, "velocita", "-0.2"},
                          {15, "velocitaAngolare1", "0.001"},
                          {16, "velocitaAngolare2", "1"}};
  struct Run {
    const char* fixture;
    const char* where;
  };
  for (const Run& run : {Run{"stabilised.csv", "in una partita"}, Run{"demo.csv", "in una dimostrazione"},
                         Run{"lesson.csv", "in una lezione"}}) {
    const std::string good = RecordFixture(run.fixture);
    EXPECT_TRUE(VerifyText(good).agrees) << run.fixture;
    // The same index picks the edited line here and the member in kModelFields, so the table above
    // must keep the order of kModelFields.
    for (std::size_t i = 0; i < std::size(fields); ++i) {
      const Field& field = fields[i];
      // Makes sure that the line about to be replaced is this key's line. Had the heading moved,
      // the edit would overwrite another item and the failure would be hard to read.
      ASSERT_EQ(LineOf(good, field.line).rfind(std::string("# ") + field.key + ",", 0), 0u) << field.key;
      const Verdict verdict = VerifyText(WithLine(good, field.line, std::string("# ") + field.key + "," + field.other));
      EXPECT_FALSE(verdict.agrees) << run.fixture << " " << field.key;
      EXPECT_EQ(verdict.line, field.line) << run.fixture << " " << field.key;
      EXPECT_EQ(verdict.firstBadCheck, 0) << run.fixture << " " << field.key;
      // The message is compared whole, with field.other as it is written in the table, so a new
      // value there must be in the form the program prints: 1.5, not 1.50.
      EXPECT_EQ(verdict.message, "la registrazione non torna: riga " + std::to_string(field.line) + ": " + field.key +
                                     " è " + field.other + ", ma " + run.where + " è sempre " +
                                     FormatFloat(own.*kModelFields[i].field))
          << run.fixture;
    }
  }
}

TEST(Verify, ALaboratoryModelHasPositiveParameters) {
  const std::string trial = RecordFixture("lab-trial-limited.csv");
  ASSERT_TRUE(VerifyText(trial).agrees);
  for (int line = 5; line <= 10; ++line) {
    // The key is what lies between the "# " and the comma: in "# gravita,9.8" the comma is at 9,
    // and the 7 characters from 2 on are "gravita".
    const std::string key = LineOf(trial, line).substr(2, LineOf(trial, line).find(',') - 2);
    // "-0" is here because a negative zero is not positive either, and its sign must come through
    // into the message.
    for (const char* value : {"0", "-1", "-0"}) {
      const Verdict verdict = VerifyText(WithLine(trial, line, "# " + key + "," + value));
      EXPECT_FALSE(verdict.agrees) << key << " " << value;
      EXPECT_EQ(verdict.message, "la registrazione non torna: riga " + std::to_string(line) + ": " + key + " è " +
                                     value + ": nel laboratorio ogni parametro del modello è un numero positivo");
    }
  }
  // A record made in memory may hold what no file does: still a rule, and no "nan" in the message.
  RunRecord record = testing_support::ParsedFixture("lab-trial-limited.csv");
  record.model.mass1 = std::nanf("");
  record.model.length2 = INFINITY;
  const Verdict verdict = VerifyRecord(record);
  EXPECT_FALSE(verdict.agrees);
  EXPECT_EQ(verdict.line, 7);
  EXPECT_EQ(
      verdict.reason,
      "riga 7: lunghezza2 è un numero fuori misura: nel laboratorio ogni parametro del modello è un numero positivo");
  // Other positive parameters and another start are the laboratory's to choose.
  core::lab::LabRunOptions options;
  options.parameters.mass2 = 2;
  options.parameters.length1 = 0.5;
  options.start.angle1 = -2;
  options.start.rate2 = 0.1;
  const RunRecord other = lab::RecordOfLabRun(core::lab::RunLaw(options), options, {2026, 1, 2, 3, 4, 5});
  std::string error;
  const auto back = ParseRecord(FormatRecord(other), "altro.csv", &error);
  ASSERT_TRUE(back) << error;
  EXPECT_TRUE(VerifyRecord(*back).agrees) << VerifyRecord(*back).message;
}

TEST(Verify, OnlyAGameHasPoints) {
  struct Case {
    const char* fixture;
    const char* where;
  };
  for (const Case& c :
       {Case{"demo.csv", "in una dimostrazione"}, Case{"lesson.csv", "in una lezione"},
        Case{"lab-trial-limited.csv", "nel laboratorio"}, Case{"lab-training.csv", "nel laboratorio"}}) {
    const std::string good = RecordFixture(c.fixture);
    const std::size_t at = good.find("# centesimi,");
    const int line =
        static_cast<int>(std::count(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(at), '\n')) + 2;
    const std::string hundredths = LineOf(good, line - 1);
    // WithLine replaces a single line, so the old text goes back in with the new item behind it,
    // which amounts to an insertion.
    const Verdict verdict = VerifyText(WithLine(good, line - 1, hundredths + "\n# punti,99999"));
    EXPECT_FALSE(verdict.agrees) << c.fixture;
    EXPECT_EQ(verdict.line, line) << c.fixture;
    EXPECT_EQ(verdict.reason, "riga " + std::to_string(line) + ": punti " + c.where + ": solo una partita ha punti");
  }
}

TEST(Verify, EachModeHasTheForcesItAllows) {
  const std::string game = RecordFixture("stabilised.csv");
  const std::string demo = RecordFixture("demo.csv");
  const std::string trial = RecordFixture("lab-trial-limited.csv");
  const std::string late = RecordFixture("lab-trial-rounded-delayed.csv");
  const std::string training = RecordFixture("lab-training.csv");
  struct Case {
    const char* what;
    std::string text;
    const char* reason;
  };
  const Case cases[] = {
      {"a game with a law", WithItem(game, "# esito,", "# guadagni,-86,-102,355,-72,-994,-263\n# esito,stabilizzato\n"),
       "riga 17: guadagni in una partita, dove le forze le batte il giocatore"},
      {"a demonstration with a law", WithItem(demo, "# guadagni,", "# guadagni,0,0,1,0,0,0\n"),
       "riga 17: guadagni in una dimostrazione, che non ha legge"},
      {"a demonstration with a force", WithField(demo, 3, 8, "0.5"),
       "controllo 3: una forza di 0.5 N in una dimostrazione, che non ne ha"},
      {"a demonstration with a text", WithField(demo, 2, 9, "0"),
       "controllo 2: il testo \"0\" in una dimostrazione, dove nessuno batte la forza"},
      // A text typed makes a run a training, which has no options.
      {"a law's trial with one text", WithField(trial, 2, 9, "3.14"),
       "riga 19: limiteForza in un allenamento: le forze battute non hanno limite, arrotondamento né ritardo"},
      {"a training with a force untyped", WithField(training, 3, 9, ""),
       "controllo 3: una forza senza il testo battuto, in un allenamento"},
      {"a training rounded", WithItem(training, "# arrotondamento,", "# arrotondamento,si\n"),
       "riga 20: arrotondamento in un allenamento: le forze battute non hanno limite, arrotondamento né ritardo"},
      {"a training limited", WithItem(training, "# limiteForza,", "# limiteForza,5\n"),
       "riga 19: limiteForza in un allenamento: le forze battute non hanno limite, arrotondamento né ritardo"},
      {"a law's trial without its law", WithItem(trial, "# guadagni,", ""),
       "riga 23: manca la voce \"# guadagni\": senza la legge le sue forze non si possono ricalcolare"},
      {"a limited force changed", WithField(trial, 7, 8, "0.6588517"),
       "controllo 7: la legge, limitata, dà una forza di 0.6588516 N, nel file 0.6588517 N"},
      {"a delayed force early", WithField(late, 1, 8, "-90.16"),
       "controllo 1: la legge, limitata, arrotondata, in ritardo, dà una forza di 0 N, nel file -90.16 N"},
      // A record that says what its run was is held to it.
      {"a law's trial said to be a training", WithItem(trial, "# ritardo,", "# ritardo,no\n# corsa,allenamento\n"),
       "riga 22: corsa allenamento senza i testi battuti: in un allenamento le forze le batte il giocatore"},
      {"a training said to be a trial", WithItem(training, "# ritardo,", "# ritardo,no\n# corsa,prova\n"),
       "riga 22: corsa prova con i testi battuti: in una prova le forze le dà la legge"},
  };
  for (const Case& c : cases) {
    const Verdict verdict = VerifyText(c.text);
    EXPECT_FALSE(verdict.agrees) << c.what;
    EXPECT_EQ(verdict.reason, c.reason) << c.what;
  }
  // A demonstration may leave out the gains it never had.
  EXPECT_TRUE(VerifyText(WithItem(demo, "# guadagni,", "")).agrees);
  // Each run said as what it is, with its law's name, agrees.
  EXPECT_TRUE(VerifyText(WithItem(trial, "# ritardo,", "# ritardo,no\n# corsa,prova\n# legge,della lezione\n")).agrees);
  EXPECT_TRUE(VerifyText(WithItem(training, "# ritardo,", "# ritardo,no\n# corsa,allenamento\n")).agrees);
}

TEST(Verify, ALawsRunInTheLaboratoryVerifiesWhateverItsOptions) {
  struct Case {
    // Empty means no limit at all, which is not the same as a limit of 0.
    std::optional<double> limitKgp;
    bool rounded, delayed;
    double angle1, angle2;
  };
  // Limits whose single-precision newtons differ from those of the number typed (9.2, 10.13,
  // 0.13), rounded, delayed, from other starts.
  const Case cases[] = {{std::nullopt, false, false, -5, 5},
                        {9.2, false, false, -5, 5},
                        {10.13, false, false, -3, 4},
                        {0.13, false, false, -1, 1},
                        {9.2, true, false, -5, 5},
                        {std::nullopt, true, true, 2, -2},
                        {9.2, true, true, -4, 3},
                        {12.5, false, true, -1, 1}};
  for (const Case& c : cases) {
    lab::LabState state;
    state.trial.forceLimitKgp = c.limitKgp;
    state.trial.roundAsTyped = c.rounded;
    state.trial.delayOneCheck = c.delayed;
    state.trial.angle1 = c.angle1;
    state.trial.angle2 = c.angle2;
    // The options are made from the laboratory's own state, as typed, and the verifier must get
    // the same forces from what the file says of them. A limit turned into newtons in two
    // different ways would differ in the last digit and fail the exact comparison.
    const core::lab::LabRunOptions options = lab::OptionsOf(state);
    const RunRecord record = lab::RecordOfLabRun(core::lab::RunLaw(options), options, {2026, 1, 2, 3, 4, 5});
    std::string error;
    const auto back = ParseRecord(FormatRecord(record), "prova.csv", &error);
    ASSERT_TRUE(back) << error;
    const Verdict verdict = VerifyRecord(*back);
    // A run with no limit shows as -1 in the failure text.
    EXPECT_TRUE(verdict.agrees) << c.limitKgp.value_or(-1) << " " << c.rounded << c.delayed << ": " << verdict.message;
  }
}

TEST(Verify, ALawsRunToTheTimeLimitEndsWithTheForceItAskedFor) {
  // A law that holds the rods upright and brings the cart back from 0.3 m so slowly that it is
  // still on its way after 160 s: the last check's force is asked for and never applied.
  const core::lab::PolePlacement law =
      core::lab::PlacePoles({}, {{{-0.005, 0}, {-1, 0}, {-2, 0}, {-3, 0}, {-4, 0}, {-5, 0}}});
  // Without a valid placement the gains mean nothing, and the runs below would not reach the time
  // limit.
  ASSERT_TRUE(law.Ok());
  for (const bool delayed : {false, true}) {
    core::lab::LabRunOptions options;
    options.gains = law.gains;
    // The slowest pole, -0.005, shrinks the distance by a factor of e in 200 s. By the linear law
    // 160 s leave exp(-0.8), about 0.45, of the 0.3 m, so the cart is still some 0.13 m away when
    // the time runs out.
    options.start = {0.3, 0, 0, 0, 0, 0};
    options.forceLimitKgp = 0.013;
    options.roundAsTyped = true;
    options.delayOneCheck = delayed;
    const core::lab::LabRun run = core::lab::RunLaw(options);
    // The test is about a run cut off by the time limit; with another end, the last check would
    // have no force to look at.
    ASSERT_EQ(run.outcome.end, core::RunEnd::TimeLimit) << delayed;
    const RunRecord record = lab::RecordOfLabRun(run, options, {2026, 1, 2, 3, 4, 5});
    std::string error;
    const auto back = ParseRecord(FormatRecord(record), "lenta.csv", &error);
    ASSERT_TRUE(back) << error;
    EXPECT_TRUE(VerifyRecord(*back).agrees) << VerifyRecord(*back).message;
    RunRecord edited = *back;
    // No state comes after the last check, so a wrong force there shows in no later line. It has
    // to be compared with the law directly, and the verdict must name the last check.
    edited.checks.back().forceN = 0;
    const Verdict verdict = VerifyRecord(edited);
    EXPECT_FALSE(verdict.agrees);
    EXPECT_EQ(verdict.firstBadCheck, static_cast<int>(edited.checks.size()));
  }
}

TEST(Verify, AFullModelsRunCannotBeComputedAgainYetItsLinesAreHeldToTheRules) {
  const std::string full = WithItem(RecordFixture("lab-trial-limited.csv"), "# modello,", "# modello,completo\n");
  const Verdict verdict = VerifyText(full);
  EXPECT_FALSE(verdict.agrees);
  // `agrees` is false both for a record that is wrong and for one that cannot be computed again;
  // `computed` tells them apart.
  EXPECT_FALSE(verdict.computed);
  EXPECT_EQ(verdict.message,
            "la registrazione non si può ricalcolare: è del modello completo, non di quello del gioco");
  const Verdict points = VerifyText(WithItem(full, "# centesimi,", "# centesimi,295\n# punti,9999\n"));
  EXPECT_FALSE(points.agrees);
  // The rules for the lines come before the question of the model: points in the laboratory are
  // refused as plainly wrong, so `computed` stays true although the model is the full one.
  EXPECT_TRUE(points.computed);
  EXPECT_EQ(points.reason, "riga 24: punti nel laboratorio: solo una partita ha punti");
}

TEST(Verify, TheFieldTakesWhatTheGameLetsBeTyped) {
  // What is tested is the characters, not whether they make a number: a lone "." or "-" and even
  // "1.2.3" pass. "12.345" and "999999" fill the six places.
  for (const char* text : {"0", "-5", "12.345", ".", "-", "1.2.3", "-.5", "999999"})
    EXPECT_TRUE(IsTypeableForce(text)) << text;
  // A minus has its place at the start and once, so "5-" and "--1" are refused. "1234567" is one
  // character too long, and an empty text is no force.
  for (const char* text : {"", "5-", "1e3", " 1", "+1", "1234567", "1,5", "--1"})
    EXPECT_FALSE(IsTypeableForce(text)) << text;
}

TEST(Verify, ThePointsAreTheGamesOwn) {
  // Two separate calculations of the points are held to each other. Stabilised at 350 hundredths
  // is 9000 less 350, or 8650; at 9500 the same subtraction would go below zero, so that case
  // tries the far end of the rule.
  for (const auto& [end, t] : {std::pair{core::RunEnd::Stabilised, 350}, std::pair{core::RunEnd::Fallen, 350},
                               std::pair{core::RunEnd::TimeLimit, 16010}, std::pair{core::RunEnd::Stabilised, 9500}}) {
    core::SimulationRecord record;
    // The game's calculation gets the end as this flag, so a fall and the time limit both reach it
    // as 0 and differ only in their time.
    record.stabilisedFlag = end == core::RunEnd::Stabilised ? 1 : 0;
    record.hundredthsCount = t;
    EXPECT_EQ(GamePointsFor(end, t), game::GamePoints(record)) << t;
  }
}

}  // namespace
}  // namespace records
