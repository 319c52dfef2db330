// The program's folder as the machine sees it: whole files read and replaced by name. The
// frontend provides it (a folder of the host for the headless runner and the window, the
// browser's own store on the page); the machine never touches the host's files itself.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// The lock of a file while it is read, changed and written back; released when this goes.
class FileLock {
 public:
  FileLock() = default;
  explicit FileLock(std::function<void()> release) : release_(std::move(release)) {}
  FileLock(FileLock&& other) noexcept : release_(std::move(other.release_)) { other.release_ = nullptr; }
  FileLock& operator=(FileLock&& other) noexcept {
    if (this != &other) {
      Release();
      release_ = std::move(other.release_);
      other.release_ = nullptr;
    }
    return *this;
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() { Release(); }

 private:
  void Release() {
    if (release_) release_();
    release_ = nullptr;
  }
  std::function<void()> release_;  // empty when no lock is held
};

// A file's name is taken as it stands, in the program's folder only: no folders, no device names.
inline bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of("/\\:") == std::string_view::npos;
}

// A name in the program's folder or in one folder of it ("partite/2026-12-24_15.04.22_Ada.csv"),
// each part a plain name.
inline bool IsFolderFileName(std::string_view name) {
  const std::size_t slash = name.find('/');
  if (slash == std::string_view::npos) return IsPlainFileName(name);
  return IsPlainFileName(name.substr(0, slash)) && IsPlainFileName(name.substr(slash + 1));
}

// The first bytes of a file.
struct FileStart {
  std::string bytes;  // at most the bytes asked for
  bool more = false;  // the file goes on after them
};

// Every failure is a PlatformError whose message names the file and says what went wrong. The
// machine's files are plain names of the program's folder; the program's other files (the records
// of the games) may also lie in one folder of it (IsFolderFileName), made when it is first written.
class FileStore {
 public:
  virtual ~FileStore() = default;

  // The first maxBytes bytes of a file of the program's folder (all of a shorter one); what
  // follows them is never read. A missing or unreadable file, or a folder or a device where the
  // file belongs, fails.
  virtual FileStart Read(const std::string& name, std::size_t maxBytes) = 0;

  // Replaces the file whole: afterwards it holds either its old bytes or all of the new ones,
  // never a part. On a failure the old file stays as it was.
  virtual void Replace(const std::string& name, std::string_view bytes) = 0;

  // Creates a file that is not there yet, whole: afterwards the name holds all of bytes, or on a
  // failure nothing. False, with nothing written, when anything has the name already (a file, a
  // folder, a symbolic link, even one that leads nowhere): it is never replaced nor followed. Two
  // programs creating one name at once: one has it, the other gets false.
  virtual bool Create(const std::string& name, std::string_view bytes) = 0;

  // Locks the file against other programs that lock it so, waiting for their lock at most
  // waitMs; a lock still held then fails. A host that cannot lock gives no lock.
  [[nodiscard]] virtual FileLock Lock(const std::string& name, int waitMs) = 0;

  // The names of the ordinary files of a folder of the program's folder, in no particular order
  // (a symbolic link is none); none when the folder is not there.
  virtual std::vector<std::string> List(const std::string& folder) = 0;

  // Removes a file; one that is not there is no failure.
  virtual void Remove(const std::string& name) = 0;
};

}  // namespace pc
