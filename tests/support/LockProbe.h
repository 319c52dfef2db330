// Whether the lock of a file could be taken now by another program.
#pragma once

#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace testing_support {

// True when another open file of lockPath gets its exclusive lock at once (flock locks exclude
// each other between open files, also within one process), or when there is no lock file.
inline bool LockIsFree(const std::filesystem::path& lockPath) {
  const int descriptor = open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return true;
  const bool taken = flock(descriptor, LOCK_EX | LOCK_NB) == 0;
  close(descriptor);
  return taken;
}

}  // namespace testing_support
