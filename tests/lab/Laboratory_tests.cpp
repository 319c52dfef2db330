// The laboratory's pages on the headless machine, driven by key scripts: the design of a law by
// its poles, by LQR or by its gains typed; its trial at the true pace with its outcome, record
// and plot; the training game with the law's advice; the records reviewed; every wrong answer
// met with a message and the question again.
#include <cmath>
#include <complex>
#include <gtest/gtest.h>

#include "core/PolePlacement.h"
#include "lab/DesignTable.h"
#include "lab/Input.h"
#include "lab/Laboratory.h"
#include "lab/ObserverPage.h"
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
#include "texts/Texts.h"

namespace lab {
namespace {

using testing_support::GraphicsTextAt;
using testing_support::LabMachine;

std::string Repeat(const std::string& line, int times) {
  std::string script;
  for (int i = 0; i < times; ++i) script += line + "\n";
  return script;
}

// The trial's seven questions answered with what is proposed, then a key on the outcome page
// and one on the plot.
const std::string kTrialWithDefaults = Repeat("{Enter}", 7) + "x\nx\n";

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

// A wrong answer's message stays while the question is asked again, and goes with the first
// answer that is right, the value proposed taken by Enter among them.
TEST(LabQuestions, AWrongAnswersMessageGoesOnceAnAnswerIsRight) {
  struct Question {
    const char* name;
    std::function<void(pc::Pc&)> ask;
  };
  const Question questions[] = {
      {"number",
       [](pc::Pc& pc) {
         AskNumber(pc, "Valore", 1, Bounds{-10, 10});
       }},
      {"number or none",
       [](pc::Pc& pc) {
         AskNumberOrNone(pc, "Limite", 5.0, Bounds{0, 100});
       }},
      {"pole",
       [](pc::Pc& pc) {
         AskPole(pc, "Polo 1", {-4.8, 0});
       }},
      {"yes or no", [](pc::Pc& pc) { AskYesNo(pc, "Ritardo", false); }},
      {"choice", [](pc::Pc& pc) { AskChoice(pc, "Scelta", 0, 3, 0); }},
  };
  for (const Question& q : questions) {
    // Wrong, then Enter; then a second question, whose page must not keep the old message.
    LabMachine machine("abc{Enter}\n{Enter}\n{Enter}\n");
    StartPage(machine.pc, "PROVA");
    q.ask(machine.pc);
    EXPECT_NE(machine.RowAt(1, kMessageRow), "") << q.name;
    q.ask(machine.pc);
    EXPECT_EQ(machine.RowAt(2, kMessageRow), "") << q.name;
    EXPECT_EQ(machine.RowAt(2, kMessageRow + 1), "") << q.name;
  }
}

TEST(LabQuestions, BoundsAreKeptAndSaidInTheMessage) {
  LabMachine machine("0{Enter}\n-1{Enter}\n0.02{Enter}\n");
  StartPage(machine.pc, "PROVA");
  EXPECT_EQ(AskNumber(machine.pc, "Peso r", 1, Bounds{0, 1e9, true}), 0.02);
  EXPECT_EQ(machine.RowAt(1, kMessageRow), "0 fuori misura: oltre 0 a 1e+09");
  EXPECT_EQ(machine.RowAt(2, kMessageRow), "-1 fuori misura: oltre 0 a 1e+09");
}

// The run kept on record, read back from its file.
records::RunRecord OnlyRecord(const LabMachine& machine) {
  EXPECT_EQ(machine.store.files.size(), 1u);
  std::string error;
  const auto record = records::ParseRecord(machine.Records().front(), "partita", &error);
  EXPECT_TRUE(record) << error;
  return record.value_or(records::RunRecord{});
}

// ---- The design pages ----

// The three columns of a row of a design page's table, each trimmed: what was asked (a pole, a
// weight, a gain), the continuous loop's eigenvalue and the sampled loop's.
struct TableRow {
  std::string asked, continuous, sampled;
};

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  return text;
}

TableRow RowOfTable(const LabMachine& machine, std::size_t typed, int row) {
  const std::string text = machine.RowAt(typed, row) + std::string(40, ' ');
  return {Trimmed(text.substr(1, 16)), Trimmed(text.substr(17, 12)), Trimmed(text.substr(29, 11))};
}

// The poles page, asked in s (the page's first question proposes it).
const std::string kInS = "{Enter}\n";

TEST(LabDesign, TheLessonsPolesGiveTheLessonsGainsToTheirRounding) {
  LabMachine machine(kInS + Repeat("{Enter}", 6) + "0{Enter}\n");
  DesignByPoles(machine.pc, machine.state, machine.services);
  const double lesson[] = {-86.05, -102.36, 355.20, -72.06, -994.96, -263.99};
  const double rounded[] = {-86, -102, 355, -72, -994, -263};
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(machine.state.gains(i), lesson[i], 0.005) << "k" << i + 1;
    EXPECT_NEAR(machine.state.gains(i), rounded[i], 1) << "k" << i + 1;
  }
  EXPECT_EQ(machine.state.lawName, "dai poli");
  EXPECT_FALSE(machine.state.lawInZ);
  // The page: the poles, beside each its eigenvalue of A + bk' computed back; the sampled loop's
  // largest modulus (0.857392682 at 50 digits), the gains to two decimals, and the verdict.
  const char* poles[] = {"-4.8", "-4.9", "-5", "-5.1", "-5.2", "-5.3"};
  for (int i = 0; i < 6; ++i) {
    const TableRow row = RowOfTable(machine, 7, 8 + i);
    EXPECT_EQ(row.asked, "p" + std::to_string(i + 1) + " " + poles[i]);
    EXPECT_EQ(row.continuous, poles[i]);
    EXPECT_FALSE(row.sampled.empty());
  }
  EXPECT_EQ(machine.RowAt(7, 7), " poli            continuo    campionato");
  EXPECT_EQ(RowOfTable(machine, 7, 15).sampled, "|z| \xf3 0.857");
  EXPECT_EQ(RowOfTable(machine, 7, 15).continuous, "Re \xf3 -4.8");
  EXPECT_EQ(machine.RowAt(7, 16), " k1 -86.05    k2 -102.36   k3 +355.20");
  EXPECT_EQ(machine.RowAt(7, 17), " k4 -72.06    k5 -994.96   k6 -263.99");
  EXPECT_EQ(machine.RowAt(7, 18), " Stabile nel continuo e campionato.");
  // Why the two loops may differ, where the page said what to type.
  EXPECT_EQ(machine.RowAt(7, 4), " per istante; nel gioco resta ferma fra");
  EXPECT_EQ(machine.RowAt(1, 3), " Scegli i sei autovalori di A+bk', in");
  testing_support::SaveShot(machine.frontend.typed[7].screen, "design-poles");
  testing_support::SaveShot(machine.frontend.typed[0].screen, "design-poles-in");
}

TEST(LabDesign, AComplexPoleBringsItsConjugateAndTheLawHasBoth) {
  LabMachine machine(kInS + "-2+1i{Enter}\n" + Repeat("{Enter}", 4) + "0{Enter}\n");
  DesignByPoles(machine.pc, machine.state, machine.services);
  EXPECT_EQ(machine.RowAt(2, 9), " p2 -2-i");
  EXPECT_EQ(machine.RowAt(2, kQuestionRow), "Polo 3 [-5]:");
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
      {kInS + "0.5{Enter}\nM{Enter}\n", "0.5: la parte reale deve essere"},
      {kInS + "0{Enter}\nM{Enter}\n", "0: la parte reale deve essere"},
      {kInS + "3i{Enter}\nM{Enter}\n", "0+3i: la parte reale deve essere"},
      {kInS + "1+2i{Enter}\nM{Enter}\n", "1+2i: la parte reale deve essere"},
      {kInS + "-50{Enter}\n-60{Enter}\n-70{Enter}\n-80{Enter}\n-90{Enter}\n-100{Enter}\nM{Enter}\n",
       "piazzamento mal condizionato (condizione"},
      {kInS + Repeat("{Enter}", 5) + "-1+i{Enter}\nM{Enter}\n", "una coppia a+bi vuole due posti"},
      // In z: inside the unit circle only, its edge refused.
      {"2{Enter}\n1.5{Enter}\nM{Enter}\n", "1.5: |z| = 1.5, fuori dal cerchio"},
      {"2{Enter}\n-1{Enter}\nM{Enter}\n", "-1: |z| = 1, fuori dal cerchio"},
      {"2{Enter}\n0.6+0.8i{Enter}\nM{Enter}\n", "0.6+0.8i: |z| = 1, fuori dal cerchio"},
      {"3{Enter}\n0.5{Enter}\nM{Enter}\n", "0.5: la parte reale deve essere"},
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
  LabMachine machine("{Enter}\n" + Repeat("{Enter}", 7) + "0{Enter}\n");
  DesignLqr(machine.pc, machine.state, machine.services);
  EXPECT_EQ(machine.state.lawName, "ottima (LQR)");
  EXPECT_EQ(machine.RowAt(0, kQuestionRow), "Legge: 1 continua, 2 campionata [1]:");
  const core::lab::LqrDesign design = core::lab::DesignLqr(machine.state.parameters, core::lab::DefaultLqrWeights());
  ASSERT_TRUE(design.Ok());
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(machine.state.gains(i), design.gains(i));
    EXPECT_NE(machine.RowAt(8, 16 + i / 3).find("k" + std::to_string(i + 1) + " " + Signed(design.gains(i))),
              std::string::npos);
    EXPECT_LT(design.closedLoop[static_cast<std::size_t>(i)].real(), 0);
  }
  EXPECT_EQ(machine.RowAt(8, 7), " pesi            continuo    campionato");
  EXPECT_EQ(RowOfTable(machine, 8, 8).continuous, "-9.78-2.42i");
  EXPECT_EQ(machine.RowAt(8, 14), " r  0.02");
  EXPECT_EQ(machine.RowAt(8, 18), " Stabile nel continuo e campionato.");
  testing_support::SaveShot(machine.frontend.typed[8].screen, "design-lqr");
}

TEST(LabDesign, AForceWeightOfZeroIsRefusedAtItsQuestion) {
  LabMachine machine("{Enter}\n" + Repeat("{Enter}", 6) + "0{Enter}\nM{Enter}\n");
  DesignLqr(machine.pc, machine.state, machine.services);
  EXPECT_EQ(machine.RowAt(8, kMessageRow), "0 fuori misura: oltre 0 a 1e+09");
  EXPECT_EQ(machine.state.lawName, "della lezione");
}

TEST(LabDesign, GainsTypedShowTheirClosedLoopAndWhetherItIsStable) {
  struct Case {
    std::string gains;
    const char* verdict;
  };
  const Case cases[] = {{"-86{Enter}\n-102{Enter}\n355{Enter}\n-72{Enter}\n-994{Enter}\n-263{Enter}\n",
                         " Stabile nel continuo e campionato."},
                        {"86{Enter}\n102{Enter}\n-355{Enter}\n72{Enter}\n994{Enter}\n263{Enter}\n",
                         " Instabile nel continuo e campionato."}};
  for (const Case& c : cases) {
    LabMachine machine(c.gains + "0{Enter}\n");
    TypeGains(machine.pc, machine.state, machine.services);
    EXPECT_EQ(machine.state.lawName, "dai guadagni scritti");
    EXPECT_EQ(std::fabs(machine.state.gains(2)), 355);
    EXPECT_EQ(machine.RowAt(6, 18), c.verdict);
    // Each gain's unit where it is asked, and all of them under the table.
    EXPECT_EQ(machine.RowAt(3, kQuestionRow), "Guadagno k4, N s/rad [-72]:");
    EXPECT_EQ(machine.RowAt(6, 16), " k1 N/m, k2 N s/m, k3 e k5 N/rad,");
    if (c.verdict[2] == 't') testing_support::SaveShot(machine.frontend.typed[6].screen, "gains-typed");
  }
}

// The rows of the table of a design page, at the nth typed line: the three columns apart, each
// with a blank after it.
// (Row 14, under the six, has the condition number of a placement across the first two.)
void ExpectColumnsApart(const LabMachine& machine, std::size_t typed) {
  for (const int row : {8, 9, 10, 11, 12, 13, 15}) {
    const std::string text = machine.RowAt(typed, row) + std::string(40, ' ');
    EXPECT_EQ(text[16], ' ') << row << ": " << text;
    EXPECT_EQ(text[28], ' ') << row << ": " << text;
  }
}

TEST(LabDesign, AfterWholeGainsTheCheckIsTheirEigenvaluesEachBesideItsPole) {
  // The lesson's poles, then their gains cut to whole numbers: the lesson's own gains, whose
  // closed loop is no longer -4.8 ... -5.3, and whose sampled loop has a spectral radius of
  // 0.8691359261 (at 50 digits).
  LabMachine machine(kInS + Repeat("{Enter}", 6) + "3{Enter}\n3{Enter}\n0{Enter}\n");
  DesignByPoles(machine.pc, machine.state, machine.services);
  EXPECT_EQ(machine.state.gains, core::lab::LessonGains());
  EXPECT_EQ(machine.state.lawName, "dai poli (interi)");  // once, however often they are cut
  const char* checks[] = {"-2.74-0.95i", "-2.74+0.95i", "-3.81-2.78i", "-3.81+2.78i", "-8.45-4.12i", "-8.45+4.12i"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(RowOfTable(machine, 8, 8 + i).continuous, checks[i]) << i;
  EXPECT_EQ(machine.RowAt(8, 16), " k1 -86.00    k2 -102.00   k3 +355.00");
  EXPECT_EQ(RowOfTable(machine, 8, 15).sampled, "|z| \xf3 0.869");
  EXPECT_EQ(machine.RowAt(8, 18), " Stabile nel continuo e campionato.");
  ExpectColumnsApart(machine, 8);
  testing_support::SaveShot(machine.frontend.typed[8].screen, "design-whole-gains");
}

TEST(LabDesign, TheGainsConditionNumberIsShownAndAPlacementItRefusesSaysIt) {
  // The lesson's poles: a condition number of 71, shown under the poles.
  LabMachine lesson(kInS + Repeat("{Enter}", 6) + "0{Enter}\n");
  DesignByPoles(lesson.pc, lesson.state, lesson.services);
  EXPECT_EQ(lesson.RowAt(7, 14), " numero di condizione 71");
  // Poles from -50 to -100: 1.3e6, beyond what gains held in single precision mean.
  LabMachine fast(kInS + "-50{Enter}\n-60{Enter}\n-70{Enter}\n-80{Enter}\n-90{Enter}\n-100{Enter}\nM{Enter}\n");
  DesignByPoles(fast.pc, fast.state, fast.services);
  EXPECT_EQ(fast.RowAt(7, kMessageRow), "piazzamento mal condizionato (condizione");
  EXPECT_EQ(fast.RowAt(7, kMessageRow + 1), "1.3e6 > 1e6): cambia i poli e riprova");
  EXPECT_EQ(fast.state.lawName, "della lezione");
}

TEST(LabDesign, EachEigenvalueStandsBesideThePoleItCameFrom) {
  // Typed out of order, with a pair: each computed eigenvalue on the row of its own pole.
  LabMachine machine(kInS + "-2{Enter}\n-6{Enter}\n-1+2i{Enter}\n-4{Enter}\n-3{Enter}\n0{Enter}\n");
  DesignByPoles(machine.pc, machine.state, machine.services);
  const char* checks[] = {"-2", "-6", "-1+2i", "-1-2i", "-4", "-3"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(RowOfTable(machine, 6, 8 + i).continuous, checks[i]) << i;
  // The sampled loop's beside them: the pair beside the pair, the slowest real pole's beside -2
  // (the hold makes a pair of the images of -4 and -6, each beside its pole).
  EXPECT_EQ(RowOfTable(machine, 6, 8).sampled.find('i'), std::string::npos);
  EXPECT_NE(RowOfTable(machine, 6, 10).sampled.find('+'), std::string::npos);
  EXPECT_NE(RowOfTable(machine, 6, 11).sampled.find('-'), std::string::npos);
}

TEST(LabDesign, EveryNumberFitsItsColumnAndAComplexOneKeepsItsI) {
  struct Case {
    const char* name;
    std::string script;                                 // to the design's offer, then 0
    std::size_t at;                                     // the typed line at the offer
    std::vector<std::string> firstColumn, checkColumn;  // expected where given
  };
  const Case cases[] = {
      {"poles with long parts",
       kInS + "-0.25+0.125i{Enter}\n-1234.5678{Enter}\n-0.0001234+5.678i{Enter}\n-7{Enter}\n-8{Enter}\n0{Enter}\n",
       6,
       {"-0.25+0.125i", "-0.25-0.125i", "-1234.6", "-1e-4+5.678i", "-1e-4-5.678i", "-7"},
       {}},
      {"poles in z with long parts",
       "2{Enter}\n-0.25+0.125i{Enter}\n0.98765{Enter}\n-0.0001234+0.5678i{Enter}\n0{Enter}\n0.5{Enter}\n0{Enter}\n",
       6,
       {"-0.25+0.125i", "-0.25-0.125i", "0.98765", "-1e-4+0.568i", "-1e-4-0.568i", "0"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LabMachine machine(c.script);
    DesignByPoles(machine.pc, machine.state, machine.services);
    ASSERT_EQ(machine.RowAt(c.at, kQuestionRow), "Scelta [0]:") << machine.RowAt(c.at, kMessageRow);
    ExpectColumnsApart(machine, c.at);
    for (std::size_t i = 0; i < c.firstColumn.size(); ++i) {
      EXPECT_EQ(machine.RowAt(c.at, 8 + static_cast<int>(i)).substr(4, c.firstColumn[i].size()), c.firstColumn[i]);
    }
    for (int row = 8; row <= 13; ++row) {
      const TableRow r = RowOfTable(machine, c.at, row);
      // A complex eigenvalue has its i; a real one is a number alone.
      for (const std::string& value : {r.continuous, r.sampled}) {
        EXPECT_TRUE(value.find_first_of("+-", 1) == std::string::npos || value.back() == 'i' ||
                    value.find("e-") != std::string::npos)
            << value;
      }
    }
    testing_support::SaveShot(machine.frontend.typed[c.at].screen, std::string("design-long-numbers-") + c.name[6]);
  }
}

TEST(LabPage, NumbersAreWrittenToTheirColumnsWidth) {
  using C = std::complex<double>;
  struct Case {
    std::string text, expected;
  };
  const Case cases[] = {
      {Fitted(-4.8, 11, 5), "-4.8"},
      {Fitted(123456.7, 11, 6), "123457"},
      {Fitted(1e9, 11, 6), "1000000000"},
      {Fitted(1.5e-7, 11, 6), "1.5e-7"},
      {Fitted(0.02, 11, 6), "0.02"},
      {Fitted(-123456789, 8, 4), "-1.235e8"},
      {SignedFitted(355.2, 8), "+355.20"},
      {SignedFitted(-16465.36, 8), "-16465.4"},
      {SignedFitted(-99999.99, 8), "-100000"},
      {SignedFitted(-4594539.2, 8), "-4594539"},
      {SignedFitted(-2.6028e8, 8), "-2.603e8"},
      {SignedFitted(2.6028e8, 8), "+2.603e8"},
      {SignedFitted(0.001, 8), "+0.00"},
      {ComplexFitted(C(-8.449, 4.123), 11, 3), "-8.45+4.12i"},
      {ComplexFitted(C(-2.737, -0.9487), 11, 3), "-2.74-0.95i"},
      {ComplexFitted(C(-0.444, -0.36), 11, 3), "-0.44-0.36i"},
      {ComplexFitted(C(-1.22, 0.782), 11, 3), "-1.22+0.78i"},
      {ComplexFitted(C(-9.78, -2.42), 11, 3), "-9.78-2.42i"},
      {ComplexFitted(C(-0.25, 0.125), 12, 5), "-0.25+0.125i"},
      {ComplexFitted(C(-1, -1), 11, 3), "-1-i"},
      {ComplexFitted(C(-1234.5678, 0.0001234), 11, 5), "-1235+1e-4i"},
      {ComplexFitted(C(-1e5, 9e4), 11, 3), "-1e5+9e4i"},
      {ComplexFitted(C(-5.3, 1e-14), 11, 3), "-5.3"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
}

TEST(LabDesign, GainsBeyondWhatMayBeTypedAreRefusedWithTheReason) {
  // Fast poles ask for gains of millions, which no trial could use: the design is refused, the
  // lesson's law stays, and the poles are asked again.
  LabMachine machine(kInS + "-10{Enter}\n-20{Enter}\n-30{Enter}\n-40{Enter}\n-50{Enter}\n-60{Enter}\nM{Enter}\n");
  DesignByPoles(machine.pc, machine.state, machine.services);
  EXPECT_EQ(machine.RowAt(7, kMessageRow),
            "k5 -4594539 oltre \xf1"
            "100000, il limite dei");
  EXPECT_EQ(machine.RowAt(7, kMessageRow + 1), "guadagni: scegli poli pi\x97 lenti");
  EXPECT_EQ(machine.RowAt(7, kQuestionRow), "Polo 1 [-10]:");
  EXPECT_EQ(machine.state.lawName, "della lezione");
  EXPECT_EQ(machine.state.gains, core::lab::LessonGains());
  testing_support::SaveShot(machine.frontend.typed[7].screen, "design-refused-gains");
  // The same for weights whose law asks as much: a pendulum 500 times as heavy, a light r.
  LabMachine heavy("{Enter}\n" + Repeat("{Enter}", 6) + "0.001{Enter}\nM{Enter}\n");
  heavy.state.parameters.cartMass = 500;
  heavy.state.parameters.mass1 = 500;
  heavy.state.parameters.mass2 = 500;
  DesignLqr(heavy.pc, heavy.state, heavy.services);
  EXPECT_NE(heavy.RowAt(8, kMessageRow)
                .find("oltre \xf1"
                      "100000"),
            std::string::npos)
      << heavy.RowAt(8, kMessageRow) << heavy.RowAt(8, kMessageRow + 1);
  EXPECT_EQ(heavy.RowAt(8, kMessageRow + 1), "guadagni: scegli un peso r pi\x97 grande");
  EXPECT_EQ(heavy.state.lawName, "della lezione");
  // Six poles at the centre of the circle bring the sampled loop to rest in six checks, with
  // gains of 3e5: refused as well.
  LabMachine deadbeat("2{Enter}\n" + Repeat("0{Enter}", 6) + "M{Enter}\n");
  DesignByPoles(deadbeat.pc, deadbeat.state, deadbeat.services);
  EXPECT_EQ(deadbeat.RowAt(7, kMessageRow).rfind("k5 -377999 oltre", 0), 0u) << deadbeat.RowAt(7, kMessageRow);
}

TEST(LabDesign, EnterOnTheGainsKeepsThemAsComputed) {
  // The default LQR law, then its gains kept by Enter: the very same law, not its rounding.
  LabMachine machine("{Enter}\n" + Repeat("{Enter}", 7) + "0{Enter}\n" + Repeat("{Enter}", 6) + "0{Enter}\n");
  DesignLqr(machine.pc, machine.state, machine.services);
  const core::lab::Vector6 designed = machine.state.gains;
  TypeGains(machine.pc, machine.state, machine.services);
  EXPECT_EQ(machine.state.gains, designed);
  EXPECT_EQ(machine.state.lawName, "dai guadagni scritti");
  // Its closed loop, as the LQR page showed it: -9.78+-2.42i.
  EXPECT_EQ(RowOfTable(machine, 15, 8).continuous, "-9.78-2.42i");
  EXPECT_EQ(RowOfTable(machine, 15, 9).continuous, "-9.78+2.42i");
  // The page shows each gain rounded, and proposes it so.
  EXPECT_EQ(machine.RowAt(9, 8), " k1 -28.28");
  EXPECT_EQ(machine.RowAt(9, kQuestionRow).rfind("Guadagno k1, N/m [-28.28", 0), 0u) << machine.RowAt(9, kQuestionRow);
}

// ---- The loop as the game runs it ----

TEST(LabDesign, ALawOnlyTheContinuousLoopBalancesIsWarnedOfAndFalls) {
  // -1000 and -2 to -6: stable in s, but the force held 0.05 s makes the sampled loop's
  // spectral radius 79.2017363 (at 50 digits): the page says so, and the trial falls.
  const std::string poles = "-1000{Enter}\n-2{Enter}\n-3{Enter}\n-4{Enter}\n-5{Enter}\n-6{Enter}\n";
  LabMachine machine(kInS + poles + "2{Enter}\n" + kTrialWithDefaults);
  DesignByPoles(machine.pc, machine.state, machine.services);
  EXPECT_EQ(RowOfTable(machine, 7, 8).continuous, "-1000");
  EXPECT_EQ(RowOfTable(machine, 7, 15).continuous, "Re \xf3 -2");
  EXPECT_EQ(RowOfTable(machine, 7, 15).sampled, "|z| \xf3 79.2");
  EXPECT_EQ(RowOfTable(machine, 7, 8).sampled, "-79.2");  // beside the pole the hold moved out
  EXPECT_EQ(machine.RowAt(7, 18), " Stabile nel continuo, NON campionato!");
  EXPECT_EQ(machine.frontend.typed[7].screen.AttributeAt(18, 2) & 0x0F, kMessageColour);  // in red
  testing_support::SaveShot(machine.frontend.typed[7].screen, "design-sampled-warning");
  ASSERT_TRUE(machine.state.lastRun);
  EXPECT_EQ(machine.state.lastRun->end, core::RunEnd::Fallen);
}

TEST(LabDesign, PolesInSPlacedInZKeepTheirImagesAndBalance) {
  // The same poles placed on the sampled loop as z = e^(sT): its eigenvalues are those images
  // (e^(-0.1) = 0.905, ..., e^(-50) = 2e-22, found as a rounding of 1e-12), the page says it is
  // stable, and the trial stabilises.
  const std::string poles = "-1000{Enter}\n-2{Enter}\n-3{Enter}\n-4{Enter}\n-5{Enter}\n-6{Enter}\n";
  LabMachine machine("3{Enter}\n" + poles + "2{Enter}\n" + kTrialWithDefaults);
  DesignByPoles(machine.pc, machine.state, machine.services);
  EXPECT_EQ(machine.state.lawName, "dai poli z = e^(sT)");
  EXPECT_TRUE(machine.state.lawInZ);
  EXPECT_EQ(machine.state.polesIn, PolesIn::SMappedToZ);
  const double s[] = {-1000, -2, -3, -4, -5, -6};
  for (int i = 1; i < 6; ++i) {
    const TableRow row = RowOfTable(machine, 7, 8 + i);
    EXPECT_EQ(row.asked, "p" + std::to_string(i + 1) + " " + Short(s[i]));
    EXPECT_EQ(row.sampled, Fitted(std::exp(s[i] * 0.05), 11, 3)) << i;
  }
  EXPECT_EQ(RowOfTable(machine, 7, 15).sampled, "|z| \xf3 0.905");
  EXPECT_EQ(machine.RowAt(7, 18).rfind(" Stabile", 0), 0u) << machine.RowAt(7, 18);
  EXPECT_NE(machine.RowAt(7, 18).find("campionato"), std::string::npos);
  testing_support::SaveShot(machine.frontend.typed[7].screen, "design-mapped-to-z");
  ASSERT_TRUE(machine.state.lastRun);
  EXPECT_EQ(machine.state.lastRun->end, core::RunEnd::Stabilised);
  EXPECT_TRUE(records::VerifyRecord(OnlyRecord(machine)).agrees);
}

TEST(LabDesign, PolesTypedInZArePlacedOnTheSampledLoop) {
  // Proposed at first: the lesson's poles mapped, e^(-4.8 * 0.05) = 0.78663 ...; their gains
  // as an independent solver gives them, the sampled loop's eigenvalues the poles asked.
  LabMachine machine("2{Enter}\n" + Repeat("{Enter}", 6) + "0{Enter}\n");
  DesignByPoles(machine.pc, machine.state, machine.services);
  EXPECT_EQ(machine.RowAt(1, kQuestionRow), "Polo 1 [0.78663]:");
  EXPECT_EQ(machine.RowAt(1, 3), " Scegli i sei autovalori di Ad+bd k',");
  const double reference[] = {-40.4955394054643, -49.4363922065453, 237.862418515044,
                              -27.8629800265007, -538.28804943531,  -139.710523063998};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(machine.state.gains(i), reference[i], 1e-9 * std::fabs(reference[i]));
  EXPECT_EQ(machine.state.lawName, "dai poli in z");
  EXPECT_TRUE(machine.state.lawInZ);
  const char* z[] = {"0.787", "0.783", "0.779", "0.775", "0.771", "0.767"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(RowOfTable(machine, 7, 8 + i).sampled, z[i]) << i;
  EXPECT_EQ(machine.RowAt(7, 18), " Stabile nel continuo e campionato.");
  // The next design proposes them again, in z.
  LabMachine again("{Enter}\nM{Enter}\n");
  again.state = machine.state;
  DesignByPoles(again.pc, again.state, again.services);
  EXPECT_EQ(again.RowAt(0, kQuestionRow), "Poli [2]:");
  EXPECT_EQ(again.RowAt(1, kQuestionRow), "Polo 1 [0.78663]:");
  testing_support::SaveShot(machine.frontend.typed[7].screen, "design-poles-in-z");
}

TEST(LabDesign, TheSampledLqrKnowsTheHoldWhereTheContinuousOneFalls) {
  // Bryson's force weight, r = 1/98^2: the continuous law's sampled loop has a spectral radius
  // of 10.7 and falls; the sampled design of the same weights balances.
  const std::string weights = Repeat("{Enter}", 6) + "0.00010412{Enter}\n";
  for (const bool inZ : {false, true}) {
    SCOPED_TRACE(inZ ? "in z" : "in s");
    LabMachine machine(std::string(inZ ? "2" : "1") + "{Enter}\n" + weights + "2{Enter}\n" + kTrialWithDefaults);
    DesignLqr(machine.pc, machine.state, machine.services);
    core::lab::LqrWeights w = core::lab::DefaultLqrWeights();
    w.force = 0.00010412;
    const core::lab::Vector6 expected =
        inZ ? core::lab::DesignDiscreteLqr({}, w).gains : core::lab::DesignLqr({}, w).gains;
    EXPECT_EQ(machine.state.lastRun->model.feedbackGains, core::lab::ToGameGains(expected));
    EXPECT_EQ(machine.state.lawName, inZ ? "ottima in z (LQR)" : "ottima (LQR)");
    EXPECT_EQ(machine.state.lawInZ, inZ);
    EXPECT_EQ(machine.RowAt(8, 18),
              inZ ? " Stabile nel continuo e campionato." : " Stabile nel continuo, NON campionato!");
    if (!inZ) {
      EXPECT_EQ(RowOfTable(machine, 8, 15).sampled, "|z| \xf3 10.7");
    }
    EXPECT_EQ(machine.state.lastRun->end, inZ ? core::RunEnd::Stabilised : core::RunEnd::Fallen);
    if (inZ) {
      EXPECT_EQ(machine.RowAt(1, 3), " La legge rende minima la somma, a ogni");
    }
  }
}

TEST(LabDesign, WithTheDelayThePagesShowTheLoopOfTheForceOneCheckLate) {
  // The lesson's gains one check late: the seven eigenvalues of that loop, its spectral radius
  // 1.591022329 (at 50 digits); stable in s, it falls in the trial with the delay.
  LabMachine machine("-86{Enter}\n-102{Enter}\n355{Enter}\n-72{Enter}\n-994{Enter}\n-263{Enter}\n0{Enter}\n");
  machine.state.trial.delayOneCheck = true;
  TypeGains(machine.pc, machine.state, machine.services);
  EXPECT_EQ(machine.RowAt(6, 7), " guadagni        continuo    col ritardo");
  for (int row = 8; row <= 14; ++row) EXPECT_FALSE(RowOfTable(machine, 6, row).sampled.empty()) << row;
  EXPECT_EQ(RowOfTable(machine, 6, 14).sampled.find('i'), std::string::npos);  // the seventh: real
  EXPECT_EQ(RowOfTable(machine, 6, 15).sampled, "|z| \xf3 1.59");
  EXPECT_EQ(machine.RowAt(6, 18), " Stabile nel continuo, NON col ritardo!");
  ExpectColumnsApart(machine, 6);
  testing_support::SaveShot(machine.frontend.typed[6].screen, "design-delayed");
}

TEST(LabDesignTable, EachValueFoundGoesBesideTheOneAskedItIsNearest) {
  using C = std::complex<double>;
  struct Case {
    const char* name;
    std::vector<C> asked, found;
    std::vector<std::size_t> order;
  };
  const Case cases[] = {
      {"in another order", {-2, -6, -4}, {-4.01, -2.02, -6.0}, {1, 2, 0}},
      {"a pair kept apart by its sign", {{-1, 2}, {-1, -2}, -3}, {-3, {-1, -2.1}, {-1, 2.1}}, {2, 1, 0}},
      // Seven found for six asked: the one left over is real, and a pair is never split.
      {"seven for six",
       {0.8, 0.7, 0.6, 0.5, 0.4, 0.3},
       {0.8, 0.7, {0.55, 0.3}, {0.55, -0.3}, 0.4, 0.3, 0.05},
       {0, 1, 2, 3, 4, 5, 6}},
      {"the one left over real, though it is nearer a member of a pair",
       {{0.3, 0.05}, {0.3, -0.05}, 0.8, 0.7, 0.6, 0.5},
       {0.3, {0.3, 0.3}, {0.3, -0.3}, 0.8, 0.7, 0.6, 0.5},
       {1, 2, 3, 4, 5, 6, 0}},
      {"nothing asked", {}, {-1, -2}, {0, 1}},
  };
  for (const Case& c : cases) {
    const std::vector<std::size_t> order = PairedOrder(c.asked, c.found);
    EXPECT_EQ(order, c.order) << c.name;
  }
}

TEST(LabDesignTable, TheVerdictSaysWhichLoopIsStable) {
  struct Case {
    double largestReal, radius;
    bool delayed;
    const char* verdict;
    bool warning;
  };
  const Case cases[] = {
      {-1, 0.9, false, "Stabile nel continuo e campionato.", false},
      {-1, 48, false, "Stabile nel continuo, NON campionato!", true},
      {0.1, 0.9, false, "Stabile campionato, non nel continuo.", false},
      {0, 1, false, "Instabile nel continuo e campionato.", false},
      {-1, 1.59, true, "Stabile nel continuo, NON col ritardo!", true},
      {-1, 0.99, true, "Stabile nel continuo e col ritardo.", false},
  };
  for (const Case& c : cases) {
    LoopColumns columns;
    columns.largestReal = c.largestReal;
    columns.spectralRadius = c.radius;
    columns.delayed = c.delayed;
    EXPECT_EQ(VerdictText(columns), c.verdict);
    EXPECT_EQ(columns.Warning(), c.warning) << c.verdict;
  }
}

// ---- The trial ----

// A Kalman filter the noise leaves nothing to weigh is refused with the reason, in the page's
// language, and the observer's kind is asked again.
TEST(LabObserver, ARefusedKalmanFilterSaysWhyInThePagesLanguage) {
  struct Case {
    texts::Language language;
    std::string noise;  // the sensors' three and the random force
    const char* message;
  };
  const Case cases[] = {
      {texts::Language::Italian, "0{Enter}\n{Enter}\n{Enter}\n{Enter}\n", "rumore di misura nullo: cambia rumore o"},
      {texts::Language::English, "0{Enter}\n{Enter}\n{Enter}\n{Enter}\n", "no measurement noise: change the noise"},
      {texts::Language::English, "{Enter}\n{Enter}\n{Enter}\n0{Enter}\n", "no process noise: change the noise or"},
  };
  for (const Case& c : cases) {
    const texts::ScopedLanguage language(c.language);
    // The law sees the estimate; the noise; the seed; Kalman, with no weight on the process when
    // there is no random force either.
    LabMachine machine("2{Enter}\n" + c.noise + "{Enter}\n3{Enter}\n0{Enter}\nM{Enter}\n");
    ShowObserverPage(machine.pc, machine.state, machine.services);
    const std::size_t last = machine.frontend.typed.size() - 1;
    EXPECT_EQ(machine.RowAt(last, kMessageRow), c.message) << machine.RowAt(last, kQuestionRow);
    EXPECT_EQ(machine.RowAt(last, kQuestionRow).rfind(texts::Text(texts::Msg::LabObserverAskKind), 0), 0u);
    // Nothing was designed: the law sees the state as before.
    EXPECT_FALSE(machine.state.observer.on);
  }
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
  EXPECT_EQ(machine.RowAt(outcome, 10), " Binario: cade oltre 0.72 m dal centro");
  EXPECT_EQ(machine.RowAt(outcome, 12), "       Il pendolo \x8a stabilizzato");
  EXPECT_EQ(machine.RowAt(outcome, 13), "     a t = 2.9 s, al 59\xf8 controllo");
  EXPECT_EQ(machine.RowAt(outcome, 15).rfind(" Forza pi\x97 grande: 12.01 kgp", 0), 0u) << machine.RowAt(outcome, 15);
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
  const Case cases[] = {{kInS + Repeat("{Enter}", 6) + "2{Enter}\n" + kTrialWithDefaults, 58},
                        {kInS + Repeat("{Enter}", 6) + "3{Enter}\n2{Enter}\n" + kTrialWithDefaults, 59}};
  for (const Case& c : cases) {
    LabMachine machine(c.script);
    DesignByPoles(machine.pc, machine.state, machine.services);
    ASSERT_TRUE(machine.state.lastRun);
    EXPECT_EQ(machine.state.lastRun->end, core::RunEnd::Stabilised);
    EXPECT_EQ(machine.state.lastRun->checks.size(), c.checks);
    EXPECT_TRUE(records::VerifyRecord(OnlyRecord(machine)).agrees);
  }
}

TEST(LabTrial, EveryQuestionFitsItsRowWithTheLargestValueProposed) {
  // The largest values the questions take, then each question as the page asks it proposing
  // them: the question on its row, with room for an answer (a long number may run on below).
  const std::string answers[] = {"2", "-88.125", "-178.125", "999999", "S", "S", "N"};
  std::string script;
  for (const std::string& answer : answers) script += answer + "{Enter}\n";
  LabMachine machine(script + "x\nx\n" + Repeat("{Enter}", 7) + "x\nx\n");
  TryLaw(machine.pc, machine.state, machine.services);
  TryLaw(machine.pc, machine.state, machine.services);
  for (std::size_t i = 0; i < 7; ++i) {
    for (const std::size_t at : {i, 9 + i}) {
      const std::string prompt = machine.RowAt(at, kQuestionRow) + " ";  // the blank the line input keeps
      EXPECT_LT(prompt.size(), 40u) << prompt;
      // S or N, or a choice: the answer too.
      if (answers[i].size() == 1) {
        EXPECT_LE(prompt.size() + 1, 40u) << prompt;
      }
      EXPECT_EQ(machine.RowAt(at, kQuestionRow + 1), "") << prompt;
    }
  }
  EXPECT_EQ(machine.RowAt(4, kQuestionRow), "Arrotondata al centesimo (S/N) [N]:");
  EXPECT_EQ(machine.RowAt(12, kQuestionRow), "Limite della forza, kgp [999999]:");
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
    std::string answers;  // model, angle 1, angle 2, limit, rounding, delay, track
    bool fullModel;
    std::optional<float> limitKgp;
    bool rounded, delayed;
    bool trackLimit = true;
  };
  const Case cases[] = {
      {"1{Enter}\n-5{Enter}\n5{Enter}\n5{Enter}\nN{Enter}\nN{Enter}\n{Enter}\n", false, 5.0f, false, false},
      {"1{Enter}\n{Enter}\n{Enter}\n{Enter}\nS{Enter}\nN{Enter}\nS{Enter}\n", false, std::nullopt, true, false},
      {"1{Enter}\n{Enter}\n{Enter}\n{Enter}\nn{Enter}\ns{Enter}\n{Enter}\n", false, std::nullopt, false, true},
      {"2{Enter}\n-3{Enter}\n2{Enter}\n30{Enter}\nS{Enter}\nS{Enter}\n{Enter}\n", true, 30.0f, true, true},
      {"1{Enter}\n{Enter}\n{Enter}\n{Enter}\n{Enter}\n{Enter}\nN{Enter}\n", false, std::nullopt, false, false, false},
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
    EXPECT_EQ(kept.lab->trackLimit, c.trackLimit);
    EXPECT_EQ(machine.state.trial.trackLimit, c.trackLimit);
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

// From the rods at -12 and +12 degrees the lesson's law takes the cart 0.86 m from the centre:
// off the track, and off the screen at the third check.
TEST(LabTrial, WithoutTheTrackLimitTheCartMayPassItAndTheRecordSaysSo) {
  struct Case {
    const char* track;  // the answer to the track's question
    core::RunEnd end;
    core::FallTest fall;
  };
  const Case cases[] = {{"S", core::RunEnd::Fallen, core::FallTest::Track},
                        {"N", core::RunEnd::Stabilised, core::FallTest::None}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.track);
    LabMachine machine("1{Enter}\n-12{Enter}\n12{Enter}\n" + Repeat("{Enter}", 3) + c.track + "{Enter}\nx\nx\n");
    TryLaw(machine.pc, machine.state, machine.services);
    ASSERT_TRUE(machine.state.lastRun);
    EXPECT_EQ(machine.state.lastRun->end, c.end);
    EXPECT_EQ(machine.state.lastRun->fall, c.fall);
    // On record, read back and computed again with the limit as it was.
    const records::RunRecord kept = OnlyRecord(machine);
    ASSERT_TRUE(kept.lab);
    EXPECT_EQ(kept.lab->trackLimit, std::string(c.track) == "S");
    EXPECT_NE(machine.Records().front().find(std::string("# binario,") + (kept.lab->trackLimit ? "si" : "no") + "\n"),
              std::string::npos);
    const records::Verdict verdict = records::VerifyRecord(kept);
    EXPECT_TRUE(verdict.agrees) << verdict.message;
    records::RunRecord edited = kept;
    edited.lab->trackLimit = !kept.lab->trackLimit;
    EXPECT_FALSE(records::VerifyRecord(edited).agrees);
    // The outcome page says which limit the run had; without it, how far the run was shown.
    const std::size_t outcome = machine.frontend.typed.size() - 2;
    EXPECT_EQ(machine.RowAt(outcome, 1), "           ESITO DELLA CORSA");
    if (kept.lab->trackLimit) {
      EXPECT_EQ(machine.RowAt(outcome, 10), " Binario: cade oltre 0.72 m dal centro");
      EXPECT_EQ(machine.RowAt(outcome, 12), "    Il pendolo \x8a caduto: il carrello");
      EXPECT_EQ(machine.RowAt(outcome, 13), "    fuori dal binario, oltre 0.72 m");
      EXPECT_EQ(machine.RowAt(outcome, 19), "");
    } else {
      EXPECT_EQ(machine.RowAt(outcome, 10), " Binario senza limite");
      EXPECT_EQ(machine.RowAt(outcome, 16), " Carrello al pi\x97 a 0.856 m dal centro");
      EXPECT_EQ(machine.RowAt(outcome, 18), " Corsa mostrata fino al 2\xf8 controllo:");
      EXPECT_EQ(machine.RowAt(outcome, 19), " poi il carrello esce dallo schermo.");
      testing_support::SaveShot(machine.frontend.typed[outcome].screen, "trial-outcome-off-track");
    }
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
  const double span = plot::TimeAxisOf(record).span;
  for (int strip = 0; strip < plot::kStrips; ++strip) {
    const double scale = plot::StripScale(record, strip);
    // The first check's value where the curve starts, and the curve at every check.
    for (std::size_t i = 0; i + 1 < record.checks.size(); i += 7) {
      const core::CheckEntry& check = record.checks[i];
      const int x = plot::XOf(check.t, span);
      const int y = plot::YOf(strip, records::StripValue(strip, check), scale);
      EXPECT_GT(y, plot::FrameTop(strip));
      EXPECT_LT(y, plot::FrameBottom(strip));
      if (strip < 3) {
        EXPECT_EQ(screen.Pixel(x, y), plot::kCurveColour) << "strip " << strip << " check " << i + 1;
        continue;
      }
      // The force is held over the step: a level line to the next check, under the law's dashes
      // only where the law asked for the same.
      const int lawY = plot::YOf(3, core::ControlLaw(record.model.feedbackGains, check.x) / 9.8, scale);
      const int next = plot::XOf(record.checks[i + 1].t, span);
      if (lawY != y && next > x + 1) {
        EXPECT_EQ(screen.Pixel((x + next) / 2, y), plot::kCurveColour) << "check " << i + 1;
      }
    }
  }
  // Each scale a round number above the largest value of its strip, and not far above.
  for (int strip = 0; strip < plot::kStrips; ++strip) {
    double largest = 0;
    for (std::size_t i = 0; i + 1 < record.checks.size(); ++i) {
      largest = std::max(largest, std::fabs(records::StripValue(strip, record.checks[i])));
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
  for (int x = plot::XOf(first.t, span); x < plot::XOf(record.checks[1].t, span); ++x) {
    (screen.Pixel(x, lawY) == plot::kLawColour ? red : gaps)++;
  }
  EXPECT_GT(red, 0);
  EXPECT_GT(gaps, 0);
  // Each strip named in words with its unit, its scale above and below.
  EXPECT_EQ(GraphicsTextAt(screen, 1, 1, 30), "laboratorio: stabilizzato, 2.9");
  const char* names[] = {"Posizione del carrello, m", "Asta 1, gradi (+ verso destra)",
                         "Asta 2, gradi (+ verso destra)", "Forza sul carrello, kgp"};
  const char* scales[] = {"+0.5", "+20", "+10", "+20"};
  for (int strip = 0; strip < plot::kStrips; ++strip) {
    const std::string name = names[strip];
    EXPECT_EQ(GraphicsTextAt(screen, plot::LabelRow(strip), 6, static_cast<int>(name.size())), name);
    const std::string scale = scales[strip];
    EXPECT_EQ(GraphicsTextAt(screen, plot::LabelRow(strip) + 1, 1, static_cast<int>(scale.size())), scale);
    EXPECT_EQ(GraphicsTextAt(screen, plot::LabelRow(strip) + 4, 1, 1), "-");
  }
  EXPECT_EQ(GraphicsTextAt(screen, 23, 19, 8), "Tempo, s");
  EXPECT_EQ(GraphicsTextAt(screen, 24, 4, 37), "forza applicata     forza della legge");
}

// The numbers of the time axis as the screen shows them, each with the pixel of its middle.
std::vector<std::pair<int, std::string>> TimeNumbersOnScreen(const pc::Screen& screen) {
  std::vector<std::pair<int, std::string>> numbers;
  for (const auto& [left, word] :
       testing_support::GraphicsWordsAtPixelRow(screen, (plot::kTimeRow - 1) * 8, 0, 319, "0123456789.")) {
    numbers.push_back({left + 4 * static_cast<int>(word.size()) - 2, word});
  }
  return numbers;
}

// The numbers of the time axis in the SVG picture, in their order.
std::vector<std::string> TimeNumbersInSvg(const std::string& svg) {
  // Those under the last strip: the texts centred on their ticks below the last frame.
  std::vector<std::string> numbers;
  const std::string marker = "text-anchor=\"middle\">";
  for (std::size_t at = svg.find(marker); at != std::string::npos; at = svg.find(marker, at + 1)) {
    const std::size_t from = at + marker.size();
    const std::string text = svg.substr(from, svg.find('<', from) - from);
    if (!text.empty() && text.find_first_not_of("0123456789.") == std::string::npos) numbers.push_back(text);
  }
  return numbers;
}

TEST(LabPlot, TheTimeAxisHasRoundTicksOnTheirNumbersTheSameAsInTheSvgPicture) {
  struct Case {
    int checks;                      // the run's checks, 0.05 s apart
    std::vector<std::string> ticks;  // every number; none: only the rules below
  };
  const Case cases[] = {
      {1, {}},
      {2, {"0", "0.01", "0.02", "0.03", "0.04", "0.05"}},
      {13, {}},
      {59, {"0", "0.5", "1.0", "1.5", "2.0", "2.5", "3.0"}},
      {347, {}},
      {1001, {}},
      {3201, {"0", "20", "40", "60", "80", "100", "120", "140", "160"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.checks) + " checks");
    records::RunRecord record;
    record.mode = records::Mode::Lab;
    record.end = core::RunEnd::TimeLimit;
    float t = 0;
    for (int i = 0; i < c.checks; ++i) {
      record.checks.push_back({i + 1, t, {}, true, 1, ""});
      core::lab::AdvanceGameTime(t);
    }
    const double endT = record.checks.back().t;
    // The ticks: 1, 2 or 5 times a power of ten apart, at most eleven of them, from 0 to the
    // first at or after the run's end.
    const records::TimeAxis axis = plot::TimeAxisOf(record);
    const double mantissa = axis.step / std::pow(10.0, std::floor(std::log10(axis.step) + 1e-9));
    EXPECT_TRUE(std::fabs(mantissa - 1) < 1e-9 || std::fabs(mantissa - 2) < 1e-9 || std::fabs(mantissa - 5) < 1e-9)
        << axis.step;
    EXPECT_GE(axis.span, endT - 1e-3);
    EXPECT_LT(axis.span, std::max(endT, 0.05) + axis.step);
    const std::vector<std::string> inSvg = TimeNumbersInSvg(records::PlotSvg(record));
    EXPECT_EQ(inSvg.size(), static_cast<std::size_t>(std::lround(axis.span / axis.step)) + 1);
    EXPECT_LE(inSvg.size(), 11u);
    if (!c.ticks.empty()) {
      EXPECT_EQ(inSvg, c.ticks);
    }
    // The screen: the same numbers, every one or every second one from the first, each with its
    // middle on its tick's pixel (the last may stand a little left to stay on the screen).
    LabMachine machine("");
    ShowPlot(machine.pc, record);
    if (c.checks == 59) testing_support::SaveShot(machine.pc.screen(), "plot-time-axis");
    const std::vector<std::pair<int, std::string>> shown = TimeNumbersOnScreen(machine.pc.screen());
    ASSERT_FALSE(shown.empty());
    const std::size_t every = shown.size() == inSvg.size() ? 1 : 2;
    EXPECT_EQ(shown.size(), (inSvg.size() + every - 1) / every);
    for (std::size_t i = 0; i < shown.size(); ++i) {
      const std::size_t tick = i * every;
      ASSERT_LT(tick, inSvg.size());
      EXPECT_EQ(shown[i].second, inSvg[tick]);
      const int x = plot::XOf(static_cast<double>(tick) * axis.step, axis.span);
      if (x + 4 * static_cast<int>(shown[i].second.size()) <= 319) {
        EXPECT_EQ(shown[i].first, x) << shown[i].second;
      }
      EXPECT_EQ(machine.pc.screen().Pixel(x, plot::FrameBottom(3) - 1), plot::kFrameColour) << shown[i].second;
    }
  }
}

TEST(LabPlot, AGameIsPlottedWithTheLessonsLawAndADemoWithNone) {
  records::RunRecord game;
  game.mode = records::Mode::Game;
  game.end = core::RunEnd::Fallen;
  game.checks = {{1, 0, {0, 0, 0, -0.08f, 0, 0.08f, 0}, true, -117, "-12"}, {2, 0.05f, {}, false, 0, ""}};
  LabMachine machine("");
  ShowPlot(machine.pc, game);
  EXPECT_EQ(GraphicsTextAt(machine.pc.screen(), 24, 4, 13), "forza battuta");
  EXPECT_EQ(GraphicsTextAt(machine.pc.screen(), 24, 22, 19), "legge della lezione");
  records::RunRecord demo = game;
  demo.mode = records::Mode::Demo;
  demo.hasGains = true;
  ShowPlot(machine.pc, demo);
  EXPECT_EQ(GraphicsTextAt(machine.pc.screen(), 24, 4, 37), "forza battuta" + std::string(24, ' '));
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

// A player still typing forces when the game ends: the keys typed in the moment after the fall
// leave neither the outcome page nor the plot unseen, and a key after that moment does.
TEST(LabTraining, KeysTypedAheadAfterItsEndDoNotSkipItsPages) {
  // Nothing pushed: the fall at the 12th check, 0.85 s of falling sweeps. Then "0" and Enter
  // typed on at 1.0 and 1.3 s, while the outcome page is being shown, and Enter again 0.2 s
  // after the outcome page's key, while the plot is.
  LabMachine machine("{Enter}\n{Enter}\n{Enter}\n" + Repeat("0{Enter}", 11) +
                     "@+1000 0\n@+300 {Enter}\nx\n@+200 {Enter}\ny\n");
  Train(machine.pc, machine.state, machine.services);
  const auto& typed = machine.frontend.typed;
  ASSERT_EQ(typed.size(), 3u + 11u + 5u);
  // The keys on the outcome page and the plot were the x and the y, typed at their waits.
  const pc::Screen& outcome = typed[3 + 11 + 2].screen;
  const pc::Screen& plotPage = typed[3 + 11 + 4].screen;
  EXPECT_EQ(testing_support::TextOf(outcome, 1, 12, 17), "ESITO DELLA CORSA");
  EXPECT_EQ(testing_support::TextOf(outcome, 25, 1, 32), "Un tasto: il grafico della corsa");
  ASSERT_EQ(plotPage.mode(), pc::ScreenMode::Graphics);
  EXPECT_EQ(GraphicsTextAt(plotPage, 25, 1, 17), "Un tasto: il menu");
  EXPECT_TRUE(machine.ScriptUsedUp());
}

TEST(LabTraining, ItsRecordHoldsTheTypedForcesAndTheLawAndVerifies) {
  LabMachine machine("{Enter}\n{Enter}\n{Enter}\n" + Repeat("0{Enter}", 11) + "x\nx\n");
  Train(machine.pc, machine.state, machine.services);
  const records::RunRecord kept = OnlyRecord(machine);
  EXPECT_EQ(kept.mode, records::Mode::Lab);
  EXPECT_TRUE(kept.hasGains);
  EXPECT_EQ(kept.checks.front().typedKgp, "0");
  EXPECT_TRUE(records::VerifyRecord(kept).agrees) << records::VerifyRecord(kept).message;
  // A training is a game: it always had the track's limit, and a record that says not is none.
  ASSERT_TRUE(kept.lab);
  EXPECT_TRUE(kept.lab->trackLimit);
  records::RunRecord edited = kept;
  edited.lab->trackLimit = false;
  EXPECT_FALSE(records::VerifyRecord(edited).agrees);
  ASSERT_TRUE(machine.state.lastRun);
  EXPECT_EQ(GraphicsTextAt(machine.frontend.typed.back().screen, 24, 4, 35), "forza battuta     forza della legge");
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
  EXPECT_EQ(machine.RowAt(0, 3), " 1 25/12/26 10:00:00 non si legge");
  EXPECT_EQ(machine.RowAt(0, 4), " 2 24/12/26 15:04:22 prova");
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

TEST(LabRecords, TheListSaysWhatEachRunWasAndWithWhichLaw) {
  // A record of every kind, each named as RecordFileName names it, newest first: a game, the
  // demonstration and the lesson; a trial of each law the pages make, and the training; records
  // of the laboratory from before they said their kind (a training by its typed forces); a
  // player's name too long for the row; a file that is no record.
  const auto lab = [](records::LabConditions conditions, bool typed) {
    records::RunRecord r;
    r.mode = records::Mode::Lab;
    r.lab = conditions;
    r.checks.push_back({1, 0, {}, true, 1, typed ? "0.1" : ""});
    r.checks.push_back({2, 0.05f, {}, false, 0, ""});
    return r;
  };
  const auto said = [](records::LabRunKind kind, std::string law) {
    records::LabConditions c;
    c.kind = kind;
    c.law = std::move(law);
    return c;
  };
  records::RunRecord game;
  game.mode = records::Mode::Game;
  game.player = "Alessandro";
  records::RunRecord longName = game;
  longName.player = "Bartolomeo Cristoforo";
  records::RunRecord demo;
  demo.mode = records::Mode::Demo;
  records::RunRecord lesson;
  lesson.mode = records::Mode::Lesson;
  const struct {
    records::RunRecord record;
    const char* label;
  } cases[] = {
      {game, "partita: Alessandro"},
      {longName, "partita: Bartolomeo"},
      {demo, "dimostrazione"},
      {lesson, "lezione"},
      {lab(said(records::LabRunKind::Trial, "della lezione"), false), "prova: lezione"},
      {lab(said(records::LabRunKind::Trial, "dai poli (interi)"), false), "prova: poli in s"},
      {lab(said(records::LabRunKind::Trial, "dai poli in z"), false), "prova: poli in z"},
      {lab(said(records::LabRunKind::Trial, "dai poli z = e^(sT)"), false), "prova: poli e^(sT)"},
      {lab(said(records::LabRunKind::Trial, "ottima (LQR)"), false), "prova: LQR in s"},
      {lab(said(records::LabRunKind::Trial, "ottima in z (LQR)"), false), "prova: LQR in z"},
      {lab(said(records::LabRunKind::Trial, "dai guadagni scritti"), false), "prova: guadagni"},
      {lab(said(records::LabRunKind::Training, "dai poli"), true), "allenamento"},
      {lab({}, true), "allenamento"},
      {lab({}, false), "prova"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ListedRun("2026-12-24_15.04.22_Ada.csv", c.record), std::string("24/12/26 15:04:22 ") + c.label);
  // On the list: the date and time of the name, what the run was, within the row.
  EXPECT_EQ(ListedRun("2026-12-24_15.04.22_Ada.csv", cases[4].record), "24/12/26 15:04:22 prova: lezione");
  EXPECT_EQ(RunLabel(cases[1].record), "partita: Bartolomeo Cristoforo");  // cut on the row
  EXPECT_EQ(ListedRun("2026-12-24_15.04.22_Ada.csv", std::nullopt), "24/12/26 15:04:22 non si legge");
}

TEST(LabRecords, ATrialAndATrainingAreKeptAsSuchWithTheirLawAndListedSo) {
  // The poles in z as proposed, the trial of their law; a training with it, nothing pushed (a
  // fall at the 12th check); the list; the end.
  LabMachine machine("1{Enter}\n2{Enter}\n" + Repeat("{Enter}", 6) + "2{Enter}\n" + kTrialWithDefaults + "5{Enter}\n" +
                     Repeat("{Enter}", 3) + Repeat("0{Enter}", 11) + "x\nx\n" + "7{Enter}\nM{Enter}\n0{Enter}\n");
  EXPECT_THROW(RunLaboratory(machine.pc, machine.services), pc::ProgramEnd);
  ASSERT_EQ(machine.store.files.size(), 2u);
  const std::string trial = machine.store.files.at("2026-12-24_15.04.22_senza-nome.csv");
  const std::string training = machine.store.files.at("2026-12-24_15.04.22_senza-nome-2.csv");
  EXPECT_NE(trial.find("# binario,si\n# corsa,prova\n# legge,dai poli in z\n# esito,"), std::string::npos) << trial;
  EXPECT_NE(training.find("# binario,si\n# corsa,allenamento\n# legge,dai poli in z\n# esito,caduto,asta1\n"),
            std::string::npos)
      << training;
  for (const std::string& bytes : {trial, training}) {
    std::string error;
    const auto record = records::ParseRecord(bytes, "partita", &error);
    ASSERT_TRUE(record) << error;
    EXPECT_TRUE(records::VerifyRecord(*record).agrees) << records::VerifyRecord(*record).message;
  }
  const std::size_t list = machine.frontend.typed.size() - 2;
  EXPECT_EQ(machine.RowAt(list, 3), " 1 24/12/26 15:04:22 allenamento");
  EXPECT_EQ(machine.RowAt(list, 4), " 2 24/12/26 15:04:22 prova: poli in z");
  testing_support::SaveShot(machine.frontend.typed[list].screen, "records-list-kinds");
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

TEST(LabMenu, ACellOfTheMapRunAgainLeadsBackToTheMapOrWithMToTheMenu) {
  // The map with what it proposes, its first cell (the game's start) run again: the run, its
  // outcome page and its plot; then a key for the map, or M for the menu.
  const std::string toThePlot = "9{Enter}\n" + Repeat("{Enter}", 6) + "{Enter}\nx\n";
  struct Case {
    std::string leave;  // the key on the plot, and what follows
    bool toTheMap;
  };
  const Case cases[] = {{"x\n{Esc}\n0{Enter}\n", true}, {"M\n0{Enter}\n", false}, {"m\n0{Enter}\n", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.leave);
    LabMachine machine(toThePlot + c.leave);
    EXPECT_THROW(RunLaboratory(machine.pc, machine.services), pc::ProgramEnd);
    const std::size_t plot = 9;  // the menu, the six answers, the cell's Enter, the outcome
    const pc::Screen& plotPage = machine.frontend.typed[plot].screen;
    ASSERT_EQ(plotPage.mode(), pc::ScreenMode::Graphics);
    EXPECT_EQ(GraphicsTextAt(plotPage, 25, 1, 37), "M: il menu   un altro tasto: la mappa");
    const pc::Screen& after = machine.frontend.typed[plot + 1].screen;
    if (c.toTheMap) {
      ASSERT_EQ(after.mode(), pc::ScreenMode::Graphics);
      EXPECT_EQ(GraphicsTextAt(after, 1, 1, 6), "asta 2");
    } else {
      EXPECT_EQ(machine.RowAt(plot + 1, 1), "              LABORATORIO");
    }
  }
}

TEST(LabMenu, TheTrialTheTrainingAndTheMapProposeTheModelLastChosen) {
  // The trial on the full model; the training, which proposes it and is given the linear one;
  // the map, which proposes that, left at its model's question; the trial again.
  LabMachine machine("4{Enter}\n2{Enter}\n" + Repeat("{Enter}", 6) + "x\nx\n" +                      // the trial
                     "5{Enter}\n1{Enter}\n{Enter}\n{Enter}\n" + Repeat("0{Enter}", 11) + "x\nx\n" +  // training
                     "9{Enter}\n" + Repeat("{Enter}", 4) + "M{Enter}\n" +                            // the map
                     "4{Enter}\nM{Enter}\n0{Enter}\n");
  EXPECT_THROW(RunLaboratory(machine.pc, machine.services), pc::ProgramEnd);
  // What each question of the model proposed, in turn: the row of the cursor at each wait.
  std::vector<std::string> proposals;
  for (std::size_t i = 0; i < machine.frontend.typed.size(); ++i) {
    const pc::Screen& screen = machine.frontend.typed[i].screen;
    if (screen.mode() != pc::ScreenMode::Text || screen.columns() != 40) continue;
    const std::string question = machine.RowAt(i, screen.cursorRow());
    if (question.rfind("Modello", 0) == 0) proposals.push_back(question);
  }
  const std::vector<std::string> expected = {
      "Modello: 1 lineare, 2 completo [1]:",  // the trial, at first
      "Modello: 1 lineare, 2 completo [2]:",  // the training, after the trial on the full model
      "Modello [1]:",                         // the map, after the training on the linear one
      "Modello: 1 lineare, 2 completo [1]:",  // the trial again
  };
  EXPECT_EQ(proposals, expected);
}

TEST(LabMenu, APlotBeforeAnyRunIsAMessageOnTheMenu) {
  LabMachine machine("6{Enter}\n0{Enter}\n");
  EXPECT_THROW(RunLaboratory(machine.pc, machine.services), pc::ProgramEnd);
  EXPECT_EQ(machine.RowAt(1, kMessageRow), "nessuna corsa ancora: prova la legge");
  EXPECT_EQ(machine.RowAt(1, 1), "              LABORATORIO");
}

}  // namespace
}  // namespace lab
