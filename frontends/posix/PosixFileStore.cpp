// The program's folder on a POSIX host.
#include "frontends/posix/PosixFileStore.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "frontends/posix/NewName.h"
#include "platform/Errors.h"
#include "texts/Texts.h"

namespace pc::posix {
namespace {

// More links than this in a row is a loop, as the system itself counts.
constexpr int kMostLinks = 40;
// Tries at a temporary name before the folder is taken to refuse new files.
constexpr int kTemporaryNameTries = 100;
constexpr int kLockPollMs = 10;
constexpr mode_t kNewFileMode = 0644;   // less the umask, as any new file
constexpr mode_t kLockFileMode = 0666;  // less the umask: other users of the folder lock it too

// What the system says of a failure, in the player's language for the ones a player may meet.
std::string Reason(int error) {
  switch (error) {
    case ENOENT:
      return texts::String(texts::Msg::FilesNoSuchEntry);
    case EACCES:
      return texts::String(texts::Msg::FilesPermissionDenied);
    case EPERM:
      return texts::String(texts::Msg::FilesNotPermitted);
    case EISDIR:
      return texts::String(texts::Msg::FilesIsAFolder);
    case ENOTDIR:
      return texts::String(texts::Msg::FilesPathNotFolder);
    case EIO:
      return texts::String(texts::Msg::FilesInputOutput);
    case ENOSPC:
      return texts::String(texts::Msg::FilesDiskFull);
    case EDQUOT:
      return texts::String(texts::Msg::FilesQuotaExceeded);
    case EFBIG:
      return texts::String(texts::Msg::FilesFileTooLarge);
    case EROFS:
      return texts::String(texts::Msg::FilesReadOnlyDisk);
    case ELOOP:
      return texts::String(texts::Msg::FilesTooManyLinks);
    case ENAMETOOLONG:
      return texts::String(texts::Msg::FilesNameTooLong);
    case EMFILE:
    case ENFILE:
      return texts::String(texts::Msg::FilesTooManyOpen);
    case ENOMEM:
      return texts::String(texts::Msg::FilesOutOfMemory);
    default:
      return std::strerror(error);
  }
}

std::string WithReason(const std::string& what, int error) { return what + " (" + Reason(error) + ")"; }

double MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

void SleepMs(int ms) {
  timespec pause{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {}
}

// The file a name finally stands for: symbolic links followed to their last target, which may
// not exist yet. A file that is no link is its own target.
std::filesystem::path FinalTarget(const std::filesystem::path& path, const std::string& name) {
  std::filesystem::path target = path;
  for (int links = 0;; ++links) {
    struct stat status {};
    if (lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return target;
    if (links == kMostLinks) FailForFile(name, WithReason(texts::String(texts::Msg::FilesCannotFollowLink), ELOOP));
    char text[PATH_MAX];
    const ssize_t length = readlink(target.c_str(), text, sizeof text);
    if (length < 0) {
      const int error = errno;
      FailForFile(name, WithReason(texts::String(texts::Msg::FilesCannotFollowLink), error));
    }
    if (static_cast<std::size_t>(length) == sizeof text) {
      FailForFile(name, WithReason(texts::String(texts::Msg::FilesCannotFollowLink), ENAMETOOLONG));
    }
    const std::filesystem::path next(std::string(text, static_cast<std::size_t>(length)));
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
}

// Opens a file of the folder for reading, with its failures as the error report: a folder or
// a device where the file belongs is refused before anything is read (a named pipe would wait).
int OpenToRead(const std::filesystem::path& path, const std::string& name) {
  int descriptor = -1;
  do {
    descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) {
    const int error = errno;
    if (error == ENOENT) FailForFile(name, texts::String(texts::Msg::FilesNotExist));
    FailForFile(name, WithReason(texts::String(texts::Msg::FilesCannotRead), error));
  }
  struct stat status {};
  if (fstat(descriptor, &status) != 0) {
    const int error = errno;
    close(descriptor);
    FailForFile(name, WithReason(texts::String(texts::Msg::FilesCannotRead), error));
  }
  if (!S_ISREG(status.st_mode)) {
    close(descriptor);
    FailForFile(name, S_ISDIR(status.st_mode) ? texts::String(texts::Msg::FilesIsFolder)
                                              : texts::String(texts::Msg::FilesNotRegular));
  }
  fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  return descriptor;
}

// Reads up to size bytes; 0 at the end of the file, the error number negated on a failure.
long ReadSome(int descriptor, char* into, std::size_t size) {
  for (;;) {
    const ssize_t count = read(descriptor, into, size);
    if (count >= 0) return static_cast<long>(count);
    if (errno != EINTR) return -errno;
  }
}

// A name for a new file beside the target, "NAME.XXXXXX", different at every call.
std::string TemporaryName(const std::string& targetName) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::uint64_t counter = 0;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // Mixed (splitmix64) from the process, the time and a counter: names of copies started at
  // once differ, and a name taken meanwhile only costs another try.
  std::uint64_t mixed = (static_cast<std::uint64_t>(getpid()) << 40) ^ static_cast<std::uint64_t>(now.tv_nsec) ^
                        (static_cast<std::uint64_t>(now.tv_sec) << 20) ^ (++counter * 0x9E3779B97F4A7C15ULL);
  mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9ULL;
  mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBULL;
  mixed ^= mixed >> 31;
  std::string name = targetName + ".";
  for (int i = 0; i < 6; ++i, mixed /= 62) name += kLetters[mixed % 62];
  return name;
}

// True when the user has made the file read-only: no write permission for this program, or
// none for anyone (which the administrator, who may write anything, respects too).
bool IsReadOnly(const std::filesystem::path& path, const struct stat& status) {
  if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  return access(path.c_str(), W_OK) != 0 && errno == EACCES;
}

// Writes all of bytes; the error number on a failure, else 0.
int WriteAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = write(descriptor, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return count < 0 ? errno : EIO;
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return 0;
}

// A new file, created exclusively under a name of its own beside the target, with what the user
// gave the old file: its permissions and, where this program may give them, its owner and group.
int CreateTemporary(const std::filesystem::path& target, const struct stat* old, const std::string& name,
                    std::filesystem::path* temporaryPath) {
  const std::filesystem::path folder = target.parent_path();
  const std::string targetName = target.filename().string();
  int descriptor = -1;
  for (int tries = 0; descriptor < 0; ++tries) {
    *temporaryPath = folder / TemporaryName(targetName);
    descriptor = open(temporaryPath->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode);
    const int error = errno;
    if (descriptor < 0 && error != EINTR && (error != EEXIST || tries == kTemporaryNameTries)) {
      FailForFile(name, WithReason(texts::String(texts::Msg::FilesCannotWrite), error));
    }
  }
  if (old != nullptr) {
    fchmod(descriptor, old->st_mode & 0777);
    struct stat created {};
    if (fstat(descriptor, &created) == 0 && (created.st_uid != old->st_uid || created.st_gid != old->st_gid)) {
      if (fchown(descriptor, old->st_uid, old->st_gid) != 0 &&
          fchown(descriptor, static_cast<uid_t>(-1), old->st_gid) != 0) {
        // Neither is this program's to give: the new file stays its own.
      }
      fchmod(descriptor, old->st_mode & 0777);  // a change of owner may clear some bits
    }
  }
  return descriptor;
}

// The folder of a name in a folder of the program's ("partite/..."), made the first time: the
// records' folder of a new player.
void MakeFolderOf(const std::filesystem::path& programFolder, const std::string& name) {
  const std::size_t slash = name.find('/');
  if (slash == std::string::npos) return;
  const std::filesystem::path folder = programFolder / name.substr(0, slash);
  if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
    const int error = errno;
    FailForFile(name, WithReason(texts::String(texts::Msg::FilesCannotMakeFolder), error));
  }
}

// The bytes in a new file beside the target, synced to the disk: the new text must be on the
// disk before it takes the target's name. A network disk may report a failed write only when
// the file is closed.
std::filesystem::path WriteTemporary(const std::filesystem::path& target, const struct stat* old,
                                     std::string_view bytes, const std::string& name) {
  std::filesystem::path temporary;
  const int descriptor = CreateTemporary(target, old, name, &temporary);
  int error = WriteAll(descriptor, bytes);
  if (error == 0 && fsync(descriptor) != 0) error = errno;
  if (close(descriptor) != 0 && error == 0 && errno != EINTR) error = errno;
  if (error != 0) {
    unlink(temporary.c_str());
    FailForFile(name, WithReason(texts::String(texts::Msg::FilesWriteError), error));
  }
  return temporary;
}

// The new name must reach the disk too; a folder that cannot be synced still holds a whole file.
void SyncFolder(const std::filesystem::path& folder) {
  const int folderDescriptor = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderDescriptor >= 0) {
    fsync(folderDescriptor);
    close(folderDescriptor);
  }
}

}  // namespace

std::filesystem::path PosixFileStore::PathToRead(const std::string& name) const {
  std::filesystem::path own = folder_ / name;
  if (name.find('/') != std::string::npos) return own;  // the resources are plain names
  std::error_code error;
  if (std::filesystem::exists(own, error) || std::find(ownOnly_.begin(), ownOnly_.end(), name) != ownOnly_.end()) {
    return own;
  }
  for (const std::filesystem::path& folder : resources_) {
    std::filesystem::path resource = folder / name;
    if (std::filesystem::exists(resource, error)) return resource;
  }
  return own;
}

FileStart PosixFileStore::Read(const std::string& name, std::size_t maxBytes) {
  if (!IsFolderFileName(name)) FailForFile(name, texts::String(texts::Msg::FilesBadName));
  const int descriptor = OpenToRead(PathToRead(name), name);
  FileStart start;
  char chunk[16384];
  // One byte more than asked for tells whether the file goes on.
  while (start.bytes.size() <= maxBytes) {
    const long count = ReadSome(descriptor, chunk, std::min(sizeof chunk, maxBytes + 1 - start.bytes.size()));
    if (count < 0) {
      close(descriptor);
      FailForFile(name, WithReason(texts::String(texts::Msg::FilesReadError), static_cast<int>(-count)));
    }
    if (count == 0) break;
    start.bytes.append(chunk, static_cast<std::size_t>(count));
  }
  close(descriptor);
  if (start.bytes.size() > maxBytes) {
    start.bytes.resize(maxBytes);
    start.more = true;
  }
  return start;
}

void PosixFileStore::Replace(const std::string& name, std::string_view bytes) {
  if (!IsFolderFileName(name)) FailForFile(name, texts::String(texts::Msg::FilesBadName));
  MakeFolderOf(folder_, name);
  const std::filesystem::path target = FinalTarget(folder_ / name, name);
  struct stat old {};
  const bool replacing = stat(target.c_str(), &old) == 0;
  if (replacing) {
    if (S_ISDIR(old.st_mode)) FailForFile(name, texts::String(texts::Msg::FilesIsFolder));
    if (!S_ISREG(old.st_mode)) FailForFile(name, texts::String(texts::Msg::FilesNotRegular));
    if (IsReadOnly(target, old)) FailForFile(name, texts::String(texts::Msg::FilesReadOnly));
  }
  const std::filesystem::path temporary = WriteTemporary(target, replacing ? &old : nullptr, bytes, name);
  if (rename(temporary.c_str(), target.c_str()) != 0) {
    const int error = errno;
    unlink(temporary.c_str());
    FailForFile(name, WithReason(texts::String(texts::Msg::FilesCannotReplace), error));
  }
  SyncFolder(target.parent_path());
}

bool PosixFileStore::Create(const std::string& name, std::string_view bytes) {
  if (!IsFolderFileName(name)) FailForFile(name, texts::String(texts::Msg::FilesBadName));
  MakeFolderOf(folder_, name);
  // The name itself, never what a link there leads to.
  const std::filesystem::path target = folder_ / name;
  const std::filesystem::path temporary = WriteTemporary(target, nullptr, bytes, name);
  const int error = GiveNewName(temporary, target);
  if (error != 0) {
    unlink(temporary.c_str());
    if (error == EEXIST) return false;
    FailForFile(name, WithReason(texts::String(texts::Msg::FilesCannotCreate), error));
  }
  SyncFolder(target.parent_path());
  return true;
}

FileLock PosixFileStore::Lock(const std::string& name, int waitMs) {
  if (!IsPlainFileName(name)) FailForFile(name, texts::String(texts::Msg::FilesBadName));
  const std::filesystem::path target = FinalTarget(folder_ / name, name);
  const std::string lockName = target.filename().string() + ".lock";
  const std::filesystem::path lockPath = target.parent_path() / lockName;
  int descriptor = -1;
  do {
    // Read and write: a network disk locks only a file open for writing.
    descriptor = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, kLockFileMode);
    if (descriptor < 0 && errno == EACCES) descriptor = open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) {
    const int error = errno;
    FailForFile(name, WithReason(texts::Format(texts::Msg::FilesCannotOpenLock, {Quoted(lockName)}), error));
  }
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(descriptor);
    FailForFile(name, texts::Format(texts::Msg::FilesLockNotRegular, {Quoted(lockName)}));
  }
  const double startMs = MonotonicMs();
  for (;;) {
    if (flock(descriptor, LOCK_EX | LOCK_NB) == 0) return FileLock([descriptor] { close(descriptor); });
    const int error = errno;
    if (error == EINTR) continue;
    if (error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL) {
      close(descriptor);
      return FileLock();
    }
    if (error != EWOULDBLOCK) {
      close(descriptor);
      FailForFile(name, WithReason(texts::String(texts::Msg::FilesCannotLock), error));
    }
    if (MonotonicMs() - startMs >= waitMs) {
      close(descriptor);
      const std::string wait = waitMs % 1000 == 0
                                   ? texts::Format(texts::Msg::FilesSeconds, {std::to_string(waitMs / 1000)})
                                   : texts::Format(texts::Msg::FilesMilliseconds, {std::to_string(waitMs)});
      FailForFile(name, texts::Format(texts::Msg::FilesLockedByAnother, {Quoted(lockName), wait}));
    }
    SleepMs(kLockPollMs);
  }
}

std::vector<std::string> PosixFileStore::List(const std::string& folder) {
  if (!IsPlainFileName(folder)) FailForFile(folder, texts::String(texts::Msg::FilesBadFolderName));
  std::vector<std::string> names;
  std::error_code error;
  std::filesystem::directory_iterator entries(folder_ / folder, error);
  if (error == std::errc::no_such_file_or_directory) return names;
  if (error) FailForFile(folder, WithReason(texts::String(texts::Msg::FilesCannotReadFolder), error.value()));
  for (const std::filesystem::directory_entry& entry : entries) {
    // A symbolic link is none, whatever it leads to.
    std::error_code kind;
    if (entry.symlink_status(kind).type() == std::filesystem::file_type::regular) {
      names.push_back(entry.path().filename().string());
    }
  }
  return names;
}

void PosixFileStore::Remove(const std::string& name) {
  if (!IsFolderFileName(name)) FailForFile(name, texts::String(texts::Msg::FilesBadName));
  if (unlink((folder_ / name).c_str()) != 0 && errno != ENOENT) {
    const int error = errno;
    FailForFile(name, WithReason(texts::String(texts::Msg::FilesCannotDelete), error));
  }
}

}  // namespace pc::posix
