// What the desktop window remembers from one run to the next: the sound's volume and whether it
// is off, and the language chosen with Alt+L, in a small text file of "chiave=valore" lines in the player's
// configuration folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "texts/Texts.h"

namespace pc::sdl {

inline constexpr int kVolumeStepPercent = 10;  // one press of a volume key
inline constexpr int kFullVolumePercent = 100;

struct SoundSettings {
  int volumePercent = kFullVolumePercent;  // 0 to 100
  bool muted = false;                      // the sound is off, whatever the volume
  bool operator==(const SoundSettings&) const = default;
};

// The loudness of the square wave, 0 to 1: nothing when muted, else the square of the volume's
// fraction, as the page's volume goes, so that equal steps sound about equally far apart.
double SoundGain(const SoundSettings& sound);
// The volume steps up (steps > 0) or down, within 0 to 100; a step turns a muted sound on.
SoundSettings StepVolume(SoundSettings sound, int steps);

// The window's title: the program's name, with "(audio spento)" while the sound is off, or
// with the volume ("(volume 70%)") while a change of it is being shown; then the note, when
// there is one (the last game's place in the class).
std::string WindowTitle(const SoundSettings& sound, bool showingVolume, const std::string& note = {});

// The settings file's contents.
struct Settings {
  SoundSettings sound;
  // The "#" lines someone wrote into the file (notes), kept as they are; the program's own first
  // line is none of them.
  std::vector<std::string> notes;
  std::optional<texts::Language> language = std::nullopt;  // chosen in the window with Alt+L; none: the locale's
  // The class every game goes to ("http://ADDRESS:8037/CODE"), as a school's computers keep it;
  // empty for none.
  std::string classAddress{};
  bool operator==(const Settings&) const = default;
};

// Reads the text of the file: lines "chiave=valore", blanks around both ignored, "#" lines
// kept as notes, blank lines skipped, any line end, a UTF-8 byte-order mark at the start (as an
// editor may save it) skipped. A line it cannot read (no "=", a key it does not know, a volume
// that is not a whole number from 0 to 100, "audio" neither "acceso" nor "spento", "lingua"
// not the code of a catalogue, a "classe" that is no http:// or https:// address) counts for
// nothing, is never written back, and is said in *problem, the first with its line number and
// the others counted; the rest is read.
Settings ParseSettings(std::string_view text, std::string* problem);
// The file's text: a comment line, "volume=N", "audio=acceso|spento", "lingua=CODE" once one
// was chosen, "classe=ADDRESS" when there is one, the notes.
std::string FormatSettings(const Settings& settings);

// The settings file on the disk. The file holds at most kMostBytes.
class SettingsFile {
 public:
  static constexpr std::size_t kMostBytes = 4096;

  // An empty path keeps nothing: Load gives the defaults and Save writes nothing.
  explicit SettingsFile(std::filesystem::path path = {}) : path_(std::move(path)) {}

  const std::filesystem::path& path() const { return path_; }
  // The file's settings. A missing file is the defaults, said nowhere: every first start has
  // none. A file that cannot be read, or is too long, is the defaults with the problem in
  // *problem, naming the file; a line that cannot be read is left out, with its problem.
  Settings Load(std::string* problem) const;
  // Writes the file whole, making its folder when missing: afterwards it holds the old text or
  // the new one, never part of either. False with the problem, naming the file, when it cannot.
  bool Save(const Settings& settings, std::string* problem) const;

 private:
  std::filesystem::path path_;
};

}  // namespace pc::sdl
