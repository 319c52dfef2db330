// Sequential text files of the program's folder, opened as file 1 for reading or for writing; the
// folder itself is the frontend's (a FileStore).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/FileStore.h"

namespace pc {

// Caps on what is read of an input file, so that a huge or endless file is an error report
// rather than a program that fills its memory; 0 is no cap.
struct InputLimits {
  std::size_t lineBytes = 0;  // the longest line, its line end not counted
  std::size_t fileBytes = 0;  // the most bytes read from the file in all
};

class Files {
 public:
  explicit Files(FileStore& store) : store_(store) {}
  ~Files() = default;
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;

  // Opens file 1 for reading. A missing or unreadable file, or a folder or a device where the
  // file belongs, is the error report; so is, later, a read that fails or passes the limits.
  // A UTF-8 byte-order mark at the start, as some editors write, is skipped.
  void OpenForInput(const std::string& name, InputLimits limits = {});
  // The first maxBytes bytes of a file (all of a shorter one), for the binary formats; file 1
  // is left as it is. What follows them is never read. Fails as OpenForInput does.
  std::string ReadBinary(const std::string& name, std::size_t maxBytes) const;
  // Opens file 1 for writing. The text replaces the file only when it is closed, whole, so the
  // file is always either the old text or the whole new one (see FileStore::Replace).
  void OpenForOutput(const std::string& name);

  // Locks the named file against other programs that lock it so (another copy of the game in
  // the same folder, on this machine or, on a network disk with its lock service, another one),
  // waiting for their lock at most lockWaitMs. A lock that is still held then is the error
  // report; a host without locks gives no lock, as the program worked before.
  [[nodiscard]] FileLock Lock(const std::string& name) const;
  void SetLockWaitMs(int lockWaitMs) { lockWaitMs_ = lockWaitMs; }

  // Skips the blanks and line ends before the next item of the open input file; false when no
  // item is left. line() is then the line where it stopped.
  bool SkipToNextItem();
  // Items of the open input file. Items are separated by commas or line ends (blanks too, for
  // numbers); blanks and line ends before an item are skipped; a code 1A ends the file; CR LF,
  // LF and CR alone all end a line. A string is the text between double quotes, or, unquoted,
  // the text up to the next comma or line end without the blanks around it. An item of more
  // than kLongestItemBytes is the error report.
  std::string ReadString();
  float ReadNumber();
  // A whole number from -32768 to 32767.
  std::int16_t ReadInteger();
  // Line number (from 1) of the item read last, for error reports.
  int line() const { return itemLine_; }

  // Appends bytes to the open output file.
  void Write(std::string_view bytes);

  // Closes every open file; an output file replaces the old one now.
  void CloseAll();

  static constexpr std::size_t kLongestItemBytes = 1024;
  static constexpr int kDefaultLockWaitMs = 10000;
  // What is read of an input file with no cap of its own: far more than any file of the program.
  static constexpr std::size_t kLargestInputBytes = 1 << 20;

 private:
  [[noreturn]] void Fail(const std::string& what) const;
  void CloseInput();
  int Peek();
  void Advance();
  void SkipLeading();
  std::string ReadField(bool blankEnds);
  void SkipSeparator();

  FileStore& store_;
  std::string name_;  // name of the open file, as the program gave it

  bool inputOpen_ = false;
  FileStart input_;           // what was read of the input file
  std::size_t position_ = 0;  // next byte of input_.bytes
  InputLimits limits_;
  std::size_t bytesTaken_ = 0;  // bytes of the file taken so far
  std::size_t lineBytes_ = 0;   // bytes of the current line taken so far
  bool afterCr_ = false;        // the byte taken last was a CR
  int currentLine_ = 1;         // line of the next byte
  int itemLine_ = 0;

  bool outputOpen_ = false;
  std::string output_;  // the new text of the output file
  int lockWaitMs_ = kDefaultLockWaitMs;
};

}  // namespace pc
