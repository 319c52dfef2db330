// The player's folder and the resource folder: finding them, and making the player's ready.
#include "app/DataFolders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "app/BuildFolders.h"
#include "game/Game.h"
#include "platform/Errors.h"
#include "records/RecordStore.h"
#include "texts/Texts.h"

namespace app {

using texts::Msg;
namespace {

namespace fs = std::filesystem;

constexpr const char* kFolderName = "palindreto";

bool IsFolder(const fs::path& path) {
  std::error_code ignored;
  return !path.empty() && fs::is_directory(path, ignored);
}

bool IsRegularFile(const fs::path& path) {
  std::error_code ignored;
  return fs::is_regular_file(fs::symlink_status(path, ignored));
}

// Through the file's descriptor, as WriteNewFile writes: no C++ stream in the browser's programs.
std::optional<std::string> ReadWhole(const fs::path& path) {
  const int file = open(path.c_str(), O_RDONLY);
  if (file < 0) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(file, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      close(file);
      return std::nullopt;
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  close(file);
  return bytes;
}

bool SameFolder(const fs::path& a, const fs::path& b) {
  std::error_code ignored;
  return fs::equivalent(a, b, ignored);
}

// Writes bytes to a new file and makes it reach the disk.
bool WriteNewFile(const fs::path& path, const std::string& bytes) {
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (file < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = write(file, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      const int failure = errno;
      close(file);
      errno = failure;
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  const bool synced = fsync(file) == 0;
  const int failure = errno;
  const bool closed = close(file) == 0;
  if (!synced) errno = failure;
  return synced && closed;
}

// Puts a whole copy of source at target, unless target exists: the copy is written beside it
// under a name of its own and only then takes the target's name, which it never takes from a
// file already there.
bool CopyIfAbsent(const fs::path& source, const fs::path& target, std::string* error) {
  const auto bytes = ReadWhole(source);
  if (!bytes) {
    *error = pc::FileMessage(source.string(), std::string(texts::Text(Msg::AppCannotRead)));
    return false;
  }
  const fs::path temporary = target.string() + "." + std::to_string(getpid()) + ".tmp";
  std::error_code ignored;
  fs::remove(temporary, ignored);
  if (!WriteNewFile(temporary, *bytes)) {
    *error = pc::FileMessage(target.string(), texts::Format(Msg::AppCannotWrite, {std::strerror(errno)}));
    fs::remove(temporary, ignored);
    return false;
  }
  bool placed = link(temporary.c_str(), target.c_str()) == 0;
  if (!placed && errno != EEXIST) {
    // A file system without hard links: the check and the rename are as close as they come.
    std::error_code code;
    if (!fs::exists(fs::symlink_status(target, ignored))) fs::rename(temporary, target, code);
    if (code) {
      *error = pc::FileMessage(target.string(), texts::Format(Msg::AppCannotWrite, {code.message()}));
      fs::remove(temporary, ignored);
      return false;
    }
    placed = true;
  }
  fs::remove(temporary, ignored);
  if (placed) {
    const int folder = open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    if (folder >= 0) {
      fsync(folder);
      close(folder);
    }
  }
  return true;
}

// Copies of the resources in the player's folder that are the same as the resource: earlier
// versions refreshed them there at every start. Another file of the same name is the player's.
void RemoveCopiesOfResources(const fs::path& own, const fs::path& resources) {
  if (!IsFolder(resources) || SameFolder(own, resources)) return;
  std::error_code code;
  for (fs::directory_iterator entry(resources, code), end; !code && entry != end; entry.increment(code)) {
    const fs::path name = entry->path().filename();
    if (name == game::kRankingFileName || !IsRegularFile(entry->path())) continue;
    const fs::path copy = own / name;
    if (!IsRegularFile(copy)) continue;
    const auto copied = ReadWhole(copy);
    if (copied && copied == ReadWhole(entry->path())) {
      std::error_code ignored;
      fs::remove(copy, ignored);
    }
  }
}

// The program's folder in a base folder of the desktop's: xdgHome when set, else home/underHome.
// Both must be absolute paths: a relative one would make the folder depend on where the program
// was started.
std::optional<fs::path> ProgramFolder(const char* xdgHome, const char* home, const fs::path& underHome) {
  if (xdgHome != nullptr && fs::path(xdgHome).is_absolute()) return fs::path(xdgHome) / kFolderName;
  if (home != nullptr && fs::path(home).is_absolute()) return fs::path(home) / underHome / kFolderName;
  return std::nullopt;
}

}  // namespace

ResourcePlaces BuiltInResourcePlaces(const std::string& given) {
  return ResourcePlaces{given, kInstalledResourceFolder, kBuildResourceFolder};
}

std::optional<fs::path> FindResourceFolder(const ResourcePlaces& places, std::string* error) {
  if (!places.given.empty()) {
    if (!IsFolder(places.given)) {
      *error = texts::Format(Msg::AppDataNotFolder, {pc::Quoted(places.given.string())});
      return std::nullopt;
    }
    std::error_code ignored;
    const fs::path absolute = fs::absolute(places.given, ignored);
    return absolute.empty() ? places.given : absolute;
  }
  for (const fs::path& place : {places.installed, places.build}) {
    if (IsFolder(place)) return place;
  }
  return fs::path();
}

std::optional<fs::path> PlayerFolder(const char* xdgDataHome, const char* home, std::string* error) {
  auto folder = ProgramFolder(xdgDataHome, home, fs::path(".local") / "share");
  if (!folder) *error = texts::Text(Msg::AppNoPlayerFolder);
  return folder;
}

std::optional<fs::path> SettingsPath(const char* xdgConfigHome, const char* home) {
  auto folder = ProgramFolder(xdgConfigHome, home, ".config");
  if (folder) *folder /= "impostazioni";
  return folder;
}

bool PrepareFolders(const DataFolders& folders, std::string* error) {
  std::error_code code;
  fs::create_directories(folders.own, code);
  if (code || !IsFolder(folders.own)) {
    *error = texts::Format(
        Msg::AppCannotMakeFolder,
        {pc::Quoted(folders.own.string()), code ? code.message() : std::string(texts::Text(Msg::AppFileInTheWay))});
    return false;
  }
  for (const fs::path& resources : folders.resources) RemoveCopiesOfResources(folders.own, resources);
  const fs::path ranking = folders.own / game::kRankingFileName;
  std::error_code ignored;
  if (fs::exists(fs::symlink_status(ranking, ignored))) return true;
  for (const fs::path& resources : folders.resources) {
    const fs::path shipped = resources / game::kRankingFileName;
    if (fs::is_regular_file(shipped, ignored)) {
      return CopyIfAbsent(shipped, ranking, error);
    }
  }
  // No ranking to copy: the program's own report names the missing file.
  return true;
}

std::optional<DataFolders> HeadlessFolders(const std::string& given, std::string* error) {
  DataFolders folders;
  if (given.empty()) return folders;
  const auto resources = FindResourceFolder(ResourcePlaces{given, {}, {}}, error);
  if (!resources) return std::nullopt;
  folders.resources.push_back(*resources);
  return folders;
}

DataFolders DesktopFolders(const fs::path& resourceFolder, std::string* problem) {
  DataFolders folders;
  if (!resourceFolder.empty()) {
    folders.resources.push_back(resourceFolder);
  } else {
    const std::string places =
        texts::Format(Msg::AppNotIn, {kInstalledResourceFolder}) +
        (kBuildResourceFolder[0] != '\0' ? texts::Format(Msg::AppNorIn, {kBuildResourceFolder}) : std::string());
    std::cerr << "palindreto: " << texts::Format(Msg::AppNoPictures, {places}) << "\n";
  }
  const auto own = PlayerFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), problem);
  if (!own) return folders;
  folders.own = *own;
  PrepareFolders(folders, problem);
  return folders;
}

std::string FoldersHelp() {
  std::string ignored;
  const auto own = PlayerFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), &ignored);
  const std::string ownText = own ? own->string() : std::string("$XDG_DATA_HOME/palindreto");
  const std::string buildText =
      kBuildResourceFolder[0] != '\0' ? texts::Format(Msg::AppFoldersHelpBuild, {kBuildResourceFolder}) : std::string();
  const auto settings = SettingsPath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  const std::string settingsText =
      settings ? settings->string() : std::string("$XDG_CONFIG_HOME/palindreto/impostazioni");
  return texts::Format(Msg::AppFoldersHelp, {ownText, game::kRankingFileName, records::kRecordsFolder,
                                             kInstalledResourceFolder, buildText, settingsText});
}

}  // namespace app
