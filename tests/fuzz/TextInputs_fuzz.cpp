// Fuzz target for the program's text inputs, chosen by the first byte: the key-script reader,
// the music and drawing macros on a headless machine, the text-to-number conversion, the
// print forms and the code-page conversions. Each either gives a well-formed result or is
// reported, and a report leaves the machine as it was.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/headless/HeadlessFrontend.h"
#include "frontends/headless/KeyScript.h"
#include "frontends/posix/PosixFileStore.h"
#include "platform/Cp437.h"
#include "platform/Errors.h"
#include "platform/MusicMacro.h"
#include "platform/NumberFormat.h"
#include "platform/Pc.h"

namespace {

// Strips the selector byte in LLVMFuzzerTestOneInput and hands the remaining bytes to one of six
// checkers, which call the platform code and test what comes back. A broken rule goes through
// Check to Fault, whose abort is what the fuzzer records as a crash. PlatformError is caught where
// a refusal is a legitimate outcome; other exceptions are left to escape and end the run too. The
// music and drawing checkers build a fresh Machine for each input, so the only state kept between
// inputs is the table of key names.
[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "text inputs fuzz: %s\n", what);
  std::abort();
}

void Check(bool holds, const char* what) {
  if (!holds) Fault(what);
}

// --- The key script ---

// The names of the extended keys, by scan code.
const std::map<std::uint8_t, std::string>& ExtendedKeyNames() {
  // Built on the first call by asking NamedKey for each name, so this reverse table follows the
  // reader's own scan codes.
  static const std::map<std::uint8_t, std::string> names = [] {
    std::map<std::uint8_t, std::string> byScan;
    for (const char* name : {"F1", "F2",   "F3",   "F4",    "F5",   "F6",  "F7",   "F8",   "F9",  "F10",
                             "Up", "Down", "Left", "Right", "Home", "End", "PgUp", "PgDn", "Ins", "Del"}) {
      const std::optional<pc::Key> key = pc::headless::NamedKey(name);
      if (!key || !key->extended) Fault("a named extended key is missing");
      byScan[key->scanCode] = name;
    }
    return byScan;
  }();
  return names;
}

// A script line written back as the text that types it.
std::string ScriptText(const pc::headless::ScriptLine& line) {
  // A line at a wait gets no prefix. A timed one starts with its time in whole milliseconds, so a
  // relative 250 becomes "@+250 ". FuzzKeyScript bounds the time below 1e12 before calling, which
  // keeps the prefix within the 32 bytes.
  std::string text;
  if (line.when == pc::headless::ScriptLine::When::AtTime) {
    char time[32];
    std::snprintf(time, sizeof time, "@%s%.0f ", line.relative ? "+" : "", line.timeMs);
    text = time;
  }
  for (const pc::Key& key : line.keys) {
    if (key.extended) {
      const auto name = ExtendedKeyNames().find(key.scanCode);
      if (name == ExtendedKeyNames().end()) Fault("an extended key without a name");
      text += "{" + name->second + "}";
    } else if (key.code == '{') {
      // A bare brace would open a key name, so it is written as a name itself.
      text += "{{}";
    } else if (key.code == '\r') {
      text += "{Enter}";  // a carriage return at a line's end would be taken for its line end
    } else {
      text += pc::Cp437ToUtf8(std::string(1, static_cast<char>(key.code)));
    }
  }
  return text + "\n";
}

void FuzzKeyScript(std::string_view text) {
  std::string error;
  const auto lines = pc::headless::ParseKeyScript(text, &error);
  if (!lines) {
    Check(!error.empty(), "a refused script without a message");
    return;
  }
  // Blank lines count, and so does a last line without a line end: "a\nb" gives 1 + 1 = 2, "a\n"
  // gives 1 + 0 = 1, and an empty text gives 0.
  const std::size_t expected =
      static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + (!text.empty() && text.back() != '\n');
  Check(lines->size() == expected, "a script line lost or invented");
  std::string again;
  for (std::size_t i = 0; i < lines->size(); ++i) {
    const pc::headless::ScriptLine& line = (*lines)[i];
    Check(line.lineNumber == static_cast<int>(i + 1), "a line numbered out of order");
    Check(std::isfinite(line.timeMs) && line.timeMs >= 0 && line.timeMs < 1e12, "a line's time out of range");
    if (line.when == pc::headless::ScriptLine::When::AtWait) {
      Check(!line.relative && line.timeMs == 0, "a line at a wait with a time");
    }
    for (const pc::Key& key : line.keys) Check(key.extended || key.code != 0, "a key of code 0");
    again += ScriptText(line);
  }
  // What the script types, written back, reads as the same script.
  const auto reread = pc::headless::ParseKeyScript(again, &error);
  if (!reread) Fault("a script written back does not read");
  Check(reread->size() == lines->size(), "a script written back has other lines");
  for (std::size_t i = 0; i < lines->size(); ++i) {
    const pc::headless::ScriptLine& a = (*lines)[i];
    const pc::headless::ScriptLine& b = (*reread)[i];
    // Times are compared exactly although ScriptText writes no decimals, so this also demands that
    // the reader yields whole milliseconds only.
    Check(a.when == b.when && a.relative == b.relative && a.timeMs == b.timeMs && a.keys == b.keys,
          "a script written back types other keys");
  }
}

// --- The music and drawing macros, on a headless machine ---

// The headless frontend, checking every tone it is given.
class CheckingFrontend : public pc::headless::HeadlessFrontend {
 public:
  void StartTone(double startMs, int freqHz, double durationMs, bool background) override {
    Check(std::isfinite(startMs) && startMs >= 0, "a tone starts at no time");
    Check(std::isfinite(durationMs) && durationMs >= 0 && durationMs <= pc::TicksToMs(65535),
          "a tone longer than the speaker plays");
    Check(freqHz > 0 && freqHz <= pc::kSilentHz, "a tone of no frequency");
    // Silent tones count too, so FuzzMusic can demand that a refused macro asked for no tone at
    // all.
    ++tones;
    HeadlessFrontend::StartTone(startMs, freqHz, durationMs, background);
  }
  int tones = 0;
};

// Members are built in declaration order: pc takes the frontend and the files, so it must stay
// last. The constructor body opens the frontend once all three exist.
struct Machine {
  Machine() {
    std::string error;
    if (!frontend.Open({}, &error)) Fault("the headless frontend does not open");
  }
  CheckingFrontend frontend;
  pc::posix::PosixFileStore files;
  pc::Pc pc{frontend, files};
};

void FuzzMusic(std::string_view macro) {
  pc::MusicMacro music;
  // Taken before Translate, because a macro may change settings and then be refused further on;
  // the handler compares against these.
  const int tempo = music.tempo(), octave = music.octave(), length = music.noteLength();
  try {
    for (const pc::MusicEvent& event : music.Translate(macro)) {
      if (event.kind != pc::MusicEvent::Kind::Note && event.kind != pc::MusicEvent::Kind::Rest) continue;
      Check(std::isfinite(event.lengthMs) && event.lengthMs > 0, "a note of no length");
      Check(event.soundingMs > 0 && event.soundingMs <= event.lengthMs, "a note sounds longer than it lasts");
      if (event.kind == pc::MusicEvent::Kind::Note) {
        // The lowest and highest notes are 0 and 83; the 1e-9 only absorbs rounding.
        Check(event.frequencyHz >= pc::NoteFrequencyHz(0) - 1e-9 && event.frequencyHz <= pc::NoteFrequencyHz(83) + 1e-9,
              "a note outside the range");
      }
    }
  } catch (const pc::PlatformError&) {
    Check(music.tempo() == tempo && music.octave() == octave && music.noteLength() == length,
          "a refused macro changed the settings");
  }
  // Played: the macro sounds whole or, refused, not at all; the clock stays a time.
  Machine m;
  try {
    m.pc.PlayMusic(macro);
  } catch (const pc::PlatformError&) {
    // The machine is new, so its clock still reads 0 unless part of the macro was played before
    // the refusal.
    Check(m.frontend.tones == 0 && m.pc.NowMs() == 0, "a refused macro sounded");
  }
  Check(std::isfinite(m.pc.NowMs()), "the clock left the times");
}

void FuzzDraw(std::string_view bytes) {
  // Three bytes set the pen and its colour, and at least one must be left for the macro.
  if (bytes.size() < 4) return;
  Machine m;
  m.pc.SelectGraphicsScreen();
  // The pen starts anywhere on the screen or near it.
  const int x = static_cast<int>(static_cast<std::uint8_t>(bytes[0]) * 2) - 100;
  const int y = static_cast<int>(static_cast<std::uint8_t>(bytes[1])) - 28;
  const int colour = static_cast<std::uint8_t>(bytes[2]) % 4;
  // A line from a point to itself sets the last point, which the refusal check below expects to
  // find again at x, y even when it lies off the screen.
  m.pc.Line(x, y, x, y, colour);
  const std::string_view macro = bytes.substr(3);
  // Copied after the starting point is drawn, so that point belongs to the picture a refused macro
  // must leave.
  const std::vector<std::uint8_t> before(m.pc.screen().memory().begin(), m.pc.screen().memory().end());
  try {
    m.pc.Draw(macro);
  } catch (const pc::PlatformError& error) {
    Check(std::equal(before.begin(), before.end(), m.pc.screen().memory().begin()), "a refused macro drew");
    Check(m.pc.screen().lastPointX() == x && m.pc.screen().lastPointY() == y, "a refused macro moved the pen");
    Check(std::string(error.what()).find("macro di disegno") == 0, "a report without its macro");
    return;
  }
  const int penX = m.pc.screen().lastPointX(), penY = m.pc.screen().lastPointY();
  Check(penX >= -32768 && penX <= 32767 && penY >= -32768 && penY <= 32767, "the pen left the coordinates");
}

// --- Numbers ---

void FuzzTextToNumber(std::string_view text) {
  const float value = pc::TextToNumber(text);
  float whole = 0;
  // Whole refers to the text, not the value: FuzzPrintForms expects fractions to be accepted too.
  // When the entire text is a number, both readers must agree; otherwise TextToNumber only has to
  // return.
  if (pc::ParseWholeNumber(text, &whole)) {
    Check(std::isfinite(whole), "a whole number that is no number");
    Check(whole == value || (whole == 0 && value == 0), "a whole number read two ways");
  }
}

float FloatFrom(std::string_view bytes) {
  float value = 0;
  // Any bit pattern may come out, including infinities, NaN and subnormal values. The caller must
  // supply at least four bytes.
  std::memcpy(&value, bytes.data(), sizeof value);
  return value;
}

void FuzzPrintForms(std::string_view bytes) {
  if (bytes.size() < 4) return;
  const float value = FloatFrom(bytes);
  const std::string plain = pc::PlainNumber(value);
  // Three characters are the least possible: the sign place, one digit and the closing blank.
  Check(plain.size() >= 3 && (plain.front() == ' ' || plain.front() == '-') && plain.back() == ' ',
        "a plain number without its sign place and blank");
  Check(plain.size() <= 16, "a plain number longer than seven digits and an exponent");
  if (std::isfinite(value)) {
    float read = 0;
    Check(pc::ParseWholeNumber(plain, &read), "a plain number that does not read back");
    const double error = std::fabs(static_cast<double>(read) - value);
    // The relative part allows for the digits dropped in printing: about 1.2 for 1234567. Near
    // zero it shrinks below the gap between neighbouring floats, so 1.5e-45 adds room for one
    // smallest step, about 1.4e-45.
    Check(error <= 1e-6 * std::fabs(static_cast<double>(value)) + 1.5e-45, "a plain number more than its digits off");
  }
  // The bytes after the float are the format, which is empty when the input has exactly four; that
  // too must show something or be reported.
  const std::string_view format = bytes.substr(4);
  try {
    const std::string shown = pc::FormatUsing(format, value);
    Check(!shown.empty(), "a formatted number that shows nothing");
  } catch (const pc::PlatformError& error) {
    Check(std::string(error.what()).find("formato di stampa") == 0, "a report without its format");
  }
}

// --- Code page 437 and UTF-8 ---

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void FuzzCodePage(std::string_view bytes) {
  // Any bytes of the code page go to UTF-8 and back unchanged.
  const std::string utf8 = pc::Cp437ToUtf8(bytes);
  // Holds only if each of the 256 bytes has a character of its own; two sharing one would come
  // back as the same byte.
  Check(pc::Utf8ToCp437(utf8) == bytes, "a code-page text changed on its way through UTF-8");
  // Any bytes decode to characters, a malformed byte to U+FFFD, one character a code page byte.
  const std::vector<char32_t> decoded = pc::DecodeUtf8(bytes);
  Check(pc::Utf8ToCp437(bytes).size() == decoded.size(), "a character lost on the way to the code page");
  std::string encoded;
  for (const char32_t c : decoded) {
    Check(c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF), "a decoded character that is none");
    AppendUtf8(encoded, c);
  }
  // Well-formed UTF-8 decodes to what it encodes.
  Check(pc::DecodeUtf8(encoded) == decoded, "well-formed UTF-8 decoded to other characters");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // A view into the fuzzer's buffer, valid during this call only. A single-byte input leaves it
  // empty, which the checkers must accept.
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  // The remainder picks the checker, so bytes 1 and 7 both lead to the music macros, and 5 and 11
  // to the default. Reordering the cases would change what saved inputs exercise.
  switch (data[0] % 6) {
    case 0:
      FuzzKeyScript(rest);
      break;
    case 1:
      FuzzMusic(rest);
      break;
    case 2:
      FuzzDraw(rest);
      break;
    case 3:
      FuzzTextToNumber(rest);
      break;
    case 4:
      FuzzPrintForms(rest);
      break;
    default:
      FuzzCodePage(rest);
      break;
  }
  return 0;
}
