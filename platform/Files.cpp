// Sequential text files: reading items, writing text, and replacing a file only once it is whole.
#include "platform/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "platform/Cp437.h"
#include "platform/Errors.h"
#include "platform/NumberFormat.h"

namespace pc {
namespace {

constexpr int kEndOfFileMark = 0x1A;

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// A file name is taken as it stands, in the current folder only: no folders, no device names.
bool IsPlainName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of("/\\:") == std::string::npos;
}

}  // namespace

// An output file still open at the end is dropped, never half-written over the old one.
Files::~Files() { DropOutput(); }

void Files::DropOutput() {
  if (output_ == nullptr) return;
  std::fclose(output_);
  output_ = nullptr;
  std::error_code ignored;
  std::filesystem::remove(temporaryPath_, ignored);
}

void Files::Fail(const std::string& what) const {
  throw PlatformError("file " + Quoted(name_) + ": " + what);
}

// The program's folder first: a copy there is read before the resource folder's.
std::filesystem::path Files::PathToRead(const std::string& name) const {
  std::filesystem::path own = folder_ / name;
  std::error_code error;
  if (std::filesystem::exists(own, error) || std::find(ownOnly_.begin(), ownOnly_.end(), name) != ownOnly_.end()) {
    return own;
  }
  for (const std::filesystem::path& folder : resourceFolders_) {
    std::filesystem::path resource = folder / name;
    if (std::filesystem::exists(resource, error)) return resource;
  }
  return own;
}

std::string Files::ReadBinary(const std::string& name) const {
  const auto fail = [&name](const std::string& what) { throw PlatformError("file " + Quoted(name) + ": " + what); };
  if (!IsPlainName(name)) fail("nome di file non valido");
  const std::filesystem::path path = PathToRead(name);
  std::ifstream in(path, std::ios::binary);
  if (!in) fail(std::filesystem::exists(path) ? "impossibile leggerlo" : "non esiste");
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) fail("errore di lettura");
  return bytes;
}

void Files::OpenForInput(const std::string& name) {
  CloseAll();
  name_ = name;
  input_ = ReadBinary(name);
  position_ = 0;
  currentLine_ = 1;
  itemLine_ = 0;
  inputOpen_ = true;
}

void Files::OpenForOutput(const std::string& name) {
  CloseAll();
  name_ = name;
  if (!IsPlainName(name)) Fail("nome di file non valido");
  outputPath_ = folder_ / name;
  temporaryPath_ = folder_ / (name + ".tmp");
  output_ = std::fopen(temporaryPath_.c_str(), "wb");
  if (output_ == nullptr) Fail(std::string("impossibile scriverlo (") + std::strerror(errno) + ")");
}

int Files::Peek() const {
  if (position_ >= input_.size()) return -1;
  const int c = static_cast<unsigned char>(input_[position_]);
  return c == kEndOfFileMark ? -1 : c;
}

void Files::SkipLeading() {
  for (int c = Peek(); c == ' ' || c == '\t' || c == '\r' || c == '\n'; c = Peek()) {
    if (c == '\n') ++currentLine_;
    ++position_;
  }
}

// After an item: blanks, then at most one comma or one line end.
void Files::SkipSeparator() {
  while (Peek() == ' ' || Peek() == '\t') ++position_;
  if (Peek() == ',') {
    ++position_;
  } else if (Peek() == '\r') {
    ++position_;
    if (Peek() == '\n') {
      ++position_;
      ++currentLine_;
    }
  } else if (Peek() == '\n') {
    ++position_;
    ++currentLine_;
  }
}

std::string Files::ReadField(bool blankEnds) {
  if (!inputOpen_) Fail("non aperto in lettura");
  SkipLeading();
  itemLine_ = currentLine_;
  if (Peek() < 0) Fail("finisce prima del previsto (riga " + std::to_string(currentLine_) + ")");
  std::string field;
  for (int c = Peek(); c >= 0 && c != ',' && c != '\r' && c != '\n'; c = Peek()) {
    if (blankEnds && (c == ' ' || c == '\t')) break;
    field += static_cast<char>(c);
    ++position_;
  }
  while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.pop_back();
  SkipSeparator();
  return field;
}

std::string Files::ReadString() {
  if (!inputOpen_) Fail("non aperto in lettura");
  SkipLeading();
  if (Peek() != '"') return ReadField(false);
  itemLine_ = currentLine_;
  ++position_;
  std::string text;
  for (int c = Peek(); c >= 0 && c != '"' && c != '\r' && c != '\n'; c = Peek()) {
    text += static_cast<char>(c);
    ++position_;
  }
  if (Peek() == '"') ++position_;
  SkipSeparator();
  return text;
}

float Files::ReadNumber() {
  const std::string field = ReadField(true);
  float value = 0;
  if (!ParseWholeNumber(field, &value)) {
    Fail("riga " + std::to_string(itemLine_) + ": \"" + Cp437ToUtf8(field) + "\" non è un numero");
  }
  return value;
}

std::int16_t Files::ReadInteger() {
  const std::string field = ReadField(true);
  std::size_t i = field[0] == '-' || field[0] == '+' ? 1 : 0;
  bool digits = i < field.size();
  long value = 0;
  for (; i < field.size() && digits; ++i) {
    digits = field[i] >= '0' && field[i] <= '9';
    if (digits && value <= 32768) value = value * 10 + (field[i] - '0');
  }
  if (field[0] == '-') value = -value;
  if (!digits || value < -32768 || value > 32767) {
    Fail("riga " + std::to_string(itemLine_) + ": \"" + Cp437ToUtf8(field) +
         "\" non è un intero da -32768 a 32767");
  }
  return static_cast<std::int16_t>(value);
}

void Files::Write(std::string_view bytes) {
  if (output_ == nullptr) Fail("non aperto in scrittura");
  if (std::fwrite(bytes.data(), 1, bytes.size(), output_) != bytes.size()) {
    const int error = errno;
    DropOutput();
    Fail(std::string("errore di scrittura (") + std::strerror(error) + ")");
  }
}

void Files::CloseAll() {
  inputOpen_ = false;
  input_.clear();
  if (output_ == nullptr) return;
  // The new text must be on the disk before it takes the old file's name.
  if (std::fflush(output_) != 0 || fsync(fileno(output_)) != 0) {
    const int error = errno;
    DropOutput();
    Fail(std::string("errore di scrittura (") + std::strerror(error) + ")");
  }
  std::fclose(output_);
  output_ = nullptr;
  std::error_code error;
  std::filesystem::rename(temporaryPath_, outputPath_, error);
  if (error) {
    std::error_code ignored;
    std::filesystem::remove(temporaryPath_, ignored);
    Fail("impossibile sostituirlo (" + error.message() + ")");
  }
  // The new name must reach the disk too; a folder that cannot be synced still holds a whole file.
  const int folder = open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
  if (onReplaced_) onReplaced_(name_);
}

}  // namespace pc
