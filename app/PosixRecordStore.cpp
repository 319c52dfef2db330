// Records on the disk, written whole or not at all.
#include "app/PosixRecordStore.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "records/RecordFile.h"

namespace app {
namespace {

// Readable by everyone, writable by the owner. It is set explicitly because mkstemp makes its file
// for the owner alone.
constexpr mode_t kFileMode = 0644;

// A name of the folder itself: no folders, nothing hidden (the temporary files begin with a point).
bool IsPlainName(const std::string& name) {
  // The empty test comes first because front() needs at least one character. The backslash is
  // refused along with the slash.
  return !name.empty() && name.front() != '.' && name.find_first_of("/\\") == std::string::npos;
}

// The code is a parameter, not read from errno here, because callers clean up first and those
// calls may change errno.
std::string Failure(const std::filesystem::path& path, const std::string& what, int code) {
  return path.string() + ": " + what + " (" + std::strerror(code) + ")";
}

// One write may take only part of the bytes: if 4 of 10 are taken, the next turn offers the
// remaining 6. A call interrupted by a signal before writing anything is simply repeated.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

// An existing record of this name is replaced. Until the rename the target is untouched, so any
// earlier failure leaves the old file as it was.
bool PosixRecordStore::Write(const std::string& name, std::string_view bytes, std::string* error) {
  const std::filesystem::path target = folder_ / name;
  if (!IsPlainName(name)) {
    *error = target.string() + ": nome di file non valido";
    return false;
  }
  std::error_code code;
  // A folder that already exists is not an error.
  std::filesystem::create_directories(folder_, code);
  if (code) {
    *error = folder_.string() + ": impossibile creare la cartella (" + code.message() + ")";
    return false;
  }
  // A name of its own for every write, made exclusively: two programs never share one.
  std::string temporary = (folder_ / ("." + name + ".XXXXXX")).string();
  // mkstemp overwrites the six X in place, so from here on temporary holds the real name, which
  // the rename and the clean-up use. The file lies in the target's own folder because a rename
  // cannot cross file systems.
  const int fd = mkstemp(temporary.data());
  if (fd < 0) {
    *error = Failure(target, "impossibile scriverlo", errno);
    return false;
  }
  // The failure code arrives by value, taken before close and unlink can overwrite errno.
  const auto drop = [&](const std::string& what, int failure) {
    ::close(fd);
    ::unlink(temporary.c_str());
    *error = Failure(target, what, failure);
    return false;
  };
  if (fchmod(fd, kFileMode) != 0 || !WriteAll(fd, bytes)) return drop("errore di scrittura", errno);
  // The bytes must be on the disk before the rename; otherwise a crash could leave the final name
  // on an incomplete file.
  if (fsync(fd) != 0) return drop("errore di scrittura", errno);
  // A late write error may show only here. drop is not used because the descriptor must not be
  // closed a second time.
  if (::close(fd) != 0) {
    const int failure = errno;
    ::unlink(temporary.c_str());
    *error = Failure(target, "errore di scrittura", failure);
    return false;
  }
  // rename swaps the name in one step: a reader finds either the old file or the new one, whole.
  if (std::rename(temporary.c_str(), target.c_str()) != 0) {
    const int failure = errno;
    ::unlink(temporary.c_str());
    *error = Failure(target, "impossibile sostituirlo", failure);
    return false;
  }
  // The new name must reach the disk too; a folder that cannot be synced still holds a whole file.
  const int folder = open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
  if (folder >= 0) {
    fsync(folder);
    ::close(folder);
  }
  // Called only after the rename, so the callback finds the new file under its final name.
  if (changed_) changed_(name);
  return true;
}

std::optional<std::vector<std::string>> PosixRecordStore::List(std::string* error) {
  std::vector<std::string> names;
  std::error_code code;
  // A folder not yet made is an empty list, not an error, since Write creates it on first use.
  if (!std::filesystem::exists(folder_, code)) return names;
  std::filesystem::directory_iterator entries(folder_, code);
  if (code) {
    *error = folder_.string() + ": impossibile leggere la cartella (" + code.message() + ")";
    return std::nullopt;
  }
  for (const std::filesystem::directory_entry& entry : entries) {
    const std::string name = entry.path().filename().string();
    // The name test also hides temporary files left by an interrupted write. An entry whose type
    // cannot be determined is skipped. The names keep the order the file system gives them.
    if (IsPlainName(name) && entry.is_regular_file(code)) names.push_back(name);
  }
  return names;
}

std::optional<std::string> PosixRecordStore::Read(const std::string& name, std::string* error) {
  if (!IsPlainName(name)) {
    *error = (folder_ / name).string() + ": nome di file non valido";
    return std::nullopt;
  }
  return ReadRecordBytes(folder_ / name, error);
}

bool PosixRecordStore::Remove(const std::string& name, std::string* error) {
  const std::filesystem::path target = folder_ / name;
  if (!IsPlainName(name)) {
    *error = target.string() + ": nome di file non valido";
    return false;
  }
  // A file already gone counts as removed, so removing twice succeeds, and changed_ is told both
  // times.
  if (::unlink(target.c_str()) != 0 && errno != ENOENT) {
    *error = Failure(target, "impossibile toglierlo", errno);
    return false;
  }
  if (changed_) changed_(name);
  return true;
}

std::optional<std::string> ReadRecordBytes(const std::filesystem::path& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::error_code code;
    *error = "file \"" + path.string() + "\": " + (std::filesystem::exists(path, code) ? "impossibile leggerlo" : "non esiste");
    return std::nullopt;
  }
  // One byte of room past the limit is what reveals a file that is too big without reading all of
  // it: with a limit of 4, a file of 4 bytes yields 4 and passes, while a longer one yields 5 and
  // is refused.
  std::string bytes(records::kMaxRecordBytes + 1, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Only bad() is tested, because a file shorter than the buffer normally ends the read with the
  // eof and fail bits set.
  if (in.bad()) {
    *error = "file \"" + path.string() + "\": errore di lettura";
    return std::nullopt;
  }
  // Cuts the buffer down to what was really read; an empty file gives an empty string, not a
  // failure.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (bytes.size() > records::kMaxRecordBytes) {
    *error = "file \"" + path.string() + "\": è troppo grande per una registrazione (più di " +
             std::to_string(records::kMaxRecordBytes >> 20) + " MiB)";
    return std::nullopt;
  }
  return bytes;
}

}  // namespace app
