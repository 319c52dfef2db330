// Sequential text files in the program's folder, opened as file 1 for reading or for writing;
// files to read are also looked for in read-only resource folders.
#pragma once

#include <cstdint>
#include <filesystem>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

class Files {
 public:
  explicit Files(std::filesystem::path folder = ".") : folder_(std::move(folder)) {}
  ~Files();

  // Opens file 1 for reading; a missing or unreadable file is the error report.
  void OpenForInput(const std::string& name);
  // The whole of a file as bytes, for the binary formats; file 1 is left as it is. A missing
  // or unreadable file is the error report.
  std::string ReadBinary(const std::string& name) const;
  // Opens file 1 for writing. The text goes to a temporary file beside it, which replaces the
  // file only when it is closed, so the file is always either the old text or the whole new one.
  void OpenForOutput(const std::string& name);

  // Items of the open input file. Items are separated by commas or line ends (blanks too, for
  // numbers); blanks and line ends before an item are skipped; a code 1A ends the file.
  // A string is the text between double quotes, or, unquoted, the text up to the next comma or
  // line end without the blanks around it.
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

  const std::filesystem::path& folder() const { return folder_; }

  // Folders searched in order, after the program's own, for a file to read that the program's
  // folder does not hold; nothing is ever written there. The names in ownOnly (the files the
  // program writes) are read from its own folder alone.
  void SetResourceFolders(std::vector<std::filesystem::path> folders, std::vector<std::string> ownOnly) {
    resourceFolders_ = std::move(folders);
    ownOnly_ = std::move(ownOnly);
  }

  // Called with the file's name each time an output file has replaced the old one, so that a
  // host whose folder lives in a store of its own can save it there.
  void SetReplacedHandler(std::function<void(const std::string&)> handler) { onReplaced_ = std::move(handler); }

 private:
  [[noreturn]] void Fail(const std::string& what) const;
  void DropOutput();
  std::filesystem::path PathToRead(const std::string& name) const;
  int Peek() const;
  void SkipLeading();
  std::string ReadField(bool blankEnds);
  void SkipSeparator();

  std::filesystem::path folder_;
  std::vector<std::filesystem::path> resourceFolders_;
  std::vector<std::string> ownOnly_;
  std::string name_;         // name of the open file, as the program gave it
  std::string input_;        // the whole input file
  std::size_t position_ = 0; // next byte of input_
  int currentLine_ = 1;      // line of input_[position_]
  int itemLine_ = 0;
  bool inputOpen_ = false;
  std::FILE* output_ = nullptr;
  std::filesystem::path outputPath_;
  std::filesystem::path temporaryPath_;
  std::function<void(const std::string&)> onReplaced_;
};

}  // namespace pc
