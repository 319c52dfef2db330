// The program's folder on the page: the browser's file system, saved to the browser's own
// store (IndexedDB) each time a file is replaced, created or removed, before the program goes on.
#pragma once

#include "frontends/posix/PosixFileStore.h"

namespace pc::web {

class WebFileStore : public posix::PosixFileStore {
 public:
  using PosixFileStore::PosixFileStore;

  // Like a disk's fsync: returns once the browser's store holds the new file.
  void Replace(const std::string& name, std::string_view bytes) override;
  bool Create(const std::string& name, std::string_view bytes) override;
  void Remove(const std::string& name) override;
};

}  // namespace pc::web
