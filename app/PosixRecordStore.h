// The folder of records on a POSIX file system: each file written to a temporary file made
// exclusively beside it, synced, renamed over the target, and the folder synced.
#pragma once

#include <filesystem>
#include <functional>

#include "records/RecordStore.h"

namespace app {

class PosixRecordStore : public records::RecordStore {
 public:
  // changed: told the name of each file written or removed (a host that keeps the folder in a
  // store of its own saves it then).
  explicit PosixRecordStore(std::filesystem::path folder, std::function<void(const std::string&)> changed = {})
      : folder_(std::move(folder)), changed_(std::move(changed)) {}

  bool Write(const std::string& name, std::string_view bytes, std::string* error) override;
  std::optional<std::vector<std::string>> List(std::string* error) override;
  std::optional<std::string> Read(const std::string& name, std::string* error) override;
  bool Remove(const std::string& name, std::string* error) override;

  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
  std::function<void(const std::string&)> changed_;
};

// A record file's bytes, up to the size a record may have; nothing, with a message naming the
// file, when it cannot be read or is too big.
std::optional<std::string> ReadRecordBytes(const std::filesystem::path& path, std::string* error);

}  // namespace app
