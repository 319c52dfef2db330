// Where the program's files are: the player's folder, which it reads and writes (the ranking),
// and the folder of its resources (pictures, sprite files, the first ranking), only read.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game/Game.h"

namespace app {

struct DataFolders {
  std::filesystem::path own = ".";               // the player's files: read and written
  std::vector<std::filesystem::path> resources;  // only read, searched in order after own
  // The files the program writes, and so never reads from a resource folder: the ranking.
  std::vector<std::string> ownOnly = {game::kRankingFileName};
};

// Where the resources may be, in order: the folder given with --data, the installed folder,
// the build's own data folder. An empty path is no place.
struct ResourcePlaces {
  std::filesystem::path given;
  std::filesystem::path installed;
  std::filesystem::path build;
};

// The places of this build: the installed folder and the source tree's data/ as built.
ResourcePlaces BuiltInResourcePlaces(const std::string& given);

// The resource folder: the given one, which must be a folder (else nothing, with the problem
// in *error); without one, the first of the installed and the build's folders that is a
// folder; an empty path when none is.
std::optional<std::filesystem::path> FindResourceFolder(const ResourcePlaces& places, std::string* error);

// The player's folder: $XDG_DATA_HOME/palindreto, or $HOME/.local/share/palindreto when that
// variable is unset, empty or not an absolute path. Nothing, with the problem, without a home.
std::optional<std::filesystem::path> PlayerFolder(const char* xdgDataHome, const char* home, std::string* error);

// The file of the window's settings (the volume, the sound off):
// $XDG_CONFIG_HOME/palindreto/impostazioni, or $HOME/.config/palindreto/impostazioni when that
// variable is unset, empty or not an absolute path. Nothing without a home.
std::optional<std::filesystem::path> SettingsPath(const char* xdgConfigHome, const char* home);

// Makes the player's folder ready for a game: creates it, and copies the first ranking from the
// resource folders into it when the player has none (a ranking there is never replaced; the copy
// is whole or absent). Copies of the resources that earlier versions put there and that are the
// same as the resources are removed, so that they never hide a newer resource. Returns false
// with the problem, naming the folder or the file, when the folder cannot be made or the ranking
// cannot be copied.
bool PrepareFolders(const DataFolders& folders, std::string* error);

// The folders of the desktop program: the player's folder, made ready, and the resource folder
// found (empty: none, which is said on standard error; the program's own report then names the
// missing file). A player's folder that cannot be found or made ready leaves the problem in
// *problem, for the error report.
DataFolders DesktopFolders(const std::filesystem::path& resourceFolder, std::string* problem);

// The folders of the headless runner: the current folder, and the --data folder if given.
std::optional<DataFolders> HeadlessFolders(const std::string& given, std::string* error);

// Where the files are, as this build and this environment put them, for --help.
std::string FoldersHelp();

}  // namespace app
