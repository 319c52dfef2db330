// Sequential text files: reading items within limits, writing text, and the lock that lets
// copies of the program share a folder. The bytes come from and go to the frontend's store.
#include "platform/Files.h"

#include <cstring>

#include "platform/Cp437.h"
#include "platform/Errors.h"
#include "platform/NumberFormat.h"
#include "texts/Texts.h"

namespace pc {
namespace {

// Reads and writes one sequential file at a time through the store. Opening for input loads the
// bytes into memory, and the item readers then step over them with Peek, which looks without
// taking, and Advance, which takes a byte and keeps the line count and limits. Each reader skips
// to an item, collects it and takes the separator after it. Output gathers in memory and reaches
// the store only in CloseAll, which both opening methods also call first.
constexpr int kEndOfFileMark = 0x1A;

}  // namespace

void Files::CloseInput() {
  inputOpen_ = false;
  input_ = {};
  position_ = 0;
}

// Reports against name_, so the opening methods set name_ before their first check.
void Files::Fail(const std::string& what) const { FailForFile(name_, what); }

// Reports with its own name argument, since name_ belongs to file 1, which this leaves alone.
std::string Files::ReadBinary(const std::string& name, std::size_t maxBytes) const {
  if (!IsPlainFileName(name)) FailForFile(name, texts::String(texts::Msg::FilesBadName));
  return store_.Read(name, maxBytes).bytes;
}

void Files::OpenForInput(const std::string& name, InputLimits limits) {
  // This must come before name_ changes: pending output is stored under the old name.
  CloseAll();
  name_ = name;
  if (!IsPlainFileName(name)) Fail(texts::String(texts::Msg::FilesBadName));
  // One byte past the cap tells a file that is too long from one that is just long enough.
  const std::size_t cap = limits.fileBytes != 0 ? limits.fileBytes + 1 : kLargestInputBytes;
  input_ = store_.Read(name, cap);
  inputOpen_ = true;
  position_ = 0;
  limits_ = limits;
  bytesTaken_ = 0;
  lineBytes_ = 0;
  afterCr_ = false;
  currentLine_ = 1;
  itemLine_ = 0;
  // The mark is stepped over without Advance, so its three bytes count towards neither limit.
  if (input_.bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) position_ = 3;
}

void Files::OpenForOutput(const std::string& name) {
  CloseAll();
  name_ = name;
  if (!IsPlainFileName(name)) Fail(texts::String(texts::Msg::FilesBadName));
  output_.clear();
  outputOpen_ = true;
}

FileLock Files::Lock(const std::string& name) const {
  if (!IsPlainFileName(name)) FailForFile(name, texts::String(texts::Msg::FilesBadName));
  return store_.Lock(name, lockWaitMs_);
}

// Gives the next byte as 0 to 255, or -1 at the end. The end mark is not taken, so every later
// call also gives -1 and what follows the mark is never read.
int Files::Peek() {
  if (position_ == input_.bytes.size()) {
    // Running out of held bytes is the end of the file only if the store had no more to give.
    if (input_.more) Fail(texts::Format(texts::Msg::FilesTooLong, {std::to_string(input_.bytes.size())}));
    return -1;
  }
  // Without the unsigned cast, a byte FF could come out as -1 and pass for the end.
  const int c = static_cast<unsigned char>(input_.bytes[position_]);
  return c == kEndOfFileMark ? -1 : c;
}

// Takes the byte that Peek gave, counting lines and the limits.
void Files::Advance() {
  const char c = input_.bytes[position_++];
  if (limits_.fileBytes != 0 && ++bytesTaken_ > limits_.fileBytes) {
    Fail(texts::Format(texts::Msg::FilesTooLong, {std::to_string(limits_.fileBytes)}));
  }
  // CR counts the line at once and an LF right after it adds nothing, so CR LF is one line end
  // while LF LF is two.
  if (c == '\r' || (c == '\n' && !afterCr_)) ++currentLine_;
  afterCr_ = c == '\r';
  if (c == '\r' || c == '\n') {
    lineBytes_ = 0;
  } else if (limits_.lineBytes != 0 && ++lineBytes_ > limits_.lineBytes) {
    Fail(
        texts::Format(texts::Msg::FilesLineTooLong, {std::to_string(currentLine_), std::to_string(limits_.lineBytes)}));
  }
}

void Files::SkipLeading() {
  for (int c = Peek(); c == ' ' || c == '\t' || c == '\r' || c == '\n'; c = Peek()) Advance();
}

bool Files::SkipToNextItem() {
  if (!inputOpen_) Fail(texts::String(texts::Msg::FilesNotOpenForInput));
  SkipLeading();
  // Set after the skipping, so that errors name the line the item starts on and not the one the
  // last item ended on.
  itemLine_ = currentLine_;
  return Peek() >= 0;
}

// After an item: blanks, then at most one comma or one line end.
void Files::SkipSeparator() {
  while (Peek() == ' ' || Peek() == '\t') Advance();
  // Only one separator is taken, so "a,,b" reads as "a", an empty item and "b".
  if (Peek() == ',' || Peek() == '\n') {
    Advance();
  } else if (Peek() == '\r') {
    Advance();
    if (Peek() == '\n') Advance();
  }
}

std::string Files::ReadField(bool blankEnds) {
  if (!SkipToNextItem()) Fail(texts::Format(texts::Msg::FilesEndsEarly, {std::to_string(currentLine_)}));
  std::string field;
  for (int c = Peek(); c >= 0 && c != ',' && c != '\r' && c != '\n'; c = Peek()) {
    if (blankEnds && (c == ' ' || c == '\t')) break;
    // Tested before the byte is added: 1024 bytes pass and one more fails. Trailing blanks count
    // too, as they are trimmed only later.
    if (field.size() == kLongestItemBytes) {
      Fail(
          texts::Format(texts::Msg::FilesValueTooLong, {std::to_string(itemLine_), std::to_string(kLongestItemBytes)}));
    }
    field += static_cast<char>(c);
    Advance();
  }
  while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.pop_back();
  SkipSeparator();
  return field;
}

std::string Files::ReadString() {
  if (!SkipToNextItem()) Fail(texts::Format(texts::Msg::FilesEndsEarly, {std::to_string(currentLine_)}));
  // ReadField skips to the item again, which changes nothing because the position is already on
  // it.
  if (Peek() != '"') return ReadField(false);
  Advance();
  std::string text;
  // Commas and blanks are kept inside quotes, but a line end or the end of the file closes the
  // text even without a second quote.
  for (int c = Peek(); c >= 0 && c != '"' && c != '\r' && c != '\n'; c = Peek()) {
    if (text.size() == kLongestItemBytes) {
      Fail(texts::Format(texts::Msg::FilesTextTooLong, {std::to_string(itemLine_), std::to_string(kLongestItemBytes)}));
    }
    text += static_cast<char>(c);
    Advance();
  }
  if (Peek() == '"') Advance();
  SkipSeparator();
  return text;
}

float Files::ReadNumber() {
  const std::string field = ReadField(true);
  float value = 0;
  bool outOfRange = false;
  if (!ParseWholeNumber(field, &value, &outOfRange)) {
    Fail(texts::Format(texts::Msg::FilesBadNumber, {std::to_string(itemLine_), Cp437ToUtf8(field),
                                                    texts::Text(outOfRange ? texts::Msg::FilesBeyondSinglePrecision
                                                                           : texts::Msg::FilesNotANumber)}));
  }
  return value;
}

std::int16_t Files::ReadInteger() {
  const std::string field = ReadField(true);
  // For an empty field, field[0] is the string's terminating zero, so i stays 0 and digits becomes
  // false; a lone sign also leaves no digits. Both are reported below.
  std::size_t i = field[0] == '-' || field[0] == '+' ? 1 : 0;
  bool digits = i < field.size();
  long value = 0;
  for (; i < field.size() && digits; ++i) {
    digits = field[i] >= '0' && field[i] <= '9';
    // Growth stops once value passes 32768, so a long run of digits cannot overflow: the most it
    // reaches is 327689, which still fails the range test. 32768 itself must be held, since -32768
    // is allowed.
    if (digits && value <= 32768) value = value * 10 + (field[i] - '0');
  }
  if (field[0] == '-') value = -value;
  if (!digits || value < -32768 || value > 32767) {
    Fail(texts::Format(texts::Msg::FilesNotAnInteger, {std::to_string(itemLine_), Cp437ToUtf8(field)}));
  }
  return static_cast<std::int16_t>(value);
}

void Files::Write(std::string_view bytes) {
  if (!outputOpen_) Fail(texts::String(texts::Msg::FilesNotOpenForOutput));
  output_ += bytes;
}

void Files::CloseAll() {
  CloseInput();
  if (!outputOpen_) return;
  // Cleared before Replace, so if that throws, a later CloseAll does not try to store the text
  // again.
  outputOpen_ = false;
  const std::string text = std::move(output_);
  output_.clear();
  store_.Replace(name_, text);
}

}  // namespace pc
