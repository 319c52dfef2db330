// The laboratory's pages on the headless machine, driven by key scripts: the design of a law by
// its poles, by LQR or by its gains typed; its trial at the true pace with its outcome, record
// and plot; the training game with the law's advice; the records reviewed; every wrong answer
// met with a message and the question again.
#include <cmath>
#include <complex>
#include <gtest/gtest.h>

#include "core/PolePlacement.h"
#include "lab/Input.h"
#include "lab/Laboratory.h"
#include "lab/Page.h"
#include "lab/PlotPage.h"
#include "lab/RecordsPage.h"
#include "lab/Training.h"
#include "lab/Trial.h"
#include "platform/Errors.h"
#include "records/RecordFile.h"
#include "records/Verify.h"
#include "tests/lab/LabSupport.h"
#include "tests/support/GraphicsText.h"

namespace lab {
namespace {

using testing_support::GraphicsTextAt;
using testing_support::LabMachine;

std::string Repeat(const std::string& line, int times) {
  std::string script;
  for (int i = 0; i < times; ++i) script += line + "\n";
  return script;
}

// The trial's six questions answered with what is proposed, then a key on the outcome page
// and one on the plot.
const std::string kTrialWithDefaults = Repeat("{Enter}", 6) + "x\nx\n";

// ---- Reading what is typed ----

TEST(LabReading, NumbersAreReadWholeOrRefusedWithTheReason) {
  struct Case {
    const char* text;
    std::optional<double> value;
    const char* problem;  // a part of the message
  };
  const Case cases[] = {
      {"-4.8", -4.8, ""},
      {"  355 ", 355, ""},
      {"3,5", 3.5, ""},
      {"+2", 2, ""},
      {"1e3", 1000, ""},
      {"-0", 0, ""},
      {".5", 0.5, ""},
      {"", std::nullopt, "scrivi un numero"},
      {"abc", std::nullopt, "non è un numero"},
      {"nan", std::nullopt, "non è un numero"},
      {"inf", std::nullopt, "non è un numero"},
      {"-", std::nullopt, "non è un numero"},
      {"1.2.3", std::nullopt, "non è un numero"},
      {"--1", std::nullopt, "non è un numero"},
      {"1e999", std::nullopt, "fuori misura"},
      {"1e-999", std::nullopt, "fuori misura"},
      {"5 kgp", std::nullopt, "non è un numero"},
  };
  for (const Case& c : cases) {
    const Reading reading = ReadNumber(c.text);
    EXPECT_EQ(reading.value, c.value) << c.text;
    EXPECT_NE(reading.problem.find(c.problem), std::string::npos) << c.text << ": " << reading.problem;
  }
  const Reading long_ = ReadNumber(std::string(255, '9'));
  ASSERT_TRUE(long_.value);  // a number, too big for any question's bounds
  EXPECT_GT(*long_.value, 1e250);
  EXPECT_LE(ReadNumber(std::string(255, 'x')).problem.size(), 40u);  // quoted back short
}

TEST(LabReading, PolesAreRealOrComplexWithTheirImaginaryPart) {
  using C = std::complex<double>;
  struct Case {
    const char* text;
    std::optional<C> value;
  };
  const Case cases[] = {
      {"-4.8", C(-4.8, 0)},  {"-1+2i", C(-1, 2)},      {"-1-2.5j", C(-1, -2.5)},    {"-3+i", C(-3, 1)},
      {"-3-i", C(-3, -1)},   {" -2 + 1i ", C(-2, 1)},  {"-1e-1+1e1i", C(-0.1, 10)}, {"2i", C(0, 2)},
      {"-1+0i", C(-1, 0)},   {"i", C(0, 1)},           {"abc", std::nullopt},       {"-1+xi", std::nullopt},
      {"nan", std::nullopt}, {"1e999i", std::nullopt}, {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const PoleReading reading = ReadPole(c.text);
    EXPECT_EQ(reading.value, c.value) << c.text;
    EXPECT_EQ(reading.problem.empty(), c.value.has_value()) << c.text << ": " << reading.problem;
  }
  EXPECT_EQ(PoleText({-4.8, 0}), "-4.8");
  EXPECT_EQ(PoleText({-1, 2}), "-1+2i");
  EXPECT_EQ(PoleText({-1, -1}), "-1-i");
  EXPECT_EQ(PoleText({-5.3, 1e-14}), "-5.3");  // the rounding of a computation is no imaginary part
}

// Every question, every wrong answer: the message on the page, the same question again, and
// the way back still open. Nothing else on the page changes.
TEST(LabQuestions, AWrongAnswerGetsAMessageAndTheQuestionAgain) {
  const std::string bad[] = {
      "abc", "99999999999", std::string(255, '7'), std::string(255, 'x'), "1e999", "nan", "-inf", "1,2,3", "--", "S5"};
  struct Question {
    const char* name;
    const char* prompt;                // the start of the question row
    std::function<bool(pc::Pc&)> ask;  // true when the answer was the way back
    bool emptyIsWrong = false;         // no value proposed: an empty line is no answer
  };
  const Question questions[] = {
      {"number", "Valore [1]:",
       [](pc::Pc& pc) {
         return !AskNumber(pc, "Valore", 1, Bounds{-10, 10});
       }},
      {"number or none", "Limite [nessuno]:",
       [](pc::Pc& pc) {
         return !AskNumberOrNone(pc, "Limite", std::nullopt, Bounds{0, 100});
       }},
      {"pole", "Polo 1 [-4.8]:",
       [](pc::Pc& pc) {
         return !AskPole(pc, "Polo 1", {-4.8, 0});
       }},
      {"yes or no", "Ritardo (S/N) [N]:", [](pc::Pc& pc) { return !AskYesNo(pc, "Ritardo", false); }},
      {"choice", "Scelta?", [](pc::Pc& pc) { return !AskChoice(pc, "Scelta", 0, 9); }, true},
  };
  for (const Question& q : questions) {
    std::vector<std::string> answers(std::begin(bad), std::end(bad));
    if (q.emptyIsWrong) answers.push_back("");
    for (const std::string& answer : answers) {
      LabMachine machine(answer + "{Enter}\nM{Enter}\n");
      StartPage(machine.pc, "PROVA");
      Say(machine.pc, 5, 1, "resta com'era");
      EXPECT_TRUE(q.ask(machine.pc)) << q.name << ", " << answer;
      ASSERT_EQ(machine.frontend.typed.size(), 2u) << q.name << ", " << answer;
      EXPECT_EQ(machine.RowAt(1, kQuestionRow), q.prompt) << q.name << ", " << answer;
      EXPECT_NE(machine.RowAt(1, kMessageRow), "") << q.name << ", " << answer;
      EXPECT_EQ(machine.RowAt(1, 1).find("PROVA"), 17u) << q.name;
      EXPECT_EQ(machine.RowAt(1, 5), "resta com'era") << q.name << ", " << answer;
      EXPECT_EQ(machine.RowAt(1, kHintRow).rfind("Invio", 0) == 0 || machine.RowAt(1, kHintRow).rfind("Scrivi", 0) == 0,
                true)
          << q.name;
      EXPECT_EQ(machine.pc.screen().columns(), 40) << q.name;
    }
  }
}

TEST(LabQuestions, EnterKeepsTheValueProposedAndTheMessageGoesOnAGoodAnswer) {
  LabMachine machine("{Enter}\nxyz{Enter}\n-2.5{Enter}\n");
  StartPage(machine.pc, "PROVA");
  EXPECT_EQ(AskNumber(machine.pc, "Valore", 1.5, Bounds{-10, 10}), 1.5);
  EXPECT_EQ(AskNumber(machine.pc, "Valore", 1.5, Bounds{-10, 10}), -2.5);
  EXPECT_EQ(machine.RowAt(2, kMessageRow), "\"xyz\" non \x8a un numero");
  EXPECT_EQ(machine.TextAt(kMessageRow, 1, 40), std::string(40, ' '));
}

TEST(LabQuestions, BoundsAreKeptAndSaidInTheMessage) {
  LabMachine machine("0{Enter}\n-1{Enter}\n0.02{Enter}\n");
  StartPage(machine.pc, "PROVA");
  EXPECT_EQ(AskNumber(machine.pc, "Peso r", 1, Bounds{0, 1e9, true}), 0.02);
  EXPECT_EQ(machine.RowAt(1, kMessageRow), "0 fuori misura: oltre 0 a 1e+09");
  EXPECT_EQ(machine.RowAt(2, kMessageRow), "-1 fuori misura: oltre 0 a 1e+09");
}

// ---- The design pages ----

TEST(LabDesign, TheLessonsPolesGiveTheLessonsGainsToTheirRounding) {
  LabMachine machine(Repeat("{Enter}", 6) + "0{Enter}\n");
  DesignByPoles(machine.pc, machine.state, machine.services);
  const double lesson[] = {-86.05, -102.36, 355.20, -72.06, -994.96, -263.99};
  const double rounded[] = {-86, -102, 355, -72, -994, -263};
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(machine.state.gains(i), lesson[i], 0.005) << "k" << i + 1;
    EXPECT_NEAR(machine.state.gains(i), rounded[i], 1) << "k" << i + 1;
  }
  EXPECT_EQ(machine.state.lawName, "dai poli");
  // The page: the poles, the gains to two decimals, the eigenvalues computed back.
  const char* rows[] = {"p1 -4.8        k1 -86.05    -5.3", "p2 -4.9        k2 -102.36   -5.2",
                        "p3 -5          k3 +355.20   -5.1", "p4 -5.1        k4 -72.06    -5",
                        "p5 -5.2        k5 -994.96   -4.9", "p6 -5.3        k6 -263.99   -4.8"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(machine.RowAt(6, 8 + i), std::string(" ") + rows[i]);
  testing_support::SaveShot(machine.frontend.typed[6].screen, "design-poles");
}

TEST(LabDesign, AComplexPoleBringsItsConjugateAndTheLawHasBoth) {
  LabMachine machine("-2+1i{Enter}\n" + Repeat("{Enter}", 4) + "0{Enter}\n");
  DesignByPoles(machine.pc, machine.state, machine.services);
  EXPECT_EQ(machine.RowAt(1, 9), " p2 -2-i");
  EXPECT_EQ(machine.RowAt(1, kQuestionRow), "Polo 3 [-5]:");
  const core::lab::Poles poles =
      core::lab::ClosedLoopPoles(core::lab::Linearise(machine.state.parameters), machine.state.gains);
  int found = 0;
  for (const auto& pole : poles)
    found +=
        std::abs(pole - std::complex<double>(-2, 1)) < 1e-6 || std::abs(pole - std::complex<double>(-2, -1)) < 1e-6;
  EXPECT_EQ(found, 2);
}

TEST(LabDesign, RefusedPolesGetTheirReasonAndTheQuestionsAgain) {
  struct Case {
    std::string script;
    const char* message;
  };
  const Case cases[] = {
      {"0.5{Enter}\nM{Enter}\n", "0.5: la parte reale deve essere"},
      {"0{Enter}\nM{Enter}\n", "0: la parte reale deve essere"},
      {"3i{Enter}\nM{Enter}\n", "0+3i: la parte reale deve essere"},
      {"1+2i{Enter}\nM{Enter}\n", "1+2i: la parte reale deve essere"},
      {"-50{Enter}\n-60{Enter}\n-70{Enter}\n-80{Enter}\n-90{Enter}\n-100{Enter}\nM{Enter}\n",
       "piazzamento mal condizionato: cambia"},
      {Repeat("{Enter}", 5) + "-1+i{Enter}\nM{Enter}\n", "una coppia a+bi vuole due posti"},
  };
  for (const Case& c : cases) {
    LabMachine machine(c.script);
    DesignByPoles(machine.pc, machine.state, machine.services);
    const std::size_t last = machine.frontend.typed.size() - 1;
    EXPECT_EQ(machine.RowAt(last, kMessageRow).rfind(c.message, 0), 0u)
        << machine.RowAt(last, kMessageRow) << "|" << machine.RowAt(last, kQuestionRow);
    EXPECT_NE(machine.RowAt(last, kQuestionRow).find("Polo"), std::string::npos);
    // No law was made: the lesson's stays.
    EXPECT_EQ(machine.state.lawName, "della lezione");
  }
}

TEST(LabDesign, TheDefaultLqrWeightsGiveAStableLawWithItsPolesShown) {
  LabMachine machine(Repeat("{Enter}", 7) + "0{Enter}\n");
  DesignLqr(machine.pc, machine.state, machine.services);
  EXPECT_EQ(machine.state.lawName, "ottima (LQR)");
  const core::lab::LqrDesign design = core::lab::DesignLqr(machine.state.parameters, core::lab::DefaultLqrWeights());
  ASSERT_TRUE(design.Ok());
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(machine.state.gains(i), design.gains(i));
    EXPECT_NE(machine.RowAt(7, 8 + i).find("k" + std::to_string(i + 1) + " " + Signed(design.gains(i))),
              std::string::npos);
    EXPECT_LT(design.closedLoop[static_cast<std::size_t>(i)].real(), 0);
  }
  EXPECT_EQ(machine.RowAt(7, 14), " r  0.02");
  testing_support::SaveShot(machine.frontend.typed[7].screen, "design-lqr");
}

TEST(LabDesign, AForceWeightOfZeroIsRefusedAtItsQuestion) {
  LabMachine machine(Repeat("{Enter}", 6) + "0{Enter}\nM{Enter}\n");
  DesignLqr(machine.pc, machine.state, machine.services);
  EXPECT_EQ(machine.RowAt(7, kMessageRow), "0 fuori misura: oltre 0 a 1e+09");
  EXPECT_EQ(machine.state.lawName, "della lezione");
}

TEST(LabDesign, GainsTypedShowTheirClosedLoopAndWhetherItIsStable) {
  struct Case {
    std::string gains;
    bool stable;
  };
  const Case cases[] = {
      {Repeat("-86{Enter}", 1) + "-102{Enter}\n355{Enter}\n-72{Enter}\n-994{Enter}\n-263{Enter}\n", true},
      {"86{Enter}\n102{Enter}\n-355{Enter}\n72{Enter}\n994{Enter}\n263{Enter}\n", false}};
  for (const Case& c : cases) {
    LabMachine machine(c.gains + "0{Enter}\n");
    TypeGains(machine.pc, machine.state, machine.services);
    EXPECT_EQ(machine.state.lawName, "dai guadagni scritti");
    EXPECT_EQ(machine.state.gains(2), c.stable ? 355 : -355);
    EXPECT_EQ(machine.RowAt(6, 16),
              c.stable ? " il sistema lineare \x8a stabile." : " il sistema lineare \x8a instabile.");
    if (c.stable) testing_support::SaveShot(machine.frontend.typed[6].screen, "gains-typed");
  }
}

// ---- The trial ----

// The run kept on record, read back from its file.
records::RunRecord OnlyRecord(const LabMachine& machine) {
  EXPECT_EQ(machine.store.files.size(), 1u);
  std::string error;
  const auto record = records::ParseRecord(machine.Records().front(), "partita", &error);
  EXPECT_TRUE(record) << error;
  return record.value_or(records::RunRecord{});
}

TEST(LabTrial, TheLessonsLawStabilisesAtTheFiftyNinthCheckAsInTheLesson) {
  LabMachine machine(kTrialWithDefaults);
  TryLaw(machine.pc, machine.state, machine.services);
  ASSERT_TRUE(machine.state.lastRun);
  EXPECT_EQ(machine.state.lastRun->end, core::RunEnd::Stabilised);
  EXPECT_EQ(machine.state.lastRun->checks.size(), 59u);
  EXPECT_EQ(machine.state.lastRun->hundredthsCount, 295);
  const records::RunRecord kept = OnlyRecord(machine);
  EXPECT_EQ(kept.mode, records::Mode::Lab);
  EXPECT_TRUE(kept.hasGains);
  EXPECT_EQ(kept.model.feedbackGains, core::kLessonGains);
  const records::Verdict verdict = records::VerifyRecord(kept);
  EXPECT_TRUE(verdict.agrees) << verdict.message;
  // The outcome page, as it stood at its key.
  const std::size_t outcome = machine.frontend.typed.size() - 2;
  EXPECT_EQ(machine.RowAt(outcome, 1), "           ESITO DELLA CORSA");
  EXPECT_EQ(machine.RowAt(outcome, 11), "       Il pendolo \x8a stabilizzato");
  EXPECT_EQ(machine.RowAt(outcome, 12), "     a t = 2.9 s, al 59\xf8 controllo");
  EXPECT_EQ(machine.RowAt(outcome, 14).rfind(" Forza pi\x97 grande: 12.01 kgp", 0), 0u) << machine.RowAt(outcome, 14);
  testing_support::SaveShot(machine.frontend.typed[outcome].screen, "trial-outcome");
  testing_support::SaveShot(machine.frontend.typed[0].screen, "trial-settings");
}

TEST(LabTrial, TheDesignedLawStabilisesAndItsWholeGainsAsTheLessonsDo) {
  // Designed from the lesson's poles: the exact gains stabilise one check sooner than the
  // lesson's whole numbers; cut to whole numbers they are the lesson's law.
  struct Case {
    std::string script;
    std::size_t checks;
  };
  const Case cases[] = {{Repeat("{Enter}", 6) + "2{Enter}\n" + kTrialWithDefaults, 58},
                        {Repeat("{Enter}", 6) + "3{Enter}\n2{Enter}\n" + kTrialWithDefaults, 59}};
  for (const Case& c : cases) {
    LabMachine machine(c.script);
    DesignByPoles(machine.pc, machine.state, machine.services);
    ASSERT_TRUE(machine.state.lastRun);
    EXPECT_EQ(machine.state.lastRun->end, core::RunEnd::Stabilised);
    EXPECT_EQ(machine.state.lastRun->checks.size(), c.checks);
    EXPECT_TRUE(records::VerifyRecord(OnlyRecord(machine)).agrees);
  }
}

TEST(LabTrial, GainsOfTheWrongSignFall) {
  LabMachine machine(kTrialWithDefaults);
  machine.state.gains = -core::lab::LessonGains();
  TryLaw(machine.pc, machine.state, machine.services);
  ASSERT_TRUE(machine.state.lastRun);
  EXPECT_EQ(machine.state.lastRun->end, core::RunEnd::Fallen);
  // Pushed the wrong way, the cart leaves the track before the rods fall (after 3 steps).
  EXPECT_EQ(machine.state.lastRun->fall, core::FallTest::Track);
  EXPECT_LE(machine.state.lastRun->checks.size(), 4u);
  EXPECT_EQ(machine.Tones().back().freqHz, 100);  // the falling sweeps
  EXPECT_TRUE(records::VerifyRecord(OnlyRecord(machine)).agrees);
}

TEST(LabTrial, ItsChecksAreShownEveryFiftyMillisecondsOnTheRunScreen) {
  LabMachine machine(kTrialWithDefaults);
  TryLaw(machine.pc, machine.state, machine.services);
  std::vector<double> checkMs;
  for (const auto& tone : machine.Tones()) {
    if (tone.freqHz == 300) checkMs.push_back(tone.startMs);
  }
  ASSERT_EQ(checkMs.size(), 58u);  // every check but the last, which ends the run
  for (std::size_t i = 1; i < checkMs.size(); ++i) EXPECT_NEAR(checkMs[i] - checkMs[i - 1], 50, 1.5) << i;
}

TEST(LabTrial, TheLimitsOfALawAreOnRecordAndKept) {
  struct Case {
    std::string answers;  // model, angle 1, angle 2, limit, rounding, delay
    bool fullModel;
    std::optional<float> limitKgp;
    bool rounded, delayed;
  };
  const Case cases[] = {
      {"1{Enter}\n-5{Enter}\n5{Enter}\n5{Enter}\nN{Enter}\nN{Enter}\n", false, 5.0f, false, false},
      {"1{Enter}\n{Enter}\n{Enter}\n{Enter}\nS{Enter}\nN{Enter}\n", false, std::nullopt, true, false},
      {"1{Enter}\n{Enter}\n{Enter}\n{Enter}\nn{Enter}\ns{Enter}\n", false, std::nullopt, false, true},
      {"2{Enter}\n-3{Enter}\n2{Enter}\n30{Enter}\nS{Enter}\nS{Enter}\n", true, 30.0f, true, true},
  };
  for (const Case& c : cases) {
    LabMachine machine(c.answers + "x\nx\n");
    TryLaw(machine.pc, machine.state, machine.services);
    const records::RunRecord kept = OnlyRecord(machine);
    ASSERT_TRUE(kept.lab);
    EXPECT_EQ(kept.lab->fullModel, c.fullModel);
    EXPECT_EQ(kept.lab->forceLimitKgp, c.limitKgp);
    EXPECT_EQ(kept.lab->roundAsTyped, c.rounded);
    EXPECT_EQ(kept.lab->delayOneCheck, c.delayed);
    if (c.limitKgp) {
      EXPECT_LE(FiguresOf(kept).largestForceN, *c.limitKgp * 9.8 + 0.05);
    }
    const records::Verdict verdict = records::VerifyRecord(kept);
    EXPECT_EQ(verdict.agrees, !c.fullModel) << verdict.message;
    // The run as the mathematics make it, check for check.
    const core::lab::LabRun run = core::lab::RunLaw(OptionsOf(machine.state));
    EXPECT_EQ(kept.checks.size(), run.samples.size());
    EXPECT_EQ(kept.end, run.outcome.end);
  }
}

TEST(LabTrial, ARecordOfTheLawReadsBackAndAnEditedOneDoesNotVerify) {
  LabState state;
  state.trial.forceLimitKgp = 8;
  const core::lab::LabRunOptions options = OptionsOf(state);
  const records::RunRecord record = RecordOfLabRun(core::lab::RunLaw(options), options, {2026, 1, 2, 3, 4, 5});
  std::string error;
  const auto back = records::ParseRecord(records::FormatRecord(record), "prova.csv", &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->lab, record.lab);
  EXPECT_EQ(back->checks.size(), record.checks.size());
  EXPECT_TRUE(records::VerifyRecord(*back).agrees);
  records::RunRecord edited = *back;
  edited.checks[3].forceN = 9 * 9.8f;  // beyond the limit of 8 kgp
  EXPECT_FALSE(records::VerifyRecord(edited).agrees);
  edited = *back;
  edited.checks[5].x[3] += 0.01f;
  EXPECT_FALSE(records::VerifyRecord(edited).agrees);
}

// ---- The plot ----

TEST(LabPlot, TheFourStripsDrawTheRunAtTheirScalesAndTheLawDashed) {
  LabState state;
  const core::lab::LabRunOptions options = OptionsOf(state);
  records::RunRecord record = RecordOfLabRun(core::lab::RunLaw(options), options, {});
  // Typed by a player who pushed a little harder than the law: the law's dashes stand apart.
  for (core::CheckEntry& check : record.checks) check.forceN *= 1.5f;
  LabMachine machine("");
  ShowPlot(machine.pc, record);
  const pc::Screen& screen = machine.pc.screen();
  testing_support::SaveShot(screen, "plot");
  const double endT = record.checks.back().t;
  for (int strip = 0; strip < plot::kStrips; ++strip) {
    const double scale = plot::StripScale(record, strip);
    // The first check's value where the curve starts, and the curve at every check.
    for (std::size_t i = 0; i + 1 < record.checks.size(); i += 7) {
      const core::CheckEntry& check = record.checks[i];
      const int x = plot::XOf(check.t, endT);
      const int y = plot::YOf(strip, plot::StripValue(strip, check), scale);
      if (strip < 3) {
        EXPECT_EQ(screen.Pixel(x, y), plot::kCurveColour) << "strip " << strip << " check " << i + 1;
        continue;
      }
      // The force is held over the step: a level line to the next check, under the law's dashes
      // only where the law asked for the same.
      const int lawY = plot::YOf(3, core::ControlLaw(record.model.feedbackGains, check.x) / 9.8, scale);
      const int next = plot::XOf(record.checks[i + 1].t, endT);
      if (lawY != y && next > x + 1) {
        EXPECT_EQ(screen.Pixel((x + next) / 2, y), plot::kCurveColour) << "check " << i + 1;
      }
    }
  }
  // Each scale a round number above the largest value of its strip, and not far above.
  for (int strip = 0; strip < plot::kStrips; ++strip) {
    double largest = 0;
    for (std::size_t i = 0; i + 1 < record.checks.size(); ++i) {
      largest = std::max(largest, std::fabs(plot::StripValue(strip, record.checks[i])));
    }
    const double scale = plot::StripScale(record, strip);
    const double mantissa = scale / std::pow(10.0, std::floor(std::log10(scale) + 1e-9));
    EXPECT_TRUE(std::fabs(mantissa - 1) < 1e-9 || std::fabs(mantissa - 2) < 1e-9 || std::fabs(mantissa - 5) < 1e-9)
        << strip << ": " << scale;
    EXPECT_GE(scale, largest) << strip;
    if (strip < 3) {
      EXPECT_LT(scale, 2.5 * largest) << strip;
    }
  }
  // The law's force, dashed, where the law was: on the force strip, red pixels with gaps.
  const double forceScale = plot::StripScale(record, 3);
  const core::CheckEntry& first = record.checks.front();
  const int lawY = plot::YOf(3, core::ControlLaw(record.model.feedbackGains, first.x) / 9.8, forceScale);
  int red = 0, gaps = 0;
  for (int x = plot::XOf(first.t, endT); x < plot::XOf(record.checks[1].t, endT); ++x) {
    (screen.Pixel(x, lawY) == plot::kLawColour ? red : gaps)++;
  }
  EXPECT_GT(red, 0);
  EXPECT_GT(gaps, 0);
  EXPECT_EQ(GraphicsTextAt(screen, 1, 1, 30), "laboratorio: stabilizzato, 2.9");
  EXPECT_EQ(GraphicsTextAt(screen, 4, 1, 5), "x1 m ");
  EXPECT_EQ(GraphicsTextAt(screen, 19, 1, 5), "u kgp");
  EXPECT_EQ(GraphicsTextAt(screen, 23, 1, 30), "     forza applicata     legge");
}

TEST(LabPlot, AGameIsPlottedWithTheLessonsLawAndADemoWithNone) {
  records::RunRecord game;
  game.mode = records::Mode::Game;
  game.end = core::RunEnd::Fallen;
  game.checks = {{1, 0, {0, 0, 0, -0.08f, 0, 0.08f, 0}, true, -117, "-12"}, {2, 0.05f, {}, false, 0, ""}};
  LabMachine machine("");
  ShowPlot(machine.pc, game);
  EXPECT_EQ(GraphicsTextAt(machine.pc.screen(), 23, 6, 13), "forza battuta");
  EXPECT_EQ(GraphicsTextAt(machine.pc.screen(), 23, 26, 15), "legge della lez");
  records::RunRecord demo = game;
  demo.mode = records::Mode::Demo;
  demo.hasGains = true;
  ShowPlot(machine.pc, demo);
  EXPECT_EQ(GraphicsTextAt(machine.pc.screen(), 23, 26, 5), "     ");
}

// ---- Training ----

TEST(LabTraining, AGameAsTheClassicOneWithTheLawsAdviceBesideTheField) {
  LabMachine machine(Repeat("0{Enter}", 11));
  core::RunLog log;
  PlayTraining(machine.pc, OptionsOf(machine.state), log);
  // Nothing pushed: it falls at the 12th check, as the game's demonstration.
  EXPECT_EQ(log.end, core::RunEnd::Fallen);
  EXPECT_EQ(log.fall, core::FallTest::Rod1);
  EXPECT_EQ(log.checks.size(), 12u);
  EXPECT_EQ(log.checks.front().typedKgp, "0");
  // The law's advice for the start, as the lesson's law would push: -12.01 kgp.
  EXPECT_EQ(GraphicsTextAt(machine.frontend.typed[0].screen, kAdviceRow, kAdviceColumn, 17), "Consiglio: -12.01");
  EXPECT_EQ(GraphicsTextAt(machine.frontend.typed[0].screen, 3, 2, 13), "Forza (Kgp):_");
  testing_support::SaveShot(machine.frontend.typed[3].screen, "training");
}

TEST(LabTraining, FollowingTheAdviceBalancesThePendulum) {
  // The forces the advice says, typed: the lesson's law to the hundredth of a kgp.
  LabState state;
  core::lab::LabRunOptions options = OptionsOf(state);
  options.roundAsTyped = true;
  const core::lab::LabRun typed = core::lab::RunLaw(options);
  ASSERT_EQ(typed.outcome.end, core::RunEnd::Stabilised);
  std::string script;
  for (std::size_t i = 0; i + 1 < typed.samples.size(); ++i) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", typed.samples[i].force / 9.8);
    script += std::string(text) + "{Enter}\n";
  }
  LabMachine machine(script);
  core::RunLog log;
  PlayTraining(machine.pc, OptionsOf(machine.state), log);
  EXPECT_EQ(log.end, core::RunEnd::Stabilised);
  EXPECT_EQ(log.checks.size(), typed.samples.size());
}

TEST(LabTraining, TheAdviceIsTheLawsForceInKgpToTheHundredth) {
  struct Case {
    float newtons;
    const char* text;
  };
  const Case cases[] = {{34.496f, "Consiglio: +3.52"},
                        {-117.698f, "Consiglio: -12.01"},
                        {0, "Consiglio: +0.00"},
                        {-0.01f, "Consiglio: +0.00"},
                        {98000, "Consiglio: +10000.00"}};
  for (const Case& c : cases) EXPECT_EQ(AdviceText(c.newtons), c.text);
}

TEST(LabTraining, ItsRecordHoldsTheTypedForcesAndTheLawAndVerifies) {
  LabMachine machine("{Enter}\n{Enter}\n{Enter}\n" + Repeat("0{Enter}", 11) + "x\nx\n");
  Train(machine.pc, machine.state, machine.services);
  const records::RunRecord kept = OnlyRecord(machine);
  EXPECT_EQ(kept.mode, records::Mode::Lab);
  EXPECT_TRUE(kept.hasGains);
  EXPECT_EQ(kept.checks.front().typedKgp, "0");
  EXPECT_TRUE(records::VerifyRecord(kept).agrees) << records::VerifyRecord(kept).message;
  ASSERT_TRUE(machine.state.lastRun);
  EXPECT_EQ(GraphicsTextAt(machine.frontend.typed.back().screen, 23, 6, 13), "forza battuta");
  testing_support::SaveShot(machine.frontend.typed.back().screen, "training-plot");
}

// ---- The records and the menu ----

TEST(LabRecords, NewestFirstByTheirNamesAndOtherFilesLeftOut) {
  const std::vector<std::string> names = {"2026-12-24_15.04.22_Ada.csv",    "note.txt",
                                          "2026-12-24_15.04.22_Ada-2.csv",  "2025-01-01_00.00.00_Bo.csv",
                                          "2026-12-24_15.04.22_Ada-10.csv", "2026-12-25_09.00.00_senza-nome.csv"};
  const std::vector<std::string> expected = {"2026-12-25_09.00.00_senza-nome.csv", "2026-12-24_15.04.22_Ada-10.csv",
                                             "2026-12-24_15.04.22_Ada-2.csv", "2026-12-24_15.04.22_Ada.csv",
                                             "2025-01-01_00.00.00_Bo.csv"};
  EXPECT_EQ(NewestFirst(names), expected);
  EXPECT_EQ(ListedName("2026-12-24_15.04.22_Ada-2.csv"), "2026-12-24 15.04.22 Ada (2)");
}

TEST(LabRecords, AListOfTheRecordsAPlotOfOneItsReplayAndAFileThatIsNoRecord) {
  // The second on the list: its plot, R for its replay (which plays to its end page), a key
  // there and one on the plot; then the first, which is no record; then the way back.
  LabMachine machine("2{Enter}\nr\nx\nx\n1{Enter}\nM{Enter}\n");
  LabState state;
  const core::lab::LabRunOptions options = OptionsOf(state);
  const records::RunRecord record = RecordOfLabRun(core::lab::RunLaw(options), options, {2026, 12, 24, 15, 4, 22});
  machine.store.files["2026-12-24_15.04.22_senza-nome.csv"] = records::FormatRecord(record);
  machine.store.files["2026-12-25_10.00.00_Ada.csv"] = "non una registrazione\n";
  machine.store.files["appunti.txt"] = "";
  ReviewRecords(machine.pc, machine.services);
  ASSERT_EQ(machine.frontend.typed.size(), 6u);
  EXPECT_EQ(machine.RowAt(0, 3), "  1  2026-12-25 10.00.00 Ada");
  EXPECT_EQ(machine.RowAt(0, 4), "  2  2026-12-24 15.04.22 senza-nome");
  EXPECT_EQ(machine.RowAt(0, 19), " Pagina 1 di 1, 2 partite");
  testing_support::SaveShot(machine.frontend.typed[0].screen, "records-list");
  EXPECT_EQ(GraphicsTextAt(machine.frontend.typed[1].screen, 1, 1, 12), "laboratorio:");
  EXPECT_EQ(machine.RowAt(2, 4), "        Fine della registrazione");
  EXPECT_EQ(GraphicsTextAt(machine.frontend.typed[3].screen, 1, 1, 12), "laboratorio:");
  // The file that is no record: its name, and what is wrong with it on a page of its own.
  EXPECT_EQ(machine.RowAt(5, 3), " 2026-12-25 10.00.00 Ada");
  const std::string message = machine.RowAt(5, 6) + " " + machine.RowAt(5, 7);
  EXPECT_EQ(message.rfind(" riga 1:", 0), 0u) << message;
  EXPECT_NE(message.find("non \x8a una registrazione"), std::string::npos) << message;
}

TEST(LabMenu, EveryChoiceLeadsToItsPageAndFineEndsTheProgram) {
  struct Case {
    const char* choice;
    const char* title;  // row 1 of the page it leads to, centred
    const char* leave;  // the way back from it: M at a question, a key at a page's wait
  };
  const Case cases[] = {{"1", "PROGETTO PER ASSEGNAZIONE DEI POLI", "M{Enter}"},
                        {"2", "LEGGE OTTIMA (LQR)", "M{Enter}"},
                        {"3", "GUADAGNI SCRITTI A MANO", "M{Enter}"},
                        {"4", "PROVA LA LEGGE", "M{Enter}"},
                        {"5", "ALLENAMENTO", "M{Enter}"},
                        {"7", "RIVEDI UNA PARTITA", "x"},
                        {"8", "I POLI SUL PIANO COMPLESSO", "x"},
                        {"9", "MAPPA DI RECUPERO", "{Esc}"}};
  for (const Case& c : cases) {
    LabMachine machine(std::string(c.choice) + "{Enter}\n" + c.leave + "\n0{Enter}\n");
    int status = -1;
    try {
      RunLaboratory(machine.pc, machine.services);
    } catch (const pc::ProgramEnd& end) {
      status = end.exitStatus;
    }
    EXPECT_EQ(status, 0) << c.choice;
    ASSERT_EQ(machine.frontend.typed.size(), 3u) << c.choice;
    // The pole plane is a graphics page; the others are text pages.
    const pc::Screen& page = machine.frontend.typed[1].screen;
    std::string title = page.mode() == pc::ScreenMode::Graphics ? GraphicsTextAt(page, 1, 1, 40) : machine.RowAt(1, 1);
    while (!title.empty() && title.back() == ' ') title.pop_back();
    EXPECT_EQ(title.substr(title.find_first_not_of(' ')), c.title) << c.choice;
    EXPECT_EQ(machine.RowAt(2, 1), "              LABORATORIO") << c.choice;
    if (std::string(c.choice) == "1") testing_support::SaveShot(machine.frontend.typed[0].screen, "menu");
  }
}

TEST(LabMenu, APlotBeforeAnyRunIsAMessageOnTheMenu) {
  LabMachine machine("6{Enter}\n0{Enter}\n");
  EXPECT_THROW(RunLaboratory(machine.pc, machine.services), pc::ProgramEnd);
  EXPECT_EQ(machine.RowAt(1, kMessageRow), "nessuna corsa ancora: prova la legge");
  EXPECT_EQ(machine.RowAt(1, 1), "              LABORATORIO");
}

}  // namespace
}  // namespace lab
