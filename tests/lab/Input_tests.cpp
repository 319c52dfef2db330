// The laboratory's questions and what they make of long and out-of-range answers: an answer
// longer than the question's rows is refused whole, never read cut short; a number beyond a
// question's range is said to be out of it, however many digits it has.
#include <complex>
#include <functional>
#include <gtest/gtest.h>
#include <string>

#include "lab/Input.h"
#include "lab/Page.h"
#include "tests/lab/LabSupport.h"

namespace lab {
namespace {

using testing_support::LabMachine;

// One question of each kind, asked once; what it gave, as text ("" for the way back).
struct Question {
  const char* name;
  std::function<std::string(pc::Pc&)> ask;
};
const Question kQuestions[] = {
    {"number",
     [](pc::Pc& pc) {
       const auto value = AskNumber(pc, "Valore", 1, Bounds{-10, 10});
       return value ? Short(*value, 6) : "";
     }},
    {"number or none",
     [](pc::Pc& pc) {
       const auto value = AskNumberOrNone(pc, "Limite", std::nullopt, Bounds{-10, 10});
       return !value ? "" : value->value ? Short(*value->value, 6) : "nessuno";
     }},
    {"pole",
     [](pc::Pc& pc) {
       const auto value = AskPole(pc, "Polo 1", {-4.8, 0});
       return value ? PoleText(*value) : "";
     }},
    {"yes or no",
     [](pc::Pc& pc) {
       const auto value = AskYesNo(pc, "Ritardo", false);
       return !value ? "" : *value ? "S" : "N";
     }},
    {"choice",
     [](pc::Pc& pc) {
       const auto value = AskChoice(pc, "Scelta", 0, 9);
       return value ? std::to_string(*value) : "";
     }},
};

// 300 characters whose first 180, all that the rows hold, would read as an answer each question
// takes ("1" and blanks, or "-1" and zeros); the whole is none of them.
TEST(LabInput, AnAnswerLongerThanItsRowsIsRefusedNotCut) {
  const std::string tooLong[] = {"1" + std::string(298, ' ') + "x", "-1." + std::string(295, '0') + "e9",
                                 "S" + std::string(298, ' ') + "x"};
  for (const Question& q : kQuestions) {
    for (const std::string& answer : tooLong) {
      SCOPED_TRACE(std::string(q.name) + ", " + answer.substr(0, 3));
      LabMachine machine(answer + "{Enter}\nM{Enter}\n");
      StartPage(machine.pc, "PROVA");
      EXPECT_EQ(q.ask(machine.pc), "");  // refused, and then the way back
      ASSERT_EQ(machine.frontend.typed.size(), 2u);
      // As many characters as the cells from the prompt's end to the screen's last one.
      const int room =
          kColumns * (kHintRow - kQuestionRow + 1) - static_cast<int>(machine.RowAt(1, kQuestionRow).size() + 1);
      EXPECT_EQ(machine.RowAt(1, kMessageRow) + " " + machine.RowAt(1, kMessageRow + 1),
                "risposta troppo lunga: al pi\x97 " + std::to_string(room) + " caratteri");
      EXPECT_NE(machine.RowAt(1, kHintRow), "");  // the hint is drawn again over what was typed
    }
  }
}

TEST(LabInput, AnAnswerThatFillsItsRowsIsTaken) {
  // The prompt "Valore [1]: " and the answer fill rows 21 to 25 to their last cell.
  const std::string answer = "-1." + std::string(5 * kColumns - 12 - 3, '0');
  LabMachine machine(answer + "{Enter}\n");
  StartPage(machine.pc, "PROVA");
  EXPECT_EQ(AskNumber(machine.pc, "Valore", 1, Bounds{-10, 10}), -1);
}

TEST(LabInput, ANumberBeyondTheRangeIsOutOfItWhateverItsDigits) {
  struct Case {
    std::string text;
    const char* message;  // the message row
  };
  const Case cases[] = {
      {"1e308", "1e+308 fuori misura: da -10 a 10"},
      {"-1e308", "-1e+308 fuori misura: da -10 a 10"},
      {std::string(70, '9'), "1e+70 fuori misura: da -10 a 10"},
      {"-" + std::string(150, '9'), "-1e+150 fuori misura: da -10 a 10"},
      {"1e309", "\"1e309\": numero fuori misura"},
      {std::string(310, '9').substr(0, 170) + "e200", "\"999999999999...\": numero fuori misura"},
  };
  for (const Case& c : cases) {
    LabMachine machine(c.text + "{Enter}\nM{Enter}\n");
    StartPage(machine.pc, "PROVA");
    EXPECT_FALSE(AskNumber(machine.pc, "Valore", 1, Bounds{-10, 10})) << c.text;
    EXPECT_EQ(machine.RowAt(1, kMessageRow), c.message) << c.text;
  }
}

// The message of a wrong answer fits its two rows whole, with the longest numbers an answer gives.
TEST(LabInput, TheMessageOfAWrongAnswerIsNeverCutOff) {
  struct Case {
    const char* name;
    std::string answer;
    std::function<void(pc::Pc&)> ask;
    std::string message;  // the two message rows, joined by a blank
  };
  const auto pole = [](pc::Pc& pc) { AskPole(pc, "Polo 1", {-4.8, 0}); };
  const auto number = [](pc::Pc& pc) { AskNumber(pc, "Valore", 1, Bounds{-1e6, 1e6, true}); };
  const auto none = [](pc::Pc& pc) { AskNumberOrNone(pc, "Limite", std::nullopt, Bounds{-1e6, 1e6, true}); };
  const Case cases[] = {
      {"a pole on the right", "1.23456e300+1.23456e300i", pole,
       "1.23e+300+1.23e+300i: la parte reale deve essere negativa, o il pendolo cade"},
      {"a pole too far", "-1.23456e300-1.23456e300i", pole,
       "-1.23e+300-1.23e+300i fuori misura: |polo| al pi\x97 10000"},
      {"a number too big", "-1.23456e300", number, "-1.235e+300 fuori misura: oltre -1e+06 a 1e+06"},
      {"a number or none", "-1.23456e300", none, "-1.235e+300 fuori misura: oltre -1e+06 a 1e+06 (o N: nessuno)"},
  };
  for (const Case& c : cases) {
    LabMachine machine(c.answer + "{Enter}\nM{Enter}\n");
    StartPage(machine.pc, "PROVA");
    c.ask(machine.pc);
    const std::string second = machine.RowAt(1, kMessageRow + 1);
    EXPECT_EQ(machine.RowAt(1, kMessageRow) + (second.empty() ? "" : " " + second), c.message) << c.name;
  }
}

}  // namespace
}  // namespace lab
