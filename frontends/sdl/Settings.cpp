// The window's settings file: its lines read and written, and the file kept whole on the disk.
#include "frontends/sdl/Settings.h"

#include <algorithm>
#include <system_error>

#include "frontends/posix/PosixFileStore.h"
#include "platform/Errors.h"
#include "texts/Texts.h"

namespace pc::sdl {
namespace {

using texts::Msg;

// FormatSettings writes this line first and ParseSettings skips it by exact match, so the two must
// share the one constant. A file that opens with any other wording keeps that line as a note, and
// it is written back below the new header.
constexpr std::string_view kHeader = "# Il Palindreto: le impostazioni della finestra, una per riga (chiave=valore)";
constexpr std::string_view kVolumeKey = "volume";
constexpr std::string_view kAudioKey = "audio";
constexpr std::string_view kLanguageKey = "lingua";
constexpr std::string_view kAudioOn = "acceso";
constexpr std::string_view kAudioOff = "spento";
constexpr std::string_view kClassKey = "classe";
constexpr std::size_t kMostClassAddress = 200;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Only spaces and tabs count as blanks. The result is a view into the text passed in, and a text
// of blanks alone gives an empty view.
std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// A whole number from 0 to 100 written in digits.
bool ReadPercent(std::string_view value, int* percent) {
  // Three digits at most keep the number below 1000, so the sum below cannot overflow. Leading
  // zeros pass: "007" reads as 7.
  if (value.empty() || value.size() > 3) return false;
  int number = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  // The caller's value is written only after this last check, so a refused text such as "101"
  // leaves the volume as it was.
  if (number > kFullVolumePercent) return false;
  *percent = number;
  return true;
}

// The file's lines, split at CR LF, LF or CR.
std::vector<std::string_view> Lines(std::string_view text) {
  // The views point into text, which must outlive them. Empty lines are kept, so that an index
  // plus one is the line number an editor shows.
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
    // CR LF is one line end: without this step "a\r\nb" would give an empty line between the two
    // and shift the numbers after it.
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  return lines;
}

}  // namespace

double SoundGain(const SoundSettings& sound) {
  if (sound.muted) return 0;
  // The divisor is made a double, as whole-number division would give 0 below full volume. A
  // volume of 70 gives 0.7 and so a gain of 0.49; 50 gives 0.25.
  const double fraction = std::clamp(sound.volumePercent, 0, kFullVolumePercent) / double{kFullVolumePercent};
  return fraction * fraction;
}

SoundSettings StepVolume(SoundSettings sound, int steps) {
  // The volume is kept while muted, so a step starts from the old one: muted at 70, one step up
  // sounds at 80. From 95 one step up stops at 100.
  sound.volumePercent = std::clamp(sound.volumePercent + steps * kVolumeStepPercent, 0, kFullVolumePercent);
  sound.muted = false;
  return sound;
}

std::string WindowTitle(const SoundSettings& sound, bool showingVolume, const std::string& note) {
  std::string title = "Il Palindreto";
  // The muted sound goes before the volume: even while a change is being shown, the title then
  // says only that the sound is off.
  if (sound.muted) {
    title = texts::Format(Msg::WindowSoundOff, {title});
  } else if (showingVolume) {
    title = texts::Format(Msg::WindowVolume, {title, std::to_string(sound.volumePercent)});
  }
  if (!note.empty()) title += " \xE2\x80\x94 " + note;
  return title;
}

// Settings start from the defaults and each good line overwrites its own field, so a missing key
// keeps its default and the last good line of a repeated key wins.
Settings ParseSettings(std::string_view text, std::string* problem) {
  Settings settings;
  problem->clear();
  int badLines = 0;
  // The mark goes before the split: left in place, it would hide the "#" or the key of the first
  // line.
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  const std::vector<std::string_view> lines = Lines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = Trimmed(lines[i]);
    if (line.empty() || line == kHeader) continue;
    if (line.front() == '#') {
      settings.notes.emplace_back(line);
      continue;
    }
    std::string trouble;
    // The first "=" divides the line; later ones stay in the value, as an address may hold some.
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      trouble = texts::Text(Msg::WindowNotKeyValue);
    } else {
      const std::string_view key = Trimmed(line.substr(0, equals)), value = Trimmed(line.substr(equals + 1));
      if (key == kVolumeKey) {
        if (!ReadPercent(value, &settings.sound.volumePercent)) trouble = texts::Text(Msg::WindowVolumeRange);
      } else if (key == kAudioKey) {
        if (value == kAudioOn || value == kAudioOff) {
          settings.sound.muted = value == kAudioOff;
        } else {
          trouble = texts::Text(Msg::WindowAudioValue);
        }
      } else if (key == kClassKey) {
        // rfind from position 0 tests only the start of the value. The blanks around it are
        // already trimmed, so the last test finds those inside.
        const bool address = (value.rfind("http://", 0) == 0 || value.rfind("https://", 0) == 0) &&
                             value.size() <= kMostClassAddress && value.find_first_of(" \t") == std::string_view::npos;
        if (address) {
          settings.classAddress = value;
        } else {
          trouble = texts::Text(Msg::WindowClassValue);
        }
      } else if (key == kLanguageKey) {
        settings.language = texts::LanguageOfCode(value);
        if (!settings.language) trouble = texts::Format(Msg::WindowLanguageValue, {texts::LanguageCodes()});
      } else if (key.empty()) {
        trouble = texts::Text(Msg::WindowNoKey);
      } else {
        trouble = texts::Format(Msg::WindowUnknownKey, {std::string(kVolumeKey) + ", " + std::string(kAudioKey) + ", " +
                                                        std::string(kLanguageKey) + ", " + std::string(kClassKey)});
      }
    }
    if (trouble.empty()) continue;
    // Only the first bad line is described; the count goes on for the ending below.
    if (++badLines == 1) {
      // The line as written, cut short if long, so that the message stays one line.
      std::string shown(line.substr(0, 40));
      if (line.size() > 40) shown += "...";
      *problem = texts::Format(Msg::WindowBadLine, {std::to_string(i + 1), shown, trouble});
    }
  }
  if (badLines == 2) *problem += texts::Text(Msg::WindowOneMoreBadLine);
  // The first bad line is already described, so four bad lines are told as that one and 3 more.
  if (badLines > 2) *problem += texts::Format(Msg::WindowMoreBadLines, {std::to_string(badLines - 1)});
  return settings;
}

// Notes go after the keys, wherever they stood in the file, in their old order.
std::string FormatSettings(const Settings& settings) {
  std::string text(kHeader);
  text += "\n";
  const int volume = std::clamp(settings.sound.volumePercent, 0, kFullVolumePercent);
  text += std::string(kVolumeKey) + "=" + std::to_string(volume) + "\n";
  text += std::string(kAudioKey) + "=" + std::string(settings.sound.muted ? kAudioOff : kAudioOn) + "\n";
  if (settings.language)
    text += std::string(kLanguageKey) + "=" + std::string(texts::LanguageCode(*settings.language)) + "\n";
  if (!settings.classAddress.empty()) text += std::string(kClassKey) + "=" + settings.classAddress + "\n";
  for (const std::string& line : settings.notes) text += line + "\n";
  return text;
}

Settings SettingsFile::Load(std::string* problem) const {
  problem->clear();
  if (path_.empty()) return {};
  std::error_code code;
  const std::filesystem::file_status status = std::filesystem::symlink_status(path_, code);
  // symlink_status looks at the link itself, so a link whose target is gone is not taken for a
  // first start. Only a path that is not there ends quietly; other failures are left to the read
  // below.
  if (status.type() == std::filesystem::file_type::not_found) return {};
  // A bare file name has an empty parent path, and "." stands for the current folder.
  const std::filesystem::path folderPath = path_.has_parent_path() ? path_.parent_path() : ".";
  posix::PosixFileStore folder(folderPath);
  FileStart start;
  try {
    start = folder.Read(path_.filename().string(), kMostBytes);
  } catch (const FileError& error) {
    *problem = pc::FileMessage(path_.string(), error.problem() + std::string(texts::Text(Msg::WindowStartSettings)));
    return {};
  } catch (const PlatformError& error) {
    *problem = std::string(error.what()) + std::string(texts::Text(Msg::WindowStartSettings));
    return {};
  }
  // A file over the limit is refused whole: cut short, a last line "volume=100" could pass as
  // "volume=10".
  if (start.more) {
    *problem = pc::FileMessage(path_.string(), texts::Format(Msg::WindowTooLong, {std::to_string(kMostBytes)}));
    return {};
  }
  std::string lineProblem;
  // Bad lines do not lose the good ones: the settings read are returned along with the problem.
  Settings settings = ParseSettings(start.bytes, &lineProblem);
  if (!lineProblem.empty()) {
    *problem =
        pc::FileMessage(path_.string(), lineProblem + std::string(texts::Text(Msg::WindowStartSettingsWhereBad)));
  }
  return settings;
}

bool SettingsFile::Save(const Settings& settings, std::string* problem) const {
  problem->clear();
  // Keeping nothing counts as success, so the caller has no problem to show.
  if (path_.empty()) return true;
  const std::filesystem::path folder = path_.has_parent_path() ? path_.parent_path() : ".";
  std::error_code code;
  std::filesystem::create_directories(folder, code);
  // A folder that already exists is no error above. With no error code and still no folder,
  // something else holds the name, and the message says so in place of the system's text.
  if (code || !std::filesystem::is_directory(folder, code)) {
    *problem = texts::Format(
        Msg::AppCannotMakeFolder,
        {pc::Quoted(folder.string()), code ? code.message() : std::string(texts::Text(Msg::AppFileInTheWay))});
    return false;
  }
  try {
    // The whole text is built before Replace is called, and a failure in either error type comes
    // back as false with its message, not as an exception.
    posix::PosixFileStore(folder).Replace(path_.filename().string(), FormatSettings(settings));
  } catch (const FileError& error) {
    *problem = pc::FileMessage(path_.string(), error.problem());
    return false;
  } catch (const PlatformError& error) {
    *problem = error.what();
    return false;
  }
  return true;
}

}  // namespace pc::sdl
