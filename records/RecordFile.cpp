// Writing and reading the record file.
#include "records/RecordFile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <system_error>
#include <vector>

#include "platform/Errors.h"
#include "platform/NumberFormat.h"
#include "texts/Texts.h"

namespace records {
namespace {

// Writes a RunRecord as lines of comma-separated text and reads such text back. FormatRecord puts
// out "# key,values" items, a row of column names and one row for each check. ParseRecord gives
// the bytes to a Reader, whose ReadHeader must run before ReadChecks: both advance the same
// position and line number, and the checks are judged by the mode, outcome, hundredths and column
// layout found in the header. The items are gathered in a map before they are interpreted, so
// their order is free. The first failure leaves a message and ends the reading without a record.
struct FallName {
  core::FallTest test;
  const char* word;
};
// FallTest::None has no row. The reader relies on this: a word that matches nothing leaves the
// fall at None, which it then reports.
constexpr FallName kFallNames[] = {{core::FallTest::Rod1, "asta1"},
                                   {core::FallTest::Track, "binario"},
                                   {core::FallTest::Rod2, "asta2"},
                                   {core::FallTest::Ground, "sfera2"}};

// The check's number, t, x1 to x6, the force and the typed text: 1 + 1 + 6 + 1 + 1.
constexpr int kColumns = 10;
// The ten above, then three measurements, six estimates and the disturbance: 10 + 3 + 6 + 1.
constexpr int kSensingColumns = 20;

// A comma would split the field and a leading quote mark would open a quoted one. The test is
// wider than that: it also takes a quote mark anywhere, a blank at either end and a leading #. The
// empty field goes first because front() and back() need a character.
bool NeedsQuotes(std::string_view field) {
  if (field.empty()) return false;
  if (field.front() == ' ' || field.back() == ' ' || field.front() == '#') return true;
  return field.find_first_of(",\"") != std::string_view::npos;
}

void AppendField(std::string& out, std::string_view text) {
  // A field is never more than one line.
  std::string field;
  // Line ends are dropped before the quoting test, because NextLine cuts at every LF, even inside
  // quotes. A name typed as "a", LF, "b" is written as ab.
  for (const char c : text) {
    if (c != '\r' && c != '\n') field += c;
  }
  if (!NeedsQuotes(field)) {
    out += field;
    return;
  }
  out += '"';
  for (const char c : field) {
    // A quote mark inside a quoted field is doubled, and SplitFields undoes it: a"b goes out as
    // "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// Pads but never cuts: 7 gives "07", while 123 stays "123", which ParseDateTime would refuse by
// its length.
std::string TwoDigits(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

// The fields of one line; nothing when a quote is left open.
std::optional<std::vector<std::string>> SplitFields(std::string_view line) {
  // Starting with one empty field means the result is never empty, so callers may use the first
  // field unasked. Each comma outside quotes adds one more, and "a,,b" gives three fields with an
  // empty middle one.
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c != '"') {
        fields.back() += c;
      } else if (i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        // Steps over the second mark of a doubled pair, which would otherwise be taken for the
        // closing quote.
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"' && fields.back().empty()) {
      // A quote mark opens a quoted field only while the field is still empty; in ab"c it is an
      // ordinary character. After the closing mark, further characters are simply appended up to
      // the next comma.
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  if (quoted) return std::nullopt;
  return fields;
}

std::optional<int> ParseWhole(std::string_view text) {
  // Nine digits reach at most 999999999, which fits a 32-bit int, so the sum below needs no
  // overflow test. Signs, blanks and empty text are refused; leading zeros are accepted.
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// A seed: decimal digits, at most 2^64 - 1.
std::optional<std::uint64_t> ParseSeed(std::string_view text) {
  if (text.empty() || text.size() > 20) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, as unsigned arithmetic would wrap silently. With
    // 1844674407370955161 read so far, a last digit 5 gives exactly 2^64 - 1 and passes; for a 6
    // the bound drops to 1844674407370955160 and the seed is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::optional<DateTime> ParseDateTime(std::string_view date, std::string_view time) {
  // The exact length is tested first, so the indexing and the substr calls that follow stay inside
  // the text.
  if (date.size() != 10 || date[4] != '-' || date[7] != '-') return std::nullopt;
  if (time.size() != 8 || time[2] != ':' || time[5] != ':') return std::nullopt;
  const auto year = ParseWhole(date.substr(0, 4)), month = ParseWhole(date.substr(5, 2)),
             day = ParseWhole(date.substr(8, 2));
  const auto hour = ParseWhole(time.substr(0, 2)), minute = ParseWhole(time.substr(3, 2)),
             second = ParseWhole(time.substr(6, 2));
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  // ParseWhole gives no negative numbers, so hour, minute and second need only an upper bound. A
  // second of 60 is allowed, as in a leap second. The day is held to 1 to 31 without regard to the
  // month.
  if (*month < 1 || *month > 12 || *day < 1 || *day > 31 || *hour > 23 || *minute > 59 || *second > 60) {
    return std::nullopt;
  }
  return DateTime{*year, *month, *day, *hour, *minute, *second};
}

// Reads one text once. It keeps views of the bytes and of the file's name, so both must outlive
// it, and it writes through the error pointer without testing it, so the pointer must be valid.
// The error is written only when something fails.
class Reader {
 public:
  Reader(std::string_view bytes, std::string_view fileName, std::string* error)
      : bytes_(bytes), fileName_(fileName), error_(error) {}

  std::optional<RunRecord> Read();

 private:
  // The next line without its line end (LF or CR LF); false at the end of the file.
  bool NextLine(std::string_view* line) {
    // A line end at the very end of the file therefore gives no extra empty line.
    if (position_ >= bytes_.size()) return false;
    const std::size_t end = bytes_.find('\n', position_);
    const std::size_t stop = end == std::string_view::npos ? bytes_.size() : end;
    *line = bytes_.substr(position_, stop - position_);
    if (!line->empty() && line->back() == '\r') line->remove_suffix(1);
    position_ = end == std::string_view::npos ? bytes_.size() : end + 1;
    // Blank lines are counted too, so the number in a message is the one an editor shows.
    ++lineNumber_;
    return true;
  }
  bool Fail(int line, const std::string& what) {
    *error_ = pc::FileMessage(fileName_,
                              line > 0 ? texts::Format(texts::Msg::FilesAtLine, {std::to_string(line), what}) : what);
    return false;
  }
  bool ReadHeader(RunRecord& record);
  bool ReadSensing(RunRecord& record);
  bool ReadSensingFields(const std::vector<std::string>& fields, core::CheckEntry& check);
  bool ReadChecks(RunRecord& record);
  // On failure *value is left as it was, and the message tells a number too large for a float from
  // text that is no number.
  bool Number(const std::string& text, int line, const std::string& what, float* value) {
    bool outOfRange = false;
    const auto parsed = ParseFloat(text, &outOfRange);
    if (!parsed) {
      return Fail(line,
                  what + ": \"" + text + "\" " +
                      texts::String(outOfRange ? texts::Msg::FilesBeyondSinglePrecision : texts::Msg::FilesNotANumber));
    }
    *value = *parsed;
    return true;
  }

  struct Item {
    std::vector<std::string> values;  // the fields after the key
    int line = 0;
  };

  std::string_view bytes_;
  std::string_view fileName_;
  std::string* error_;
  std::size_t position_ = 0;
  int lineNumber_ = 0;
  // Pointers to the items are held while the header is interpreted; a std::map keeps them valid.
  // Keys that the reader does not know stay here and are not refused.
  std::map<std::string, Item> items_;
  int headerEndLine_ = 0;
  bool sensingColumns_ = false;  // the header row with the measurements, the estimate and the force
};

// Works in two passes: first it gathers every "#" line up to the column row, then it looks the
// items up by key. Several later steps need the mode, the model and the outcome already set, so
// the second pass has an order of its own.
bool Reader::ReadHeader(RunRecord& record) {
  std::string_view line;
  if (!NextLine(&line)) return Fail(0, texts::String(texts::Msg::RecordFileEmpty));
  const std::string_view signature = "# Il Palindreto,";
  // The comma is part of the signature, so a first line without one is not a record. What follows
  // the comma becomes the version just as it stands, without any unquoting.
  if (line.substr(0, signature.size()) != signature) {
    return Fail(1, texts::String(texts::Msg::RecordFileNotRecord));
  }
  record.version = std::string(line.substr(signature.size()));
  for (;;) {
    if (!NextLine(&line)) return Fail(lineNumber_, texts::String(texts::Msg::RecordFileNoColumns));
    if (line.empty()) continue;
    // The first line that is neither blank nor marked with # ends the items, and it has to be the
    // column row.
    if (line.front() != '#') break;
    line.remove_prefix(1);
    // Just one blank is taken off. With two blanks after the #, the key would begin with a blank
    // and not be found.
    if (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    auto fields = SplitFields(line);
    if (!fields) return Fail(lineNumber_, texts::String(texts::Msg::RecordFileOpenQuote));
    // The key is copied out before the erase that leaves only the values; a line without a comma
    // becomes an item with no values.
    std::string key = (*fields)[0];
    fields->erase(fields->begin());
    // A second line with the same key is an error, so neither silently wins over the other.
    if (items_.count(key) != 0) return Fail(lineNumber_, texts::Format(texts::Msg::RecordFileTwice, {key}));
    items_[key] = Item{std::move(*fields), lineNumber_};
  }
  headerEndLine_ = lineNumber_;
  // The whole row must match one of the two layouts exactly. Which one it is fixes the number of
  // fields expected in each check.
  sensingColumns_ = line == kSensingColumnsRow;
  if (line != kColumnsRow && !sensingColumns_) {
    return Fail(lineNumber_, texts::Format(texts::Msg::RecordFileColumnsHere, {kColumnsRow}));
  }
  // The items, each with the number of values it takes.
  const auto item = [this](const char* key, std::size_t count, const Item** found) {
    const auto at = items_.find(key);
    // An absent item has no line of its own, so the message points at the column row, before which
    // it had to stand.
    if (at == items_.end()) return Fail(headerEndLine_, texts::Format(texts::Msg::RecordFileMissingItem, {key}));
    if (at->second.values.size() != count) {
      return Fail(at->second.line,
                  texts::Format(count == 1 ? texts::Msg::RecordFileOneValue : texts::Msg::RecordFileValues,
                                {key, std::to_string(count)}));
    }
    *found = &at->second;
    return true;
  };
  const Item* found = nullptr;
  if (!item("data", 2, &found)) return false;
  const auto when = ParseDateTime(found->values[0], found->values[1]);
  if (!when) return Fail(found->line, texts::String(texts::Msg::RecordFileDate));
  record.when = *when;
  if (!item("modo", 1, &found)) return false;
  const auto mode = ModeFromWord(found->values[0]);
  if (!mode) {
    return Fail(found->line, texts::Format(texts::Msg::RecordFileMode, {found->values[0]}));
  }
  record.mode = *mode;
  record.model.runMode = RunModeOf(record.mode);
  if (!item("giocatore", 1, &found)) return false;
  record.player = found->values[0];
  // FormatRecord walks the same table, so a key and the member it fills cannot drift apart between
  // writing and reading.
  for (const ModelField& field : kModelFields) {
    if (!item(field.key, 1, &found)) return false;
    if (!Number(found->values[0], found->line, field.key, &(record.model.*field.field))) return false;
  }
  // The gains are optional in every mode, and their presence alone sets hasGains. The values count
  // from 0 and feedbackGains from 1, so values[0] goes to feedbackGains[1].
  if (items_.count("guadagni") != 0) {
    if (!item("guadagni", 6, &found)) return false;
    for (int i = 1; i <= 6; ++i) {
      if (!Number(found->values[i - 1], found->line, "guadagno " + std::to_string(i), &record.model.feedbackGains[i])) {
        return false;
      }
    }
    record.hasGains = true;
  }
  // Looked up directly because the outcome takes one value or two: "caduto" is followed by what
  // fell, as in "caduto,asta1", and the other outcomes stand alone.
  const auto outcome = items_.find("esito");
  if (outcome == items_.end()) return Fail(headerEndLine_, texts::Format(texts::Msg::RecordFileMissingItem, {"esito"}));
  const std::vector<std::string>& words = outcome->second.values;
  if (words.size() == 1 && words[0] == "stabilizzato") {
    record.end = core::RunEnd::Stabilised;
  } else if (words.size() == 1 && words[0] == "tempo limite") {
    record.end = core::RunEnd::TimeLimit;
  } else if (words.size() == 2 && words[0] == "caduto") {
    for (const FallName& name : kFallNames) {
      if (words[1] == name.word) record.fall = name.test;
    }
    if (record.fall == core::FallTest::None) {
      return Fail(outcome->second.line, texts::Format(texts::Msg::RecordFileFallHow, {words[1]}));
    }
    record.end = core::RunEnd::Fallen;
  } else {
    return Fail(outcome->second.line, texts::String(texts::Msg::RecordFileOutcome));
  }
  // "modello" announces the laboratory conditions. Once it is there, the force's limit, rounding
  // and delay are required too; without it the record is read with lab left empty.
  if (record.mode == Mode::Lab && items_.count("modello") != 0) {
    LabConditions lab;
    if (!item("modello", 1, &found)) return false;
    if (found->values[0] != "lineare" && found->values[0] != "completo") {
      return Fail(found->line, texts::Format(texts::Msg::RecordFileModel, {found->values[0]}));
    }
    lab.fullModel = found->values[0] == "completo";
    if (!item("limiteForza", 1, &found)) return false;
    // "nessuno" leaves the limit unset, which is not the same as 0: zero is accepted as a limit
    // that holds the force at nothing.
    if (found->values[0] != "nessuno") {
      float limit = 0;
      if (!Number(found->values[0], found->line, "limiteForza", &limit)) return false;
      if (!(limit >= 0)) return Fail(found->line, texts::String(texts::Msg::RecordFileNegativeLimit));
      lab.forceLimitKgp = limit;
    }
    // Accepts exactly "si" or "no" and reports anything else. The calls are chained with ||, so
    // the first failure stops the rest and its message is not overwritten.
    const auto yesNo = [&](const char* key, bool* value) {
      if (!item(key, 1, &found)) return false;
      if (found->values[0] != "si" && found->values[0] != "no") {
        return Fail(found->line, texts::Format(texts::Msg::RecordFileYesNo, {key, found->values[0]}));
      }
      *value = found->values[0] == "si";
      return true;
    };
    if (!yesNo("arrotondamento", &lab.roundAsTyped) || !yesNo("ritardo", &lab.delayOneCheck)) return false;
    // Records written before the track's limit could be lifted have no line for it: it applied.
    if (items_.count("binario") != 0 && !yesNo("binario", &lab.trackLimit)) return false;
    // Records written before the run's kind and its law were said have neither line.
    if (items_.count("corsa") != 0) {
      if (!item("corsa", 1, &found)) return false;
      lab.kind = LabRunFromWord(found->values[0]);
      if (!lab.kind) return Fail(found->line, texts::Format(texts::Msg::RecordFileRunKind, {found->values[0]}));
    }
    if (items_.count("legge") != 0) {
      if (!item("legge", 1, &found)) return false;
      lab.law = found->values[0];
    }
    record.lab = lab;
  }
  // Has to come after the mode and the model, because the design begins as a copy of that model.
  if (!ReadSensing(record)) return false;
  if (!item("centesimi", 1, &found)) return false;
  const auto hundredths = ParseWhole(found->values[0]);
  if (!hundredths) {
    const std::string& text = found->values[0];
    // ParseWhole refuses both wrong characters and more than nine digits. This tells them apart:
    // "1234567890" is out of range, while "12.5" or "-5" is not a whole number.
    const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    return Fail(
        found->line,
        texts::Format(digits ? texts::Msg::RecordFileHundredthsRange : texts::Msg::RecordFileHundredthsWhole, {text}));
  }
  record.hundredthsCount = *hundredths;
  // A game must have its points; in the other modes they are read only if they are there.
  if (items_.count("punti") != 0 || record.mode == Mode::Game) {
    if (!item("punti", 1, &found)) return false;
    float points = 0;
    if (!Number(found->values[0], found->line, "punti", &points)) return false;
    record.points = points;
  }
  record.lines.columns = headerEndLine_;
  // Every item's line is passed on, even for keys that were not interpreted, so a later message
  // about the record can still name it.
  for (const auto& [key, found] : items_) record.lines.items.emplace(key, found.line);
  return true;
}

// The seed decides. With "seme" the record must be a laboratory's, must have the wide column row
// and must state the disturbance; without it, none of the sensing items may appear. The design is
// read first, as it depends on none of this.
bool Reader::ReadSensing(RunRecord& record) {
  const auto has = [this](const char* key) { return items_.count(key) != 0; };
  // Unlike the lookup in ReadHeader, this expects the key to exist, since at() throws for a
  // missing one. Each use is preceded by a test with has.
  const auto values = [this](const char* key, std::size_t count, const Item** found) {
    const Item& it = items_.at(key);
    if (it.values.size() != count) {
      return Fail(it.line, texts::Format(count == 1 ? texts::Msg::RecordFileOneValue : texts::Msg::RecordFileValues,
                                         {key, std::to_string(count)}));
    }
    *found = &it;
    return true;
  };
  const Item* found = nullptr;
  // Writes count floats from out on, so the caller's storage must hold that many. It also leaves
  // found at the item, and the range tests after a call use that for their line.
  const auto numbers = [&](const char* key, std::size_t count, float* out) {
    if (!values(key, count, &found)) return false;
    for (std::size_t i = 0; i < count; ++i) {
      if (!Number(found->values[i], found->line, key, &out[i])) return false;
    }
    return true;
  };
  if (has("progetto")) {
    if (record.mode != Mode::Lab)
      return Fail(items_.at("progetto").line, texts::Format(texts::Msg::RecordFileLabOnly, {"progetto"}));
    std::array<float, kModelParameters> design{};
    if (!numbers("progetto", kModelParameters, design.data())) return false;
    // The design differs from the model only in its parameters; everything else is copied. The
    // loop takes the first kModelParameters rows of kModelFields, so the parameters must stay at
    // the head of that table.
    core::SimulationRecord d = record.model;
    for (std::size_t i = 0; i < kModelParameters; ++i) d.*kModelFields[i].field = design[i];
    record.design = d;
  }
  const bool sensing = has("seme");
  if (!sensing) {
    for (const char* key : {"osservatore", "guadagniOsservatore", "rumore", "disturbo"}) {
      // These items mean nothing without a seed, so a stray one is refused instead of being
      // dropped unnoticed.
      if (has(key)) return Fail(items_.at(key).line, texts::Format(texts::Msg::RecordFileWithoutSeed, {key}));
    }
    if (sensingColumns_) {
      return Fail(headerEndLine_, texts::String(texts::Msg::RecordFileSensingWithoutSeed));
    }
    return true;
  }
  if (record.mode != Mode::Lab)
    return Fail(items_.at("seme").line, texts::Format(texts::Msg::RecordFileLabOnly, {"seme"}));
  // Together with the opposite test above, this makes the seed and the wide column row appear both
  // or neither.
  if (!sensingColumns_) {
    return Fail(headerEndLine_, texts::Format(texts::Msg::RecordFileSeedColumns, {kSensingColumnsRow}));
  }
  SensingConditions s;
  if (!values("seme", 1, &found)) return false;
  const auto seed = ParseSeed(found->values[0]);
  if (!seed) return Fail(found->line, texts::Format(texts::Msg::RecordFileSeed, {found->values[0]}));
  s.seed = *seed;
  if (!has("disturbo")) return Fail(headerEndLine_, texts::Format(texts::Msg::RecordFileMissingItem, {"disturbo"}));
  if (!numbers("disturbo", 1, &s.disturbanceKgp)) return false;
  if (!(s.disturbanceKgp >= 0)) return Fail(found->line, texts::String(texts::Msg::RecordFileNegativeDisturbance));
  if (has("osservatore")) {
    ObserverConditions o;
    const Item& kind = items_.at("osservatore");
    // The emptiness test must come first, as values[0] of an empty list may not be read. The full
    // count is checked only afterwards, because it depends on the kind.
    if (kind.values.empty() || (kind.values[0] != "poli" && kind.values[0] != "kalman")) {
      return Fail(kind.line,
                  texts::Format(texts::Msg::RecordFileObserverKind,
                                {kind.values.empty() ? std::string_view() : std::string_view(kind.values[0])}));
    }
    o.kalman = kind.values[0] == "kalman";
    if (o.kalman) {
      // Two values: the word and the acceleration weight.
      if (!values("osservatore", 2, &found)) return false;
      if (!Number(found->values[1], found->line, "osservatore", &o.accelerationWeight)) return false;
    } else {
      // Eight values: the word, the plane and six poles, the last of them at values[7].
      if (!values("osservatore", 8, &found)) return false;
      if (found->values[1] != "s" && found->values[1] != "z") {
        return Fail(found->line, texts::Format(texts::Msg::RecordFileObserverPlane, {found->values[1]}));
      }
      o.polesInZ = found->values[1] == "z";
      for (std::size_t i = 0; i < o.poles.size(); ++i) {
        const auto pole = ParseComplex(found->values[2 + i]);
        if (!pole) return Fail(found->line, texts::Format(texts::Msg::RecordFileObserverPole, {found->values[2 + i]}));
        o.poles[i] = *pole;
      }
    }
    // An observer needs both its gains and the sensors' noise; neither is filled in by default.
    if (!has("guadagniOsservatore"))
      return Fail(headerEndLine_, texts::Format(texts::Msg::RecordFileMissingItem, {"guadagniOsservatore"}));
    if (!numbers("guadagniOsservatore", o.gains.size(), o.gains.data())) return false;
    if (!has("rumore")) return Fail(headerEndLine_, texts::Format(texts::Msg::RecordFileMissingItem, {"rumore"}));
    std::array<float, 3> noise{};
    if (!numbers("rumore", 3, noise.data())) return false;
    if (!(noise[0] >= 0 && noise[1] >= 0 && noise[2] >= 0))
      return Fail(found->line, texts::String(texts::Msg::RecordFileNegativeNoise));
    s.positionMetres = noise[0];
    s.angle1Degrees = noise[1];
    s.angle2Degrees = noise[2];
    s.observer = o;
  } else {
    // Gains and noise describe an observer, so without one they are refused.
    for (const char* key : {"guadagniOsservatore", "rumore"}) {
      if (has(key)) {
        return Fail(items_.at(key).line, texts::Format(texts::Msg::RecordFileWithoutObserver, {key}));
      }
    }
  }
  record.sensing = s;
  return true;
}

// Needs a row of kSensingColumns fields and a check whose force has already been read, and
// ReadChecks sees to both before calling. Fields 10 to 12 are the measurements, 13 to 18 the
// estimate and 19 the disturbance.
bool Reader::ReadSensingFields(const std::vector<std::string>& fields, core::CheckEntry& check) {
  // The nine fields of the measurements and the estimate, all empty or all numbers.
  constexpr std::size_t kFirst = kColumns, kSeen = 9;
  std::size_t filled = 0;
  // Each comparison adds 0 or 1, so the count is 0 for a check that was not observed and 9 for a
  // complete one.
  for (std::size_t i = kFirst; i < kFirst + kSeen; ++i) filled += !fields[i].empty();
  if (filled != 0 && filled != kSeen) return Fail(lineNumber_, texts::String(texts::Msg::RecordFileAllOrNone));
  if (filled == kSeen) {
    if (!check.hasForce) return Fail(lineNumber_, texts::String(texts::Msg::RecordFileEstimateNoForce));
    static const char* const kNames[kSeen] = {"misura x1", "misura x3", "misura x5", "stima x1", "stima x2",
                                              "stima x3",  "stima x4",  "stima x5",  "stima x6"};
    for (std::size_t i = 0; i < 3; ++i) {
      if (!Number(fields[kFirst + i], lineNumber_, kNames[i], &check.measured[i])) return false;
    }
    for (int i = 1; i <= 6; ++i) {
      // The estimate counts from 1: i = 1 reads field 10 + 2 + 1 = 13 and i = 6 reads field 18.
      // Its names start at kNames[3], hence the 2 + i.
      const std::size_t at = kFirst + 2 + static_cast<std::size_t>(i);
      if (!Number(fields[at], lineNumber_, kNames[2 + i], &check.estimate[static_cast<std::size_t>(i)])) return false;
    }
    check.observed = true;
  }
  // Kept apart from the nine above, since a random force can act in a run without an observer. An
  // empty field leaves the check's default.
  const std::string& disturbance = fields[kFirst + kSeen];
  if (!disturbance.empty()) {
    if (!check.hasForce) return Fail(lineNumber_, texts::String(texts::Msg::RecordFileDisturbanceNoForce));
    if (!Number(disturbance, lineNumber_, "disturbo", &check.disturbanceN)) return false;
  }
  return true;
}

// Reads rows to the end of the file, then compares their number and the last one's force with what
// the header said. Both comparisons need the whole list, so they wait until after the loop.
bool Reader::ReadChecks(RunRecord& record) {
  std::string_view line;
  // Only in a game must a force come with the text the player typed; elsewhere that text may be
  // empty.
  const bool typed = record.mode == Mode::Game;
  while (NextLine(&line)) {
    if (line.empty()) continue;
    const auto fields = SplitFields(line);
    if (!fields) return Fail(lineNumber_, texts::String(texts::Msg::RecordFileOpenQuote));
    const std::size_t columns = sensingColumns_ ? kSensingColumns : kColumns;
    if (fields->size() != columns) {
      return Fail(lineNumber_, texts::Format(texts::Msg::RecordFileColumnCount,
                                             {std::to_string(fields->size()), std::to_string(columns)}));
    }
    core::CheckEntry check;
    const auto number = ParseWhole((*fields)[0]);
    // Checks are numbered 1, 2, 3 without gaps, so a row lost, repeated or moved is caught where
    // it happens.
    const int expected = static_cast<int>(record.checks.size()) + 1;
    if (!number || *number != expected) {
      return Fail(lineNumber_,
                  texts::Format(texts::Msg::RecordFileCheckHere, {std::to_string(expected), (*fields)[0]}));
    }
    check.number = *number;
    if (!Number((*fields)[1], lineNumber_, "t", &check.t)) return false;
    for (int i = 1; i <= 6; ++i) {
      std::string column = "x";
      column += std::to_string(i);
      // x counts from 1 and stands in fields 2 to 7: x1 is field 2.
      if (!Number((*fields)[1 + i], lineNumber_, column, &check.x[i])) return false;
    }
    // An empty force marks a check at which none was given. Text without a force is then refused,
    // as it would have nothing to describe.
    if (!(*fields)[8].empty()) {
      if (!Number((*fields)[8], lineNumber_, "forza", &check.forceN)) return false;
      check.hasForce = true;
      check.typedKgp = (*fields)[9];
      if (typed && check.typedKgp.empty()) return Fail(lineNumber_, texts::String(texts::Msg::RecordFileForceNoText));
    } else if (!(*fields)[9].empty()) {
      return Fail(lineNumber_, texts::String(texts::Msg::RecordFileTextNoForce));
    }
    if (sensingColumns_ && !ReadSensingFields(*fields, check)) return false;
    // A check without a force must be the last. The test looks at the row stored before this one,
    // so it has to run before the push_back.
    if (!record.checks.empty() && !record.checks.back().hasForce) {
      return Fail(lineNumber_, texts::String(texts::Msg::RecordFileAfterLast));
    }
    record.checks.push_back(std::move(check));
  }
  if (record.checks.empty()) return Fail(lineNumber_, texts::String(texts::Msg::RecordFileNoChecks));
  const bool lastHasForce = record.checks.back().hasForce;
  // A run stopped by the time limit ends on a check that has a force; one that stabilised or fell
  // ends on a check without. A fallen run whose last row still has a force is therefore reported
  // as cut short.
  if (lastHasForce != (record.end == core::RunEnd::TimeLimit)) {
    return Fail(lineNumber_,
                texts::String(lastHasForce ? texts::Msg::RecordFileTruncated : texts::Msg::RecordFileLastNoForce));
  }
  // Five hundredths go with each check: 160 hundredths need exactly 32 rows. A count of 163 is
  // refused by the remainder, and 165 with 32 rows by the quotient.
  const std::size_t counted = static_cast<std::size_t>(record.hundredthsCount) / 5;
  if (record.hundredthsCount % 5 != 0 || counted != record.checks.size()) {
    return Fail(lineNumber_,
                texts::Format(texts::Msg::RecordFileHundredthsChecks,
                              {std::to_string(record.hundredthsCount), std::to_string(record.checks.size())}));
  }
  return true;
}

std::optional<RunRecord> Reader::Read() {
  // The size is tested before anything is parsed. The shift by 20 turns bytes into whole units of
  // 2^20 for the message.
  if (bytes_.size() > kMaxRecordBytes) {
    Fail(0, texts::Format(texts::Msg::RecordFileTooBig, {std::to_string(kMaxRecordBytes >> 20)}));
    return std::nullopt;
  }
  // A UTF-8 byte-order mark at the start, as an editor may save the file, is skipped.
  if (bytes_.substr(0, 3) == "\xEF\xBB\xBF") position_ = 3;
  RunRecord record;
  // The || keeps the order and stops at a bad header, so the checks are never judged against a
  // half-filled record.
  if (!ReadHeader(record) || !ReadChecks(record)) return std::nullopt;
  return record;
}

}  // namespace

std::string FormatFloat(float value) {
  // The fewest significant digits from six to nine, as printf's %.*g writes them, that read back
  // as the value: nine always do.
  constexpr int kFewest = 6, kMost = 9;
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
  // std::to_chars with a precision writes what printf does, and fewer digits than the shortest
  // text that reads back (the first to_chars) never read back, so the search starts there.
  std::array<char, 32> text{};
  // Without a precision, to_chars writes the shortest text that reads back. The scientific form
  // always has an exponent, so the digits before the 'e' are the significant ones.
  char* end = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::scientific).ptr;
  const int shortest = static_cast<int>(
      std::count_if(text.data(), std::find(text.data(), end, 'e'), [](char c) { return c >= '0' && c <= '9'; }));
  // One third as a float has the shortest form 3.3333334e-01, eight digits, so six and seven are
  // not tried. For 0.1 the shortest has one digit and the search starts at six, which still writes
  // "0.1".
  for (int digits = std::max(kFewest, shortest); digits <= kMost; ++digits) {
    end = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::general, digits).ptr;
    // NaN never equals itself and would run through every length, so it stops at once. At nine
    // digits the result is certain and need not be read back.
    if (std::isnan(value) || digits == kMost) break;
    float back = 0;
    const std::from_chars_result read = std::from_chars(text.data(), end, back);
    // (A number past single precision's range is not read: strtof says whether it reads back.)
    if (read.ec != std::errc{}) back = std::strtof(std::string(text.data(), end).c_str(), nullptr);
    if (back == value) break;
  }
  return std::string(text.data(), end);
#else
  // A library without std::to_chars for floats (the browser's): printf itself.
  char text[32];
  for (int digits = kFewest; digits <= kMost; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
    // The text keeps the latest attempt, so if no shorter one matches, the nine digits remain when
    // the loop ends.
    if (std::strtof(text, nullptr) == value || std::isnan(value)) break;
  }
  return text;
#endif
}

std::optional<float> ParseFloat(std::string_view text, bool* outOfRange) {
  // Cleared first, so that true means only one thing: a well-formed number that is too large.
  if (outOfRange != nullptr) *outOfRange = false;
  // sign, digits with at most one point, an optional exponent: nothing else (no blanks, no
  // hexadecimal, no infinity), so that a locale or a reader never sees another form.
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  std::size_t digits = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      ++digits;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  // One digit on either side of the point is enough: "5." and ".5" pass, while "." and "-" do not.
  if (digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    std::size_t exponentDigits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) ++exponentDigits;
    // An exponent mark without digits, as in "1e" or "1e+", is refused here.
    if (exponentDigits == 0) return std::nullopt;
  }
  // Anything left over, such as a trailing blank or a second point, makes the whole text invalid.
  if (i != text.size()) return std::nullopt;
  // strtof needs a terminating zero, which a view into the file's bytes does not have.
  const std::string copy(text);
  const float value = std::strtof(copy.c_str(), nullptr);
  // The form allows no "inf" or "nan", so a value that is not finite can only come from overflow:
  // "1e39" ends here.
  if (!std::isfinite(value)) {
    if (outOfRange != nullptr) *outOfRange = true;
    return std::nullopt;
  }
  return value;
}

std::string FormatComplex(std::complex<float> value) {
  std::string text = FormatFloat(value.real());
  // A real value is written without an imaginary part. Otherwise the sign goes in by hand and the
  // size after it, because FormatFloat writes no plus: 0.5-0.25i.
  if (value.imag() != 0) {
    text += value.imag() < 0 ? "-" : "+";
    text += FormatFloat(std::fabs(value.imag()));
    text += 'i';
  }
  return text;
}

std::optional<std::complex<float>> ParseComplex(std::string_view text) {
  // The imaginary part's sign: the first + or - after the first character that is no exponent's.
  std::size_t split = std::string_view::npos;
  // Starts at 1 so that the real part's own sign is not taken for the split. In "-1e-05+2i" the
  // minus at 3 follows an 'e' and is passed over, and the split falls at 6.
  for (std::size_t i = 1; i < text.size(); ++i) {
    if ((text[i] == '+' || text[i] == '-') && text[i - 1] != 'e' && text[i - 1] != 'E') {
      split = i;
      break;
    }
  }
  if (split == std::string_view::npos) {
    const auto real = ParseFloat(text);
    if (!real) return std::nullopt;
    return std::complex<float>(*real, 0);
  }
  if (text.back() != 'i') return std::nullopt;
  const auto real = ParseFloat(text.substr(0, split));
  // The sign stays with the imaginary part and the final 'i' is left out: in "-1e-05+2i" that is 9
  // - 1 - 6 = 2 characters, "+2". A bare "+i" has no digits and is refused.
  const auto imaginary = ParseFloat(text.substr(split, text.size() - 1 - split));
  if (!real || !imaginary) return std::nullopt;
  return std::complex<float>(*real, *imaginary);
}

// For a fall the answer holds a comma and so makes two values in the file; it must be written
// without quoting. "in corso" covers a run without an end and a fall without a test, and
// ReadHeader does not accept it as an outcome.
std::string OutcomeWords(core::RunEnd end, core::FallTest fall) {
  switch (end) {
    case core::RunEnd::Stabilised:
      return "stabilizzato";
    case core::RunEnd::TimeLimit:
      return "tempo limite";
    case core::RunEnd::Fallen:
      for (const FallName& name : kFallNames) {
        if (name.test == fall) return std::string("caduto,") + name.word;
      }
      break;
    case core::RunEnd::None:
      break;
  }
  return "in corso";
}

std::string FormatRecord(const RunRecord& record) {
  std::string out;
  // An estimate of the final size, to spare reallocations; a longer text still grows as needed.
  out.reserve(256 + record.checks.size() * 120);
  // Writes the value as it stands, so lists can bring their own commas. Free text must go through
  // AppendField first, as the player and the law do.
  const auto item = [&out](std::string_view key, std::string_view value) {
    out += "# ";
    out += key;
    out += ',';
    out += value;
    out += '\n';
  };
  // This first line has to match the signature that ReadHeader looks for, comma included.
  item(kProgramName, record.version);
  const DateTime& when = record.when;
  char year[16];
  // ParseDateTime wants exactly four digits for the year, so it is held within 0 to 9999: 12345
  // would be written as 9999.
  std::snprintf(year, sizeof year, "%04d", std::clamp(when.year, 0, 9999));
  item("data", std::string(year) + "-" + TwoDigits(when.month) + "-" + TwoDigits(when.day) + "," +
                   TwoDigits(when.hour) + ":" + TwoDigits(when.minute) + ":" + TwoDigits(when.second));
  item("modo", ModeWord(record.mode));
  std::string player;
  AppendField(player, record.player);
  item("giocatore", player);
  for (const ModelField& field : kModelFields) item(field.key, FormatFloat(record.model.*field.field));
  if (record.hasGains) {
    std::string gains;
    for (int i = 1; i <= 6; ++i) {
      if (i > 1) gains += ',';
      gains += FormatFloat(record.model.feedbackGains[i]);
    }
    item("guadagni", gains);
  }
  if (record.lab) {
    item("modello", record.lab->fullModel ? "completo" : "lineare");
    item("limiteForza", record.lab->forceLimitKgp ? FormatFloat(*record.lab->forceLimitKgp) : "nessuno");
    item("arrotondamento", record.lab->roundAsTyped ? "si" : "no");
    item("ritardo", record.lab->delayOneCheck ? "si" : "no");
    item("binario", record.lab->trackLimit ? "si" : "no");
    // Kind and law are left out when unknown, and the reader takes a missing line as not said.
    if (record.lab->kind) item("corsa", LabRunWord(*record.lab->kind));
    if (!record.lab->law.empty()) {
      std::string law;
      AppendField(law, record.lab->law);
      item("legge", law);
    }
  }
  if (record.design) {
    std::string design;
    for (std::size_t i = 0; i < kModelParameters; ++i) {
      if (i > 0) design += ',';
      // Uses the first rows of kModelFields in the order in which ReadSensing puts them back.
      design += FormatFloat(*record.design.*kModelFields[i].field);
    }
    item("progetto", design);
  }
  if (record.sensing) {
    const SensingConditions& s = *record.sensing;
    if (s.observer) {
      const ObserverConditions& o = *s.observer;
      // Gives "kalman" with its weight, or "poli" with the plane; the six poles are added below,
      // for the eight values the reader counts.
      std::string observer = o.kalman     ? "kalman," + FormatFloat(o.accelerationWeight)
                             : o.polesInZ ? "poli,z"
                                          : "poli,s";
      if (!o.kalman) {
        for (const std::complex<float>& pole : o.poles) observer += "," + FormatComplex(pole);
      }
      item("osservatore", observer);
      std::string gains;
      for (std::size_t i = 0; i < o.gains.size(); ++i) gains += (i > 0 ? "," : "") + FormatFloat(o.gains[i]);
      item("guadagniOsservatore", gains);
      item("rumore",
           FormatFloat(s.positionMetres) + "," + FormatFloat(s.angle1Degrees) + "," + FormatFloat(s.angle2Degrees));
    }
    // Disturbance and seed are written with or without an observer, since the reader requires both
    // as soon as there is sensing.
    item("disturbo", FormatFloat(s.disturbanceKgp));
    item("seme", std::to_string(s.seed));
  }
  item("esito", OutcomeWords(record.end, record.fall));
  item("centesimi", std::to_string(record.hundredthsCount));
  if (record.points) item("punti", FormatFloat(*record.points));
  // The same test chooses the column row here and the extra fields of each check below; if they
  // differed, the reader would refuse the rows by their count.
  out += record.sensing ? kSensingColumnsRow : kColumnsRow;
  out += '\n';
  for (const core::CheckEntry& check : record.checks) {
    out += std::to_string(check.number);
    out += ',';
    out += FormatFloat(check.t);
    for (int i = 1; i <= 6; ++i) {
      out += ',';
      out += FormatFloat(check.x[i]);
    }
    out += ',';
    // Only the number is left out when there is no force. The commas are always written, so each
    // row keeps its full count of fields.
    if (check.hasForce) out += FormatFloat(check.forceN);
    out += ',';
    AppendField(out, check.typedKgp);
    if (record.sensing) {
      for (std::size_t i = 0; i < 3; ++i) {
        out += ',';
        // A check that was not observed gets nine empty fields, which the reader accepts because
        // they are all empty.
        if (check.observed) out += FormatFloat(check.measured[i]);
      }
      for (std::size_t i = 1; i <= 6; ++i) {
        out += ',';
        if (check.observed) out += FormatFloat(check.estimate[i]);
      }
      out += ',';
      // Depends on the force and not on the observation, matching the reader, which refuses a
      // disturbance at a check without a force.
      if (check.hasForce) out += FormatFloat(check.disturbanceN);
    }
    out += '\n';
  }
  return out;
}

// A fresh Reader for each call, so nothing carries over from one file to the next. The views need
// to last only for the call, as the record owns its strings.
std::optional<RunRecord> ParseRecord(std::string_view bytes, std::string_view fileName, std::string* error) {
  return Reader(bytes, fileName, error).Read();
}

}  // namespace records
