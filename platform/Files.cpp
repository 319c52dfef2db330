// Sequential text files: reading items, writing text, replacing a file only once it is whole,
// and the lock that lets copies of the program share a folder.
#include "platform/Files.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Cp437.h"
#include "platform/Errors.h"
#include "platform/NumberFormat.h"

namespace pc {
namespace {

constexpr int kEndOfFileMark = 0x1A;
// More links than this in a row is a loop, as the system itself counts.
constexpr int kMostLinks = 40;
// Tries at a temporary name before the folder is taken to refuse new files.
constexpr int kTemporaryNameTries = 100;
constexpr int kLockPollMs = 10;
constexpr mode_t kNewFileMode = 0644;   // less the umask, as any new file
constexpr mode_t kLockFileMode = 0666;  // less the umask: other users of the folder lock it too

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

[[noreturn]] void FailFor(const std::string& name, const std::string& what) {
  throw PlatformError("file " + Quoted(name) + ": " + what);
}

// A file name is taken as it stands, in the current folder only: no folders, no device names.
bool IsPlainName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of("/\\:") == std::string::npos;
}

// What the system says of a failure, in Italian for the ones a player may meet.
std::string Reason(int error) {
  switch (error) {
    case ENOENT: return "file o cartella inesistente";
    case EACCES: return "permesso negato";
    case EPERM: return "operazione non permessa";
    case EISDIR: return "è una cartella";
    case ENOTDIR: return "una parte del percorso non è una cartella";
    case EIO: return "errore di ingresso/uscita";
    case ENOSPC: return "disco pieno";
    case EDQUOT: return "spazio concesso esaurito";
    case EFBIG: return "file troppo grande";
    case EROFS: return "disco di sola lettura";
    case ELOOP: return "troppi collegamenti simbolici";
    case ENAMETOOLONG: return "nome troppo lungo";
    case EMFILE:
    case ENFILE: return "troppi file aperti";
    case ENOMEM: return "memoria esaurita";
    default: return std::strerror(error);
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
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

// The file a name finally stands for: symbolic links followed to their last target, which may
// not exist yet. A file that is no link is its own target.
std::filesystem::path FinalTarget(const std::filesystem::path& path, const std::string& name) {
  std::filesystem::path target = path;
  for (int links = 0;; ++links) {
    struct stat status {};
    if (lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return target;
    if (links == kMostLinks) FailFor(name, WithReason("impossibile seguire il collegamento", ELOOP));
    char text[PATH_MAX];
    const ssize_t length = readlink(target.c_str(), text, sizeof text);
    if (length < 0) {
      const int error = errno;
      FailFor(name, WithReason("impossibile seguire il collegamento", error));
    }
    if (static_cast<std::size_t>(length) == sizeof text) {
      FailFor(name, WithReason("impossibile seguire il collegamento", ENAMETOOLONG));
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
    if (error == ENOENT) FailFor(name, "non esiste");
    FailFor(name, WithReason("impossibile leggerlo", error));
  }
  struct stat status {};
  if (fstat(descriptor, &status) != 0) {
    const int error = errno;
    close(descriptor);
    FailFor(name, WithReason("impossibile leggerlo", error));
  }
  if (!S_ISREG(status.st_mode)) {
    close(descriptor);
    FailFor(name, S_ISDIR(status.st_mode) ? "è una cartella, non un file" : "non è un file ordinario");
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

}  // namespace

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0) close(descriptor_);
    descriptor_ = other.descriptor_;
    other.descriptor_ = -1;
  }
  return *this;
}

// Closing the lock file releases its lock.
FileLock::~FileLock() {
  if (descriptor_ >= 0) close(descriptor_);
}

// An output file still open at the end is dropped, never half-written over the old one.
Files::~Files() {
  CloseInput();
  DropOutput();
}

void Files::CloseInput() {
  if (input_ >= 0) close(input_);
  input_ = -1;
  bufferNext_ = bufferEnd_ = 0;
  inputEnded_ = true;
}

void Files::DropOutput() {
  if (output_ < 0) return;
  close(output_);
  output_ = -1;
  unlink(temporaryPath_.c_str());
}

void Files::Fail(const std::string& what) const { FailFor(name_, what); }

std::string Files::ReadBinary(const std::string& name, std::size_t maxBytes) const {
  if (!IsPlainName(name)) FailFor(name, "nome di file non valido");
  const int descriptor = OpenToRead(folder_ / name, name);
  std::string bytes;
  char chunk[16384];
  while (bytes.size() < maxBytes) {
    const long count = ReadSome(descriptor, chunk, std::min(sizeof chunk, maxBytes - bytes.size()));
    if (count < 0) {
      close(descriptor);
      FailFor(name, WithReason("errore di lettura", static_cast<int>(-count)));
    }
    if (count == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(count));
  }
  close(descriptor);
  return bytes;
}

void Files::OpenForInput(const std::string& name, InputLimits limits) {
  CloseAll();
  name_ = name;
  if (!IsPlainName(name)) Fail("nome di file non valido");
  input_ = OpenToRead(folder_ / name, name);
  limits_ = limits;
  inputEnded_ = false;
  bytesTaken_ = 0;
  lineBytes_ = 0;
  afterCr_ = false;
  currentLine_ = 1;
  itemLine_ = 0;
  Refill();
  if (bufferEnd_ >= 3 && std::memcmp(buffer_, "\xEF\xBB\xBF", 3) == 0) bufferNext_ = 3;
}

void Files::OpenForOutput(const std::string& name) {
  CloseAll();
  name_ = name;
  if (!IsPlainName(name)) Fail("nome di file non valido");
  outputPath_ = FinalTarget(folder_ / name, name);
  struct stat old {};
  const bool replacing = stat(outputPath_.c_str(), &old) == 0;
  if (replacing) {
    if (S_ISDIR(old.st_mode)) Fail("è una cartella, non un file");
    if (!S_ISREG(old.st_mode)) Fail("non è un file ordinario");
    if (IsReadOnly(outputPath_, old)) Fail("è di sola lettura: non lo sostituisco");
  }
  // A name of its own, created here and now: a file or link already there is never written
  // through, and another copy of the program writing at the same time has its own.
  const std::filesystem::path folder = outputPath_.parent_path();
  const std::string targetName = outputPath_.filename().string();
  for (int tries = 0; output_ < 0; ++tries) {
    temporaryPath_ = folder / TemporaryName(targetName);
    output_ = open(temporaryPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode);
    const int error = errno;
    if (output_ < 0 && error != EINTR && (error != EEXIST || tries == kTemporaryNameTries)) {
      Fail(WithReason("impossibile scriverlo", error));
    }
  }
  if (replacing) {
    // The new file keeps what the user gave the old one: its permissions and, where this
    // program may give them, its owner and group.
    fchmod(output_, old.st_mode & 0777);
    struct stat created {};
    if (fstat(output_, &created) == 0 && (created.st_uid != old.st_uid || created.st_gid != old.st_gid)) {
      if (fchown(output_, old.st_uid, old.st_gid) != 0 && fchown(output_, static_cast<uid_t>(-1), old.st_gid) != 0) {
        // Neither is this program's to give: the new file stays its own.
      }
      fchmod(output_, old.st_mode & 0777);  // a change of owner may clear some bits
    }
  }
}

FileLock Files::Lock(const std::string& name) const {
  if (!IsPlainName(name)) FailFor(name, "nome di file non valido");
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
    FailFor(name, WithReason("impossibile aprire il file di blocco " + Quoted(lockName), error));
  }
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(descriptor);
    FailFor(name, "il file di blocco " + Quoted(lockName) + " non è un file ordinario");
  }
  const double startMs = MonotonicMs();
  for (;;) {
    if (flock(descriptor, LOCK_EX | LOCK_NB) == 0) return FileLock(descriptor);
    const int error = errno;
    if (error == EINTR) continue;
    if (error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL) {
      close(descriptor);
      return FileLock();
    }
    if (error != EWOULDBLOCK) {
      close(descriptor);
      FailFor(name, WithReason("impossibile bloccarlo", error));
    }
    if (MonotonicMs() - startMs >= lockWaitMs_) {
      close(descriptor);
      const std::string wait = lockWaitMs_ % 1000 == 0 ? std::to_string(lockWaitMs_ / 1000) + " secondi"
                                                       : std::to_string(lockWaitMs_) + " millisecondi";
      FailFor(name, "bloccato da un altro programma (" + Quoted(lockName) + ") da più di " + wait);
    }
    SleepMs(kLockPollMs);
  }
}

void Files::Refill() {
  if (inputEnded_ || input_ < 0) return;
  const long count = ReadSome(input_, buffer_, sizeof buffer_);
  if (count < 0) {
    const int error = static_cast<int>(-count);
    CloseInput();
    Fail(WithReason("errore di lettura", error));
  }
  bufferNext_ = 0;
  bufferEnd_ = static_cast<std::size_t>(count);
  if (count == 0) inputEnded_ = true;
}

int Files::Peek() {
  if (bufferNext_ == bufferEnd_) Refill();
  if (bufferNext_ == bufferEnd_) return -1;
  const int c = static_cast<unsigned char>(buffer_[bufferNext_]);
  return c == kEndOfFileMark ? -1 : c;
}

// Takes the byte that Peek gave, counting lines and the limits.
void Files::Advance() {
  const char c = buffer_[bufferNext_++];
  if (limits_.fileBytes != 0 && ++bytesTaken_ > limits_.fileBytes) {
    Fail("è troppo lungo (più di " + std::to_string(limits_.fileBytes) + " byte)");
  }
  if (c == '\r' || (c == '\n' && !afterCr_)) ++currentLine_;
  afterCr_ = c == '\r';
  if (c == '\r' || c == '\n') {
    lineBytes_ = 0;
  } else if (limits_.lineBytes != 0 && ++lineBytes_ > limits_.lineBytes) {
    Fail("riga " + std::to_string(currentLine_) + ": più lunga di " + std::to_string(limits_.lineBytes) + " byte");
  }
}

void Files::SkipLeading() {
  for (int c = Peek(); c == ' ' || c == '\t' || c == '\r' || c == '\n'; c = Peek()) Advance();
}

bool Files::SkipToNextItem() {
  if (input_ < 0) Fail("non aperto in lettura");
  SkipLeading();
  itemLine_ = currentLine_;
  return Peek() >= 0;
}

// After an item: blanks, then at most one comma or one line end.
void Files::SkipSeparator() {
  while (Peek() == ' ' || Peek() == '\t') Advance();
  if (Peek() == ',' || Peek() == '\n') {
    Advance();
  } else if (Peek() == '\r') {
    Advance();
    if (Peek() == '\n') Advance();
  }
}

std::string Files::ReadField(bool blankEnds) {
  if (!SkipToNextItem()) Fail("finisce prima del previsto (riga " + std::to_string(currentLine_) + ")");
  std::string field;
  for (int c = Peek(); c >= 0 && c != ',' && c != '\r' && c != '\n'; c = Peek()) {
    if (blankEnds && (c == ' ' || c == '\t')) break;
    if (field.size() == kLongestItemBytes) {
      Fail("riga " + std::to_string(itemLine_) + ": un valore più lungo di " + std::to_string(kLongestItemBytes) +
           " byte");
    }
    field += static_cast<char>(c);
    Advance();
  }
  while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.pop_back();
  SkipSeparator();
  return field;
}

std::string Files::ReadString() {
  if (!SkipToNextItem()) Fail("finisce prima del previsto (riga " + std::to_string(currentLine_) + ")");
  if (Peek() != '"') return ReadField(false);
  Advance();
  std::string text;
  for (int c = Peek(); c >= 0 && c != '"' && c != '\r' && c != '\n'; c = Peek()) {
    if (text.size() == kLongestItemBytes) {
      Fail("riga " + std::to_string(itemLine_) + ": un testo più lungo di " + std::to_string(kLongestItemBytes) +
           " byte");
    }
    text += static_cast<char>(c);
    Advance();
  }
  if (Peek() == '"') Advance();
  SkipSeparator();
  return text;
}

float Files::ReadNumber() {
  const std::string field = ReadField(true);
  float value = 0;
  if (!ParseWholeNumber(field, &value)) {
    Fail("riga " + std::to_string(itemLine_) + ": \"" + Cp437ToUtf8(field) + "\" non è un numero");
  }
  return value;
}

std::int16_t Files::ReadInteger() {
  const std::string field = ReadField(true);
  std::size_t i = field[0] == '-' || field[0] == '+' ? 1 : 0;
  bool digits = i < field.size();
  long value = 0;
  for (; i < field.size() && digits; ++i) {
    digits = field[i] >= '0' && field[i] <= '9';
    if (digits && value <= 32768) value = value * 10 + (field[i] - '0');
  }
  if (field[0] == '-') value = -value;
  if (!digits || value < -32768 || value > 32767) {
    Fail("riga " + std::to_string(itemLine_) + ": \"" + Cp437ToUtf8(field) +
         "\" non è un intero da -32768 a 32767");
  }
  return static_cast<std::int16_t>(value);
}

void Files::Write(std::string_view bytes) {
  if (output_ < 0) Fail("non aperto in scrittura");
  while (!bytes.empty()) {
    const ssize_t count = write(output_, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      const int error = count < 0 ? errno : EIO;
      DropOutput();
      Fail(WithReason("errore di scrittura", error));
    }
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
}

void Files::CloseAll() {
  CloseInput();
  if (output_ < 0) return;
  // The new text must be on the disk before it takes the old file's name; a network disk may
  // report a failed write only when the file is closed.
  if (fsync(output_) != 0) {
    const int error = errno;
    DropOutput();
    Fail(WithReason("errore di scrittura", error));
  }
  const int closed = close(output_);
  output_ = -1;
  if (closed != 0 && errno != EINTR) {
    const int error = errno;
    unlink(temporaryPath_.c_str());
    Fail(WithReason("errore di scrittura", error));
  }
  if (rename(temporaryPath_.c_str(), outputPath_.c_str()) != 0) {
    const int error = errno;
    unlink(temporaryPath_.c_str());
    Fail(WithReason("impossibile sostituirlo", error));
  }
  // The new name must reach the disk too; a folder that cannot be synced still holds a whole file.
  const std::filesystem::path folder = outputPath_.parent_path();
  const int folderDescriptor = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderDescriptor >= 0) {
    fsync(folderDescriptor);
    close(folderDescriptor);
  }
  if (onReplaced_) onReplaced_(name_);
}

}  // namespace pc
