// A game's road into the class: checks, verification, the store, the ranking.
#include "server/Classroom.h"

#include <algorithm>
#include <ctime>
#include <map>

#include "platform/Cp437.h"
#include "records/RecordFile.h"
#include "records/Verify.h"
#include "server/Security.h"

namespace server {
namespace {

// Turns a submitted record into a game kept in the store, and works out a class's ranking afresh
// from the store's list of games whenever one is asked for. Submit runs the checks in order, hands
// the game to the store, then reads the games back to find its place. Removals and resets change
// the store first and tell the listener afterwards. Heard sends changes made elsewhere down the
// same road to the listener. No ranking is held between calls, so the store is the one state they
// share.
constexpr std::size_t kMinRecordId = 8;
constexpr std::size_t kMaxRecordId = 64;
constexpr std::size_t kMaxClassName = 60;
constexpr int kCodeLength = 4;
constexpr int kCodeTries = 100;

// What the page says the player typed at each check, one text a line: two games with the same
// texts are the same game.
std::string ForcesHash(const records::RunRecord& record) {
  std::string typed;
  for (const core::CheckEntry& check : record.checks) {
    typed += check.typedKgp;
    // The line end keeps the texts apart: "1" then "23" must not hash like "12" then "3".
    typed += '\n';
  }
  return Sha256Hex(typed);
}

std::string Quoted(const std::string& text) { return "\xC2\xAB" + text + "\xC2\xBB"; }

}  // namespace

ClassRanking RankGames(const std::vector<GameInfo>& games) {
  ClassRanking ranking;
  for (const GameInfo& game : games) {
    if (!game.ranked) continue;
    const std::optional<int> place = core::FindPlace(ranking.table, game.points);
    if (!place) continue;
    core::InsertEntry(ranking.table, *place, game.player, game.points);
    // Shifts the ids down from the bottom so that none is overwritten before it is copied. With
    // place 3 of 20, 19 goes to 20 first and 3 to 4 last; the id that stood at 20 drops out. Index
    // 0 stays unused.
    for (int j = core::kRankingPlaces - 1; j >= *place; --j) ranking.gameIds[j + 1] = ranking.gameIds[j];
    ranking.gameIds[*place] = game.id;
  }
  return ranking;
}

// gameId must be a kept game's id: 0 marks an empty place and would match the first one.
std::optional<int> PlaceOf(const ClassRanking& ranking, std::int64_t gameId) {
  for (int place = 1; place <= core::kRankingPlaces; ++place) {
    if (ranking.gameIds[place] == gameId) return place;
  }
  return std::nullopt;
}

bool IsPlayerName(const std::string& utf8) {
  const std::optional<std::string> cp437 = pc::Cp437FromUtf8(utf8);
  // The length is measured after the conversion, where a character is one byte: an accented letter
  // of two bytes in UTF-8 counts once.
  if (!cp437 || cp437->empty() || cp437->size() > core::kNameCharacters) return false;
  return std::all_of(cp437->begin(), cp437->end(),
                     [](char c) { return core::IsNameCharacter(static_cast<std::uint8_t>(c)); });
}

bool IsRecordId(const std::string& id) {
  if (id.size() < kMinRecordId || id.size() > kMaxRecordId) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_';
  });
}

bool IsClassCode(const std::string& code) {
  return code.size() == kCodeLength &&
         std::all_of(code.begin(), code.end(), [](char c) { return kCodeAlphabet.find(c) != std::string_view::npos; });
}

bool IsClassName(const std::string& name) {
  // The limit is in bytes, so 30 accented letters of two bytes each already fill it.
  if (name.empty() || name.size() > kMaxClassName) return false;
  const std::vector<char32_t> characters = pc::DecodeUtf8(name);
  // U+FFFD is Unicode's replacement character, the usual mark of bytes that do not decode; a name
  // that really contains it is refused too.
  if (std::find(characters.begin(), characters.end(), U'\uFFFD') != characters.end()) return false;
  // Without the cast, where char is signed, a byte such as 0xC3 would be negative, hence below
  // 0x20, and accented names would be refused.
  return std::none_of(name.begin(), name.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// The store is held by reference and must outlive this object. The listener may be empty, but now
// is called without a check.
Classroom::Classroom(Store& store, std::function<std::string()> now, std::function<void(const ClassEvent&)> listener)
    : store_(store), now_(std::move(now)), listener_(std::move(listener)) {}

SubmitAnswer Classroom::Submit(const Submission& submission) {
  SubmitAnswer answer;
  const std::optional<ClassInfo> info = store_.FindClass(submission.classCode);
  if (!info) {
    answer.status = SubmitStatus::NoClass;
    answer.message = "la classe " + submission.classCode + " non c'\xC3\xA8";
    return answer;
  }
  if (!info->open) {
    answer.status = SubmitStatus::Closed;
    answer.message = "la classe " + info->code + " \xC3\xA8 chiusa: non prende nuove partite";
    return answer;
  }
  // The road from here to the store: the record read, its mode and player, the run computed again.
  answer.status = SubmitStatus::Refused;
  std::string error;
  const std::optional<records::RunRecord> record = records::ParseRecord(submission.csv, "partita", &error);
  if (!record) {
    answer.message = "non \xC3\xA8 una registrazione: " + error;
    return answer;
  }
  if (record->mode != records::Mode::Game) {
    answer.message = "non \xC3\xA8 una partita ma una registrazione di " + std::string(records::ModeWord(record->mode));
    return answer;
  }
  // The names are compared byte for byte, so a difference in case alone is enough to refuse.
  if (record->player != submission.player) {
    answer.message = "la partita \xC3\xA8 di " + Quoted(record->player) + ", non di " + Quoted(submission.player) +
                     " che \xC3\xA8 entrato nella classe";
    return answer;
  }
  const records::Verdict verdict = records::VerifyRecord(*record);
  if (!verdict.agrees) {
    answer.message = verdict.message;
    return answer;
  }

  GameInfo game;
  game.classId = info->id;
  game.recordId = submission.recordId;
  game.player = submission.player;
  game.received = now_();
  game.outcome = records::DescribeOutcome(record->end, record->fall);
  game.hundredths = record->hundredthsCount;
  // The points are computed here from the verified record; the submission brings none of its own.
  game.points = records::GamePointsFor(record->end, record->hundredthsCount);
  game.forcesHash = ForcesHash(*record);
  game.record = submission.csv;

  GameInfo kept;
  // The class was open when it was looked up, but may have closed while the record was being
  // verified, so the store's answer decides.
  switch (store_.AddGame(game, &kept)) {
    case AddGameResult::ClassClosed:
      answer.status = SubmitStatus::Closed;
      answer.message = "la classe " + info->code + " \xC3\xA8 chiusa: non prende nuove partite";
      return answer;
    case AddGameResult::Copy:
      answer.status = SubmitStatus::Copy;
      answer.message = "le forze battute ripetono quelle di una partita gi\xC3\xA0 nella classe: \xC3\xA8 una copia";
      return answer;
    case AddGameResult::SameRecord:
      // An id sent again with the same forces and player is a repeat, answered without a second
      // event. Anything else under that id leaves with the Refused status set earlier.
      if (kept.forcesHash != game.forcesHash || kept.player != game.player) {
        answer.message = "un'altra registrazione ha gi\xC3\xA0 questo identificativo";
        return answer;
      }
      answer.status = SubmitStatus::AlreadyTaken;
      break;
    case AddGameResult::Added:
      answer.status = SubmitStatus::Accepted;
      break;
  }
  answer.game = kept;
  // Read after the game is added, so that the list contains it; the listener shares this list
  // instead of reading the store again.
  auto games = std::make_shared<const std::vector<GameInfo>>(store_.Games(info->id, false));
  answer.place = PlaceWhenKept(kept, *games);
  answer.message = verdict.message;
  if (answer.status == SubmitStatus::Accepted) Tell(ClassEvent{info->id, kept, answer.place, std::move(games)});
  return answer;
}

ClassRanking Classroom::Ranking(std::int64_t classId) { return RankGames(store_.Games(classId, false)); }

std::optional<int> Classroom::PlaceWhenKept(const GameInfo& game, const std::vector<GameInfo>& games) {
  // The store numbers a class's games in the order it keeps them.
  std::vector<GameInfo> before;
  for (const GameInfo& other : games) {
    // With ids 5, 7 and 9, game 7 is ranked among 5 and 7 only, so a better result in 9 does not
    // alter the place it is told.
    if (other.id <= game.id) before.push_back(other);
  }
  return PlaceOf(RankGames(before), game.id);
}

void Classroom::Heard(const std::vector<StoreChange>& changes) {
  try {
    // A change with class 0 names no single class, so every class is told and the rest of the
    // batch needs no look.
    if (std::any_of(changes.begin(), changes.end(), [](const StoreChange& change) { return change.classId == 0; })) {
      for (const ClassInfo& info : store_.Classes()) Changed(info.id);
      return;
    }
    std::map<std::int64_t, std::vector<std::int64_t>> byClass;  // the games added, by class
    for (const StoreChange& change : changes) {
      // The entry is made even when the change carries no game, so the class is still told.
      // Changes (3, 0) and (3, 12) leave class 3 with just game 12.
      std::vector<std::int64_t>& added = byClass[change.classId];
      if (change.gameId != 0) added.push_back(change.gameId);
    }
    for (auto& [classId, added] : byClass) {
      if (added.empty()) {
        Changed(classId);
        continue;
      }
      auto games = std::make_shared<const std::vector<GameInfo>>(store_.Games(classId, false));
      // Ids grow in the order games are kept, so sorting tells them in that order however the
      // changes arrived.
      std::sort(added.begin(), added.end());
      for (const std::int64_t gameId : added) {
        const auto game = std::find_if(games->begin(), games->end(), [&](const GameInfo& g) { return g.id == gameId; });
        // A game removed meanwhile is told by the class's ranking.
        if (game == games->end()) {
          Changed(classId);
          continue;
        }
        Tell(ClassEvent{classId, *game, PlaceWhenKept(*game, *games), games});
      }
    }
  } catch (const StoreError&) {
    // The boards hear of the class with its next change, or when the store is back.
  }
}

void Classroom::Tell(const ClassEvent& event) {
  // Calling an empty std::function would throw, so a classroom without a listener stops here.
  if (!listener_) return;
  try {
    listener_(event);
  } catch (const StoreError&) {
    // The game is kept all the same; the boards get the ranking with the next message.
  }
}

std::optional<ClassInfo> Classroom::CreateClass(const std::string& name) {
  if (!IsClassName(name)) return std::nullopt;
  for (int attempt = 0; attempt < kCodeTries; ++attempt) {
    // An empty answer from the store leads to another random code. The alphabet's 22 characters
    // give 22^4 = 234256 codes; after 100 failed tries it throws, while an invalid name just
    // returns nothing.
    if (std::optional<ClassInfo> info = store_.CreateClass(RandomText(kCodeAlphabet, kCodeLength), name, now_())) {
      return info;
    }
  }
  throw StoreError("nessun codice di classe libero");
}

void Classroom::Changed(std::int64_t classId) { Tell(ClassEvent{classId, std::nullopt, std::nullopt, nullptr}); }

bool Classroom::RemoveGame(std::int64_t gameId) {
  // Looked up before the removal, because the class to tell is known only from the game itself.
  const std::optional<GameInfo> game = store_.FindGame(gameId);
  if (!game || !store_.RemoveGame(gameId)) return false;
  Changed(game->classId);
  return true;
}

int Classroom::RemovePlayer(std::int64_t classId, const std::string& player) {
  const int removed = store_.RemovePlayer(classId, player);
  if (removed > 0) Changed(classId);
  return removed;
}

void Classroom::ResetRanking(std::int64_t classId) {
  store_.ResetRanking(classId);
  Changed(classId);
}

int Classroom::ForgetOlderThan(int days) {
  // Without this, 0 days would put the limit at the present moment and remove the games received
  // before it.
  if (days <= 0) return 0;
  const int removed = store_.RemoveGamesBefore(UtcDaysBefore(now_(), days));
  if (removed > 0) {
    // The store returns just a count, not the classes touched, so all of them are told.
    for (const ClassInfo& info : store_.Classes()) Changed(info.id);
  }
  return removed;
}

namespace {

std::string FormatUtc(std::time_t time) {
  std::tm parts{};
  // gmtime_r fills the caller's own tm, where gmtime would share one between threads.
  gmtime_r(&time, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

}  // namespace

std::string UtcNow() { return FormatUtc(std::time(nullptr)); }

std::string UtcDaysBefore(const std::string& time, int days) {
  std::tm parts{};
  if (strptime(time.c_str(), "%Y-%m-%dT%H:%M:%SZ", &parts) == nullptr) return time;
  // timegm reads the parts as UTC, where mktime would apply the local zone. Days are widened
  // before the product, since with a 32-bit int it would overflow past 24855 days; 2 days take off
  // 172800 seconds.
  return FormatUtc(timegm(&parts) - static_cast<std::time_t>(days) * 86400);
}

}  // namespace server
