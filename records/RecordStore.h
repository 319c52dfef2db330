// Where records are kept: a folder of files, each written whole or not at all, and never over
// another. The host says
// what the folder is (a folder of the disk, the browser's store).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace records {

// The folder of records, beside the ranking file.
inline constexpr const char* kRecordsFolder = "partite";

// What became of a new file.
enum class Creation {
  Made,       // it holds the bytes, whole
  NameTaken,  // something has the name already (another program's record, a link, a folder...)
  Failed,     // nothing is written; the reason is told
};

class RecordStore {
 public:
  virtual ~RecordStore() = default;
  // Writes a new file whole under a name that nothing has yet: whatever has it is never replaced
  // nor followed. On a failure nothing is there, with the reason in *error.
  virtual Creation Create(const std::string& name, std::string_view bytes, std::string* error) = 0;
  // The names of the files kept, in no particular order; nothing (with the reason) on a failure.
  // A folder not made yet holds no files.
  virtual std::optional<std::vector<std::string>> List(std::string* error) = 0;
  virtual std::optional<std::string> Read(const std::string& name, std::string* error) = 0;
  // The first maxBytes bytes of a file (all of a shorter one), as Read.
  virtual std::optional<std::string> ReadStart(const std::string& name, std::size_t maxBytes, std::string* error) {
    std::optional<std::string> bytes = Read(name, error);
    if (bytes && bytes->size() > maxBytes) bytes->resize(maxBytes);
    return bytes;
  }
  virtual bool Remove(const std::string& name, std::string* error) = 0;
};

}  // namespace records
