// The store of a file named on the command line: the store of its folder, whose faults name the
// file by the path as it was typed ("/dev/zero", "a/b/sub"), never by its last part alone.
#pragma once

#include <string>
#include <utility>

#include "platform/Errors.h"
#include "platform/FileStore.h"

namespace app {

class TypedPathStore : public pc::FileStore {
 public:
  // folder: the store of the file's folder, which knows the file as name; path: as typed.
  TypedPathStore(pc::FileStore& folder, std::string name, std::string path)
      : folder_(folder), name_(std::move(name)), path_(std::move(path)) {}

  pc::FileStart Read(const std::string& name, std::size_t maxBytes) override {
    return Renamed([&] { return folder_.Read(name, maxBytes); });
  }
  void Replace(const std::string& name, std::string_view bytes) override {
    Renamed([&] { folder_.Replace(name, bytes); });
  }
  bool Create(const std::string& name, std::string_view bytes) override {
    return Renamed([&] { return folder_.Create(name, bytes); });
  }
  pc::FileLock Lock(const std::string& name, int waitMs) override {
    return Renamed([&] { return folder_.Lock(name, waitMs); });
  }
  std::vector<std::string> List(const std::string& folder) override {
    return Renamed([&] { return folder_.List(folder); });
  }
  void Remove(const std::string& name) override {
    Renamed([&] { folder_.Remove(name); });
  }

 private:
  // A fault of the file (not of another file, a lock file, say) told under the typed path.
  template <typename Call>
  auto Renamed(const Call& call) -> decltype(call()) {
    try {
      return call();
    } catch (const pc::FileError& fault) {
      if (fault.name() != name_) throw;
      throw pc::FileError(path_, fault.problem());
    }
  }

  pc::FileStore& folder_;
  std::string name_;
  std::string path_;
};

}  // namespace app
