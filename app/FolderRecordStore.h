// The folder of records in the program's folder, on the host's store of files: each record
// written whole under a name nothing had, listed, read and removed.
#pragma once

#include <functional>
#include <string>

#include "platform/FileStore.h"
#include "records/RecordFile.h"
#include "records/RecordStore.h"

namespace app {

class FolderRecordStore : public records::RecordStore {
 public:
  // folder: the records' folder in the program's folder. written: told the name of each record
  // written (the page draws the plot of the last one then).
  explicit FolderRecordStore(pc::FileStore& files, std::string folder = records::kRecordsFolder,
                             std::function<void(const std::string&)> written = {})
      : files_(files), folder_(std::move(folder)), written_(std::move(written)) {}

  records::Creation Create(const std::string& name, std::string_view bytes, std::string* error) override;
  // Hidden files and symbolic links are not listed.
  std::optional<std::vector<std::string>> List(std::string* error) override;
  // At most a record's largest size; a bigger file is refused, naming it.
  std::optional<std::string> Read(const std::string& name, std::string* error) override;
  // Only the bytes asked for are read.
  std::optional<std::string> ReadStart(const std::string& name, std::size_t maxBytes, std::string* error) override;
  bool Remove(const std::string& name, std::string* error) override;

 private:
  std::string PathOf(const std::string& name) const { return folder_ + "/" + name; }

  pc::FileStore& files_;
  std::string folder_;
  std::function<void(const std::string&)> written_;
};

// A record file's bytes, up to the size a record may have; nothing, with a message naming the
// file, when it cannot be read or is too big.
std::optional<std::string> ReadRecordBytes(pc::FileStore& files, const std::string& name, std::string* error);

}  // namespace app
