// The laboratory's questions and the reading of what is typed at them.
#include "lab/Input.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "lab/Page.h"
#include "platform/Cp437.h"
#include "platform/Errors.h"
#include "texts/Texts.h"

namespace lab {
namespace {

constexpr std::size_t kQuotedCharacters = 12;  // a wrong answer is quoted back this long at most

// Only blanks go, so a tab stays and ReadNumber refuses it. The result is a view into the caller's
// text, which must outlive it.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The text typed, quoted back short and printable.
std::string Quoted(std::string_view text) {
  // The cut is made on the CP437 bytes, one to a character, before the conversion to UTF-8, where
  // it could split a character in two.
  std::string shown(text.substr(0, kQuotedCharacters));
  if (text.size() > kQuotedCharacters) shown += "...";
  return pc::Quoted(pc::Cp437ToUtf8(shown));
}

std::string RangeText(const Bounds& bounds) {
  return texts::Format(bounds.leastExcluded ? texts::Msg::LabRangeAbove : texts::Msg::LabRange,
                       {Short(bounds.least), Short(bounds.most)});
}

// The question asked until answered: an empty line gives nothing, "M" the way back.
struct Answer {
  bool back = false;
  std::string text;  // trimmed
};

// An answer longer than the rows left to it is asked again, never read cut short.
Answer Ask(pc::Pc& pc, const std::string& promptUtf8, std::string_view hint = texts::Text(texts::Msg::LabDefaultHint)) {
  for (;;) {
    // The message of a wrong answer stays on its row while the question is asked again.
    ClearRows(pc, kQuestionRow, kMessageRow - 1);
    SayHint(pc, hint);
    pc.SetTextColours(kQuestionColour, game::colour::kBlack, 0);
    pc.Locate(kQuestionRow, 1);
    // Converted before it is measured below: in CP437 a byte is a character, so prompt.size()
    // counts the cells taken on the screen.
    const std::string prompt = pc::Utf8ToCp437(promptUtf8);
    pc::LineRoom room;
    const std::string typed = pc.LineInput(prompt, &room);
    ClearRows(pc, kQuestionRow, kMessageRow - 1);
    // What was typed may have run on over the message and hint rows: they are drawn afresh.
    if (prompt.size() + typed.size() > 2 * static_cast<std::size_t>(kColumns)) {
      ClearRows(pc, kMessageRow, kHintRow);
      SayHint(pc, hint);
    }
    if (room.keysLeftOut) {
      SayMessage(pc, texts::Format(texts::Msg::LabAnswerTooLong, {std::to_string(room.mostBytes)}));
      continue;
    }
    const std::string_view text = Trim(typed);
    // The text is copied because the view points into typed, which ends with this turn of the
    // loop. IsBack sees the trimmed text, so " m " goes back too.
    return Answer{IsBack(text), std::string(text)};
  }
}

std::string WithDefault(std::string_view question, const std::string& shown) {
  return std::string(question) + " [" + shown + "]: ";
}

// An empty string means the value is accepted. A reading without a value passes on its own
// problem, so the bounds are compared only when there is a number.
std::string Problem(const Reading& reading, const Bounds& bounds) {
  if (!reading.value) return reading.problem;
  const double v = *reading.value;
  // The force weight's Bounds{0, 1e9, true} refuse 0, while the state weights' Bounds{0, 1e9} take
  // it. The upper bound is accepted in both cases.
  const bool low = bounds.leastExcluded ? v <= bounds.least : v < bounds.least;
  if (low || v > bounds.most) return texts::Format(texts::Msg::LabOutOfRange, {Short(v), RangeText(bounds)});
  return {};
}

}  // namespace

// The result holds either a value or the problem to show, in which case the value is empty. The
// range a question allows is not looked at here: Problem does that for the callers with bounds.
Reading ReadNumber(std::string_view text) {
  text = Trim(text);
  if (text.empty()) return {std::nullopt, texts::String(texts::Msg::LabTypeANumber)};
  std::string plain;
  for (const char c : text) {
    const bool allowed = (c >= '0' && c <= '9') || c == '.' || c == ',' || c == '+' || c == '-' || c == 'e' || c == 'E';
    if (!allowed) return {std::nullopt, texts::Format(texts::Msg::LabNotANumber, {Quoted(text)})};
    // A comma is a decimal comma, never a separator of thousands: "0,5" gives 0.5 and "1,000"
    // gives 1.
    plain += c == ',' ? '.' : c;
  }
  std::string_view digits = plain;
  // One leading plus is dropped, as in the "+1.5" that ReadPole cuts out of "-2+1.5i". Before a
  // second sign it is kept, so that "+-3" fails in strtod instead of passing as -3.
  if (digits.size() > 1 && digits[0] == '+' && digits[1] != '-' && digits[1] != '+') digits.remove_prefix(1);
  // Only digits, signs, a point and exponents are left, so strtod reads no names ("nan") and no
  // hexadecimal; the program keeps the C locale, whose decimal point is the point.
  const std::string number(digits);
  char* end = nullptr;
  // strtod leaves errno alone when it succeeds, so an ERANGE from an earlier call would otherwise
  // refuse a good number.
  errno = 0;
  const double value = std::strtod(number.c_str(), &end);
  // strtod stops at the first character it can't use, so the whole text must have been consumed:
  // "1-2" stops after the 1 and "e5" at its start, and both are refused.
  if (end != number.c_str() + number.size() || number.empty())
    return {std::nullopt, texts::Format(texts::Msg::LabNotANumber, {Quoted(text)})};
  if (errno == ERANGE || !std::isfinite(value))
    return {std::nullopt, texts::Format(texts::Msg::LabNumberOutOfRange, {Quoted(text)})};
  // A typed "-0" compares equal to 0 and becomes plain 0.0, so no negative zero reaches the
  // callers.
  return {value == 0 ? 0.0 : value, {}};
}

// A text without a final i or j is a real number. Otherwise the body is split at the sign of the
// imaginary part and ReadNumber reads both halves: "-2+1.5i" gives "-2" and "+1.5". Stability is
// not judged here but in AskPole and AskPoleInZ.
PoleReading ReadPole(std::string_view typed) {
  // Blanks may stand around the sign of the imaginary part: "-2 + 1i".
  std::string compact;
  for (const char c : typed) {
    if (c != ' ') compact += c;
  }
  const std::string_view text = compact;
  if (text.empty()) return {std::nullopt, texts::String(texts::Msg::LabTypeAPole)};
  const char last = text.back();
  if (last != 'i' && last != 'j' && last != 'I' && last != 'J') {
    const Reading real = ReadNumber(text);
    if (!real.value) return {std::nullopt, real.problem};
    return {std::complex<double>(*real.value, 0), {}};
  }
  const std::string_view body = Trim(text.substr(0, text.size() - 1));
  // The sign that starts the imaginary part: the last one not at the start nor in an exponent.
  std::size_t split = std::string_view::npos;
  // The index runs from the last character down to 1, and an empty body never enters the loop. In
  // "1e-3+2e-1" the last minus follows an e and is passed over, so the split falls on the plus:
  // "1e-3" and "+2e-1".
  for (std::size_t i = body.size(); i-- > 1;) {
    if ((body[i] == '+' || body[i] == '-') && body[i - 1] != 'e' && body[i - 1] != 'E') {
      split = i;
      break;
    }
  }
  const std::string_view realText = split == std::string_view::npos ? std::string_view("0") : body.substr(0, split);
  std::string imaginaryText(Trim(split == std::string_view::npos ? body : body.substr(split)));
  // A bare i stands for one: "i" leaves an empty text that becomes "1", and "-2-i" leaves "-" that
  // becomes "-1". PoleText writes a unit imaginary part this way, so its text can be typed back.
  if (imaginaryText.empty() || imaginaryText == "+" || imaginaryText == "-") imaginaryText += "1";
  const Reading real = ReadNumber(realText);
  const Reading imaginary = ReadNumber(imaginaryText);
  if (!real.value || !imaginary.value) {
    return {std::nullopt, texts::Format(texts::Msg::LabNotAPole, {Quoted(text)})};
  }
  return {std::complex<double>(*real.value, *imaginary.value), {}};
}

bool IsBack(std::string_view text) { return text == "m" || text == "M"; }

// No value means the way back was chosen. The bounds are checked on typed numbers only: the
// default is returned as it was passed, with all its digits, though the prompt shows it through
// Short with 6.
std::optional<double> AskNumber(pc::Pc& pc, std::string_view questionUtf8, double defaultValue, const Bounds& bounds) {
  for (;;) {
    const Answer answer = Ask(pc, WithDefault(questionUtf8, Short(defaultValue, 6)));
    if (answer.back) return std::nullopt;
    if (answer.text.empty()) {
      SayMessage(pc, "");
      return defaultValue;
    }
    const Reading reading = ReadNumber(answer.text);
    const std::string problem = Problem(reading, bounds);
    if (problem.empty()) {
      SayMessage(pc, "");
      return *reading.value;
    }
    SayMessage(pc, problem);
  }
}

// There are two levels of absence: an empty outer optional is the way back, while a MaybeNumber
// holding nothing is the answer "none". Callers must test the outer one first.
std::optional<MaybeNumber> AskNumberOrNone(pc::Pc& pc, std::string_view questionUtf8,
                                           std::optional<double> defaultValue, const Bounds& bounds) {
  for (;;) {
    const Answer answer =
        Ask(pc, WithDefault(questionUtf8, defaultValue ? Short(*defaultValue, 6) : texts::String(texts::Msg::LabNone)));
    if (answer.back) return std::nullopt;
    if (answer.text.empty()) {
      SayMessage(pc, "");
      return MaybeNumber{defaultValue};
    }
    // "nessuno" (none) in any language, the language's own word, or N.
    if (answer.text == "nessuno" || answer.text == texts::Text(texts::Msg::LabNone) || answer.text == "n" ||
        answer.text == "N") {
      SayMessage(pc, "");
      // The type is written out because a plain std::nullopt here would mean the way back.
      return MaybeNumber{std::nullopt};
    }
    const Reading reading = ReadNumber(answer.text);
    const std::string problem = Problem(reading, bounds);
    if (problem.empty()) {
      SayMessage(pc, "");
      return MaybeNumber{reading.value};
    }
    SayMessage(pc, problem + texts::String(texts::Msg::LabOrNone));
  }
}

std::optional<bool> AskYesNo(pc::Pc& pc, std::string_view questionUtf8, bool defaultValue) {
  for (;;) {
    // The language's letter of yes (S in Italian), and N.
    const std::string yes(texts::Text(texts::Msg::EndYes));
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char may hold. The text of yes must not be empty, as its first letter is read.
    const std::string smallYes(1, static_cast<char>(std::tolower(static_cast<unsigned char>(yes[0]))));
    const Answer answer =
        Ask(pc, texts::Format(texts::Msg::LabYesNo, {questionUtf8, defaultValue ? yes : std::string("N")}));
    if (answer.back) return std::nullopt;
    if (answer.text.empty()) {
      SayMessage(pc, "");
      return defaultValue;
    }
    if (answer.text == yes || answer.text == smallYes || answer.text == "N" || answer.text == "n") {
      SayMessage(pc, "");
      return answer.text == yes || answer.text == smallYes;
    }
    SayMessage(pc, texts::Format(texts::Msg::LabAnswerYesNo, {Quoted(answer.text), yes}));
  }
}

// The answer goes through ReadNumber, so "2.0" is accepted as 2. An empty line without a default
// gets no value from it and ends in the message that only names the range.
std::optional<int> AskChoice(pc::Pc& pc, std::string_view questionUtf8, int first, int last,
                             std::optional<int> defaultValue) {
  for (;;) {
    const std::string prompt =
        defaultValue ? WithDefault(questionUtf8, std::to_string(*defaultValue)) : std::string(questionUtf8) + "? ";
    const Answer answer =
        Ask(pc, prompt, texts::Text(defaultValue ? texts::Msg::LabDefaultHint : texts::Msg::LabChoiceHint));
    if (answer.back) return std::nullopt;
    if (answer.text.empty() && defaultValue) {
      SayMessage(pc, "");
      return *defaultValue;
    }
    const Reading reading = ReadNumber(answer.text);
    // The whole-number and range tests come before the cast to int, which would be undefined for a
    // number too large for it, such as 1e300.
    if (reading.value && *reading.value == std::floor(*reading.value) && *reading.value >= first &&
        *reading.value <= last) {
      SayMessage(pc, "");
      return static_cast<int>(*reading.value);
    }
    SayMessage(pc, answer.text.empty()
                       ? texts::Format(texts::Msg::LabChoose, {std::to_string(first), std::to_string(last)})
                       : texts::Format(texts::Msg::LabChooseNot,
                                       {Quoted(answer.text), std::to_string(first), std::to_string(last)}));
  }
}

// Unlike in AskNumber, an empty line puts the default through the same checks as a typed pole, so
// a default that fails them is refused as well.
std::optional<std::complex<double>> AskPole(pc::Pc& pc, std::string_view questionUtf8,
                                            std::complex<double> defaultValue) {
  for (;;) {
    const Answer answer = Ask(pc, WithDefault(questionUtf8, PoleText(defaultValue)));
    if (answer.back) return std::nullopt;
    const PoleReading reading = answer.text.empty() ? PoleReading{defaultValue, {}} : ReadPole(answer.text);
    if (!reading.value) {
      SayMessage(pc, reading.problem);
      continue;
    }
    const std::complex<double> pole = *reading.value;
    // The pole quoted back to three digits a part, so that the message keeps to its two rows.
    const std::string quoted = PoleText(pole, 3);
    // The imaginary axis is refused too: "2i" has a real part of 0.
    if (pole.real() >= 0) {
      SayMessage(pc, texts::Format(texts::Msg::LabPoleNotStable, {quoted}));
      continue;
    }
    // The limit is on the modulus, not on each part: -8000+8000i is refused, its modulus being
    // about 11314.
    if (std::abs(pole) > 1e4) {
      SayMessage(pc, texts::Format(texts::Msg::LabPoleTooBig, {quoted}));
      continue;
    }
    SayMessage(pc, "");
    return pole;
  }
}

std::optional<std::complex<double>> AskPoleInZ(pc::Pc& pc, std::string_view questionUtf8,
                                               std::complex<double> defaultValue) {
  for (;;) {
    const Answer answer = Ask(pc, WithDefault(questionUtf8, PoleText(defaultValue)));
    if (answer.back) return std::nullopt;
    const PoleReading reading = answer.text.empty() ? PoleReading{defaultValue, {}} : ReadPole(answer.text);
    if (!reading.value) {
      SayMessage(pc, reading.problem);
      continue;
    }
    const std::complex<double> pole = *reading.value;
    // The circle itself is excluded, so 1 and -1 are refused. The sign of the real part doesn't
    // matter here: 0.8 is accepted, though AskPole would refuse it.
    if (std::abs(pole) >= 1) {
      SayMessage(pc, texts::Format(texts::Msg::LabPoleOutsideCircle, {PoleText(pole, 3), Short(std::abs(pole), 3)}));
      continue;
    }
    SayMessage(pc, "");
    return pole;
  }
}

std::string PoleText(std::complex<double> pole, int digits) {
  std::string text = Short(pole.real(), digits);
  const std::string b = Short(std::fabs(pole.imag()), digits);
  // An imaginary part that is only the rounding of a computation is none.
  const bool real = std::fabs(pole.imag()) < 1e-9 * std::max(1.0, std::abs(pole));
  // With a modulus of 5 the threshold is 5e-9, so -5+1e-10i is written "-5". The test on b also
  // drops a part that Short rounds to "0", which would otherwise give "+0i".
  if (!real && b != "0") {
    // b comes from the absolute value, so the sign is written once, here. A coefficient of 1 is
    // left out: "-2+i".
    text += (pole.imag() > 0 ? "+" : "-") + (b == "1" ? std::string() : b) + "i";
  }
  return text;
}

}  // namespace lab
