// File names of records and the keeping of the folder.
#include "records/RecordKeeper.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <set>
#include <tuple>

#include "platform/Cp437.h"
#include "records/RecordFile.h"
#include "texts/Texts.h"

namespace records {
namespace {

constexpr std::size_t kNameCharacters = 24;
constexpr int kMaxSuffix = 999;
constexpr std::string_view kExtension = ".csv";

// The plain letter of an accented one, or 0.
char PlainLetter(char32_t c) {
  struct Letter {
    std::u32string_view accented;
    char plain;
  };
  constexpr Letter kLetters[] = {{U"àáâäå", 'a'}, {U"èéêë", 'e'}, {U"ìíîï", 'i'}, {U"òóôö", 'o'}, {U"ùúûü", 'u'},
                                 {U"ÀÁÂÄÅ", 'A'}, {U"ÈÉÊË", 'E'}, {U"ÌÍÎÏ", 'I'}, {U"ÒÓÔÖ", 'O'}, {U"ÙÚÛÜ", 'U'},
                                 {U"ç", 'c'},     {U"Ç", 'C'},    {U"ñ", 'n'},    {U"Ñ", 'N'}};
  for (const Letter& letter : kLetters) {
    if (letter.accented.find(c) != std::u32string_view::npos) return letter.plain;
  }
  return 0;
}

// Enough of a file's start for its first line's program name, after a byte order mark.
constexpr std::size_t kRecordStartBytes = 64;

// Whether a file's start is a record's: its first line names the program (after the byte order
// mark a spreadsheet may put first).
bool StartsAsRecord(std::string_view start) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (start.substr(0, kByteOrderMark.size()) == kByteOrderMark) start.remove_prefix(kByteOrderMark.size());
  const std::string signature = "# " + std::string(kProgramName) + ",";
  return start.substr(0, signature.size()) == signature;
}

bool IsSafe(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'; }

bool Digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string RecordFileName(const DateTime& when, std::string_view playerUtf8, int suffix) {
  std::string player;
  for (const char32_t c : pc::DecodeUtf8(playerUtf8)) {
    if (player.size() >= kNameCharacters) break;
    const char plain = c < 0x80 ? static_cast<char>(c) : PlainLetter(c);
    player += IsSafe(plain) ? plain : '_';
  }
  if (player.empty()) player = "senza-nome";
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d_%02d.%02d.%02d_", std::clamp(when.year, 0, 9999),
                std::clamp(when.month, 0, 99), std::clamp(when.day, 0, 99), std::clamp(when.hour, 0, 99),
                std::clamp(when.minute, 0, 99), std::clamp(when.second, 0, 99));
  std::string name = stamp + player;
  if (suffix > 1) {
    name += '-';
    name += std::to_string(suffix);
  }
  name += kExtension;
  return name;
}

bool IsRecordFileName(std::string_view name) {
  // 0000-00-00_00.00.00_ then safe characters, then .csv
  constexpr std::size_t kStamp = 20;
  if (name.size() <= kStamp + kExtension.size() || name.substr(name.size() - kExtension.size()) != kExtension) {
    return false;
  }
  const std::string_view stamp = name.substr(0, kStamp);
  const bool shape = Digits(stamp.substr(0, 4)) && stamp[4] == '-' && Digits(stamp.substr(5, 2)) && stamp[7] == '-' &&
                     Digits(stamp.substr(8, 2)) && stamp[10] == '_' && Digits(stamp.substr(11, 2)) &&
                     stamp[13] == '.' && Digits(stamp.substr(14, 2)) && stamp[16] == '.' &&
                     Digits(stamp.substr(17, 2)) && stamp[19] == '_';
  if (!shape) return false;
  const std::string_view rest = name.substr(kStamp, name.size() - kStamp - kExtension.size());
  return std::all_of(rest.begin(), rest.end(), [](char c) { return IsSafe(c) || c == '_'; });
}

RecordNameParts ParseRecordFileName(std::string_view name) {
  constexpr std::size_t kStampLength = 19;  // "2026-12-24_15.04.22", then "_"
  RecordNameParts parts;
  parts.stamp = std::string(name.substr(0, kStampLength));
  const std::size_t around = kStampLength + 1 + kExtension.size();
  std::string rest = name.size() > around ? std::string(name.substr(kStampLength + 1, name.size() - around)) : "";
  const std::size_t dash = rest.rfind('-');
  if (dash != std::string::npos && dash + 1 < rest.size() && Digits(std::string_view(rest).substr(dash + 1)) &&
      rest.size() - dash <= 6) {
    parts.suffix = std::stoi(rest.substr(dash + 1));
    rest.resize(dash);
  }
  parts.player = rest;
  return parts;
}

std::optional<std::string> RecordKeeper::Keep(const RunRecord& record) {
  try {
    std::string error;
    const auto listed = store_.List(&error);
    if (!listed) {
      errors_("palindreto: " + texts::Format(texts::Msg::RecordsNotKept, {error}));
      return std::nullopt;
    }
    // The names the folder shows are passed over; another program may take one meanwhile, or
    // something that is no file may have it: then the next suffix.
    const std::set<std::string> present(listed->begin(), listed->end());
    const std::string text = FormatRecord(record);
    std::string name;
    for (int suffix = 1; name.empty(); ++suffix) {
      if (suffix > kMaxSuffix) {
        errors_("palindreto: " +
                texts::Format(texts::Msg::RecordsNotKept, {texts::Text(texts::Msg::RecordsTooManyASecond)}));
        return std::nullopt;
      }
      const std::string candidate = RecordFileName(record.when, record.player, suffix);
      if (present.count(candidate) != 0) continue;
      switch (store_.Create(candidate, text, &error)) {
        case Creation::Made:
          name = candidate;
          break;
        case Creation::NameTaken:
          break;
        case Creation::Failed:
          errors_("palindreto: " + texts::Format(texts::Msg::RecordsNotKept, {error}));
          return std::nullopt;
      }
    }
    RemoveOldest(*listed, name);
    return name;
  } catch (const std::exception& failure) {
    errors_("palindreto: " + texts::Format(texts::Msg::RecordsNotKept, {failure.what()}));
    return std::nullopt;
  }
}

void RecordKeeper::RemoveOldest(const std::vector<std::string>& listed, const std::string& kept) {
  const std::size_t limit = static_cast<std::size_t>(std::max(keptRecords_, 1));
  std::vector<std::pair<RecordNameParts, std::string>> named;
  for (const std::string& file : listed) {
    if (file != kept && IsRecordFileName(file)) named.emplace_back(ParseRecordFileName(file), file);
  }
  // The names alone give the most records there can be; only then are the files' starts read.
  if (named.size() < limit) return;
  std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) {
    return std::tie(a.first.stamp, a.first.suffix, a.first.player) <
           std::tie(b.first.stamp, b.first.suffix, b.first.player);
  });
  std::vector<std::string> oldestFirst;
  for (const auto& [parts, file] : named) {
    std::string unreadable;  // a file that cannot be read is no record of ours to remove
    const auto start = store_.ReadStart(file, kRecordStartBytes, &unreadable);
    if (start && StartsAsRecord(*start)) oldestFirst.push_back(file);
  }
  // The one just kept stays, even when a clock set back gave it the oldest name.
  const std::size_t excess = oldestFirst.size() + 1 > limit ? oldestFirst.size() + 1 - limit : 0;
  for (std::size_t i = 0; i < excess; ++i) {
    std::string error;
    if (!store_.Remove(oldestFirst[i], &error)) {
      errors_("palindreto: " + texts::Format(texts::Msg::RecordsOldNotRemoved, {error}));
      return;
    }
  }
}

}  // namespace records
