// The program's folder on a POSIX host (the headless runner, the window, and the browser's
// file system before it is saved to its store): files read through the system's own calls, a
// file replaced by a new one of a name of its own renamed over it, a new file that never takes the
// name of anything there, and locks between programs.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileStore.h"

namespace pc::posix {

class PosixFileStore : public FileStore {
 public:
  // folder: the program's own, read and written. resources: folders only read, searched in order
  // after it for a file to read that it does not hold; ownOnly: the names of the files the program
  // writes, which are read from its own folder alone.
  explicit PosixFileStore(std::filesystem::path folder = ".", std::vector<std::filesystem::path> resources = {},
                          std::vector<std::string> ownOnly = {})
      : folder_(std::move(folder)), resources_(std::move(resources)), ownOnly_(std::move(ownOnly)) {}

  // The program's folder first: a copy there is read before a resource folder's. A folder or a
  // device where the file belongs is refused before anything is read (a named pipe would wait).
  FileStart Read(const std::string& name, std::size_t maxBytes) override;
  // The new bytes go to a new file of a name of its own beside the name's final target (a
  // symbolic link stays one), created exclusively (a file or link already there is never written
  // through), with the old file's permissions; synced to the disk, then renamed over the target.
  // A read-only file is not replaced.
  void Replace(const std::string& name, std::string_view bytes) override;
  // The new bytes go to a new file of a name of its own, synced to the disk, which then takes the
  // name only if nothing has it (GiveNewName).
  bool Create(const std::string& name, std::string_view bytes) override;
  // An exclusive lock on the file NAME.lock beside the file's final target, created when missing
  // and never deleted; across processes and, on a network disk with its lock service, machines.
  // A file system without locks gives no lock, as the program worked before.
  FileLock Lock(const std::string& name, int waitMs) override;
  std::vector<std::string> List(const std::string& folder) override;
  void Remove(const std::string& name) override;

 private:
  std::filesystem::path PathToRead(const std::string& name) const;

  std::filesystem::path folder_;
  std::vector<std::filesystem::path> resources_;
  std::vector<std::string> ownOnly_;
};

}  // namespace pc::posix
