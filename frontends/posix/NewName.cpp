// A written file given a name that nothing has yet.
#include "frontends/posix/NewName.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pc::posix {
namespace {

constexpr NamingWay kWays[] = {NamingWay::HardLink, NamingWay::RenameNoReplace, NamingWay::Placeholder};

// Whether a failure says that the disk or the system cannot name files this way, rather than
// that this name cannot be given.
bool IsWayMissing(int error) {
  return error == EPERM || error == EMLINK || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP ||
         error == EINVAL;
}

// The written file's links: 2 once a hard link to it is made.
nlink_t LinksOf(const std::filesystem::path& written) {
  struct stat status {};
  return stat(written.c_str(), &status) == 0 ? status.st_nlink : 0;
}

int ByHardLink(const std::filesystem::path& written, const std::filesystem::path& target) {
  if (link(written.c_str(), target.c_str()) != 0) {
    const int error = errno;
    // A network disk may report a link it made as failed (its answer lost, the call sent again):
    // the written file's second link tells.
    if (error == EEXIST || LinksOf(written) != 2) return error;
  }
  unlink(written.c_str());
  return 0;
}

int ByRenameNoReplace(const std::filesystem::path& written, const std::filesystem::path& target) {
#if defined(__GLIBC__) && defined(RENAME_NOREPLACE)
  if (renameat2(AT_FDCWD, written.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) return errno;
  return 0;
#else
  (void)written;
  (void)target;
  return ENOSYS;
#endif
}

int ByPlaceholder(const std::filesystem::path& written, const std::filesystem::path& target) {
  // With O_EXCL nothing that has the name is opened, a symbolic link included.
  int descriptor = -1;
  do {
    descriptor = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return errno;
  close(descriptor);
  // The name is this program's now: the written file replaces the empty one.
  if (rename(written.c_str(), target.c_str()) != 0) {
    const int error = errno;
    unlink(target.c_str());
    return error;
  }
  return 0;
}

}  // namespace

int GiveNewName(const std::filesystem::path& written, const std::filesystem::path& target, NamingWay way) {
  switch (way) {
    case NamingWay::HardLink:
      return ByHardLink(written, target);
    case NamingWay::RenameNoReplace:
      return ByRenameNoReplace(written, target);
    case NamingWay::Placeholder:
      return ByPlaceholder(written, target);
  }
  return ENOSYS;
}

int GiveNewName(const std::filesystem::path& written, const std::filesystem::path& target) {
  int error = ENOSYS;
  for (const NamingWay way : kWays) {
    error = GiveNewName(written, target, way);
    if (!IsWayMissing(error)) return error;
  }
  return error;
}

}  // namespace pc::posix
