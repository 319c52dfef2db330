// The class's link: marks beside the records, and one thread that sends them over HTTP.
#include "app/ClassLink.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <random>

#include <httplib.h>

#include "texts/Texts.h"

namespace app {
namespace {

using texts::Msg;

// Queues the names of mark files and lets one worker thread post the records they stand beside.
// Send writes a mark and then queues it, SendUnsent queues those found on disk, and Work passes
// them one at a time to SendMarked, which removes the mark once the matter is settled or leaves it
// for a retry. The mark carries the address, the id and the name, so a later run needs nothing
// from memory. mutex_ guards the queues and flags, and changed_ wakes both the worker and Finish.
constexpr auto kConnectTimeout = std::chrono::seconds(3);
constexpr auto kAnswerTimeout = std::chrono::seconds(20);
// How soon a record the server would not take is sent again, while the program runs.
constexpr auto kRetryAfter = std::chrono::seconds(30);
constexpr std::size_t kMostCodeCharacters = 8;
constexpr std::size_t kMostMarkBytes = 4096;
constexpr const char* kMarkHeader = "# Il Palindreto: una partita da inviare alla classe";

bool IsCodeCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// A record's id as the class's server takes it: "pc-" and 32 hex digits, random.
std::string NewRecordId() {
  std::random_device random;
  static constexpr char kHex[] = "0123456789abcdef";
  // Send stores the id in the mark, so every retry of a record carries the same id.
  std::string id = "pc-";
  for (int i = 0; i < 32; ++i) id += kHex[random() % 16];
  return id;
}

// Percent-encodes byte by byte for the query string: a space becomes %20, and a UTF-8 "ò" (bytes
// C3 B2) becomes %C3%B2.
std::string Escaped(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : text) {
    if (std::isalnum(c) != 0 || c == '-' || c == '_' || c == '.') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// The value of key in a mark's "chiave=valore" lines; empty when it has none.
std::string MarkValue(const std::string& mark, const std::string& key) {
  std::size_t start = 0;
  while (start < mark.size()) {
    std::size_t end = mark.find('\n', start);
    if (end == std::string::npos) end = mark.size();
    const std::string line = mark.substr(start, end - start);
    // Comparing with the "=" included keeps a key from matching a longer one that begins with it.
    // The first matching line wins.
    if (line.compare(0, key.size() + 1, key + "=") == 0) return line.substr(key.size() + 1);
    start = end + 1;
  }
  return {};
}

}  // namespace

std::optional<ClassAddress> ParseClassAddress(const std::string& text, std::string* error) {
  const auto none = [&](const std::string& why) -> std::optional<ClassAddress> {
    *error = texts::Format(Msg::ClassNotAnAddress, {text, why});
    return std::nullopt;
  };
  std::string scheme;
  for (const char* prefix : {"http://", "https://"}) {
    if (text.rfind(prefix, 0) == 0) scheme = prefix;
  }
  if (scheme.empty()) return none(texts::String(Msg::ClassNoScheme));
  const std::size_t hostEnd = text.find_first_of("/?#", scheme.size());
  const std::string host = text.substr(scheme.size(), hostEnd - scheme.size());
  if (host.empty() || host.find_first_of(" \t@") != std::string::npos) return none(texts::String(Msg::ClassNoServer));
  std::string rest = hostEnd == std::string::npos ? "" : text.substr(hostEnd);
  std::string code;
  if (const std::size_t query = rest.find("?classe="); query != std::string::npos) {
    code = rest.substr(query + 8);
  } else {
    while (!rest.empty() && rest.back() == '/') rest.pop_back();
    // Without a slash, rfind gives npos and adding 1 wraps to 0, so an address with no path yields
    // an empty code, refused below.
    code = rest.substr(rest.rfind('/') + 1);
  }
  // Letters and digits alone let SendMarked put the code in the request path unescaped.
  if (code.empty() || code.size() > kMostCodeCharacters || !std::all_of(code.begin(), code.end(), IsCodeCharacter)) {
    return none(texts::String(Msg::ClassNoCode));
  }
  std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return std::toupper(c); });
  return ClassAddress{scheme + host, code};
}

std::string ClassLink::PlaceLine(const std::string& player, const std::string& code, std::optional<int> place) {
  if (!place) return texts::Format(Msg::ClassOutOfRanking, {player, code});
  return texts::Format(Msg::ClassPlace, {player, std::to_string(*place), code});
}

ClassLink::ClassLink(ClassAddress address, records::RecordStore& records, std::function<void(const std::string&)> tell)
    : address_(std::move(address)), records_(records), tell_(std::move(tell)) {
  // Started in the body, when every member Work uses is already initialised.
  worker_ = std::thread([this] { Work(); });
}

ClassLink::~ClassLink() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Breaks off a request under way, so that join does not have to wait for the server's answer.
    if (sending_ != nullptr) sending_->stop();
  }
  changed_.notify_all();
  worker_.join();
}

void ClassLink::Send(const std::string& recordName, const std::string& player) {
  const std::string mark = recordName + kUnsentSuffix;
  const std::string text =
      std::string(kMarkHeader) + "\nindirizzo=" + address_.Text() + "\nid=" + NewRecordId() + "\nnome=" + player + "\n";
  std::string error;
  // The mark is on disk before it is queued, so a program that ends early leaves it for
  // SendUnsent. If it cannot be made, nothing is queued.
  if (records_.Create(mark, text, &error) != records::Creation::Made) {
    // Runs on the caller's thread, unlike the lines told from SendMarked.
    tell_(texts::Format(Msg::ClassNotSent,
                        {player, address_.code, error.empty() ? texts::Format(Msg::ClassMarkThere, {mark}) : error}));
    return;
  }
  {
    std::lock_guard lock(mutex_);
    waiting_.push_back(mark);
  }
  changed_.notify_all();
}

void ClassLink::SendUnsent() {
  std::string error;
  const std::optional<std::vector<std::string>> names = records_.List(&error);
  if (!names) {
    tell_(texts::Format(Msg::ClassUnsentUnreadable, {error}));
    return;
  }
  std::vector<std::string> marks;
  for (const std::string& name : *names) {
    const std::size_t suffix = std::string(kUnsentSuffix).size();
    // The strict comparison leaves out a file named only with the suffix, which would give
    // SendMarked an empty record name.
    if (name.size() > suffix && name.compare(name.size() - suffix, suffix, kUnsentSuffix) == 0) marks.push_back(name);
  }
  // The oldest first, as the records' names order them.
  std::sort(marks.begin(), marks.end());
  {
    std::lock_guard lock(mutex_);
    waiting_.insert(waiting_.begin(), marks.begin(), marks.end());
  }
  changed_.notify_all();
}

void ClassLink::Finish(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  // busy_ covers the mark already taken from waiting_ but still being sent. Marks in later_ do not
  // count, so an absent server does not use up the whole wait.
  changed_.wait_for(lock, wait, [&] { return waiting_.empty() && !busy_; });
}

void ClassLink::Work() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // Postponed marks come back only when nothing fresh is waiting; a new game's mark is tried at
    // once, even before retryAt_.
    if (waiting_.empty() && !later_.empty() && Clock::now() >= retryAt_) {
      waiting_.insert(waiting_.end(), later_.begin(), later_.end());
      later_.clear();
    }
    if (waiting_.empty()) {
      if (later_.empty()) {
        changed_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
      } else {
        changed_.wait_until(lock, retryAt_, [&] { return stopping_ || !waiting_.empty(); });
      }
      continue;
    }
    const std::string mark = waiting_.front();
    waiting_.pop_front();
    busy_ = true;
    // The lock is released for the whole request, so Send can queue and the destructor can stop it
    // meanwhile.
    lock.unlock();
    const Outcome outcome = SendMarked(mark);
    lock.lock();
    busy_ = false;
    if (outcome == Outcome::Later) {
      // The server would not take it now: neither the ones after it, most likely.
      later_.push_back(mark);
      // With A refused for now and B, C waiting, later_ gains A, B, C in that order, and the
      // server is spared two more attempts until retryAt_.
      later_.insert(later_.end(), waiting_.begin(), waiting_.end());
      waiting_.clear();
      retryAt_ = Clock::now() + kRetryAfter;
    }
    changed_.notify_all();
  }
}

ClassLink::Outcome ClassLink::SendMarked(const std::string& mark) {
  std::string error;
  const std::string recordName = mark.substr(0, mark.size() - std::string(kUnsentSuffix).size());
  const std::optional<std::string> markText = records_.ReadStart(mark, kMostMarkBytes, &error);
  const std::string where = markText ? MarkValue(*markText, "indirizzo") : "";
  const std::string id = markText ? MarkValue(*markText, "id") : "",
                    player = markText ? MarkValue(*markText, "nome") : "";
  std::string problem;
  const std::optional<ClassAddress> address = ParseClassAddress(where, &problem);
  const auto drop = [&](const std::string& why) {
    std::string ignored;
    // Removing the mark makes the failure final: neither this run nor the next tries it again. The
    // record itself is left in place.
    records_.Remove(mark, &ignored);
    tell_(why);
    return Outcome::Done;
  };
  if (!markText) return drop(texts::Format(Msg::ClassMarkUnreadable, {mark, error}));
  if (!address || id.empty() || player.empty()) {
    return drop(texts::Format(Msg::ClassMarkNoAddress, {mark}));
  }
  const std::optional<std::string> record = records_.Read(recordName, &error);
  if (!record) return drop(texts::Format(Msg::ClassNotSent, {player, address->code, error}));

  httplib::Client client(address->server);
  client.set_connection_timeout(kConnectTimeout);
  client.set_read_timeout(kAnswerTimeout);
  {
    std::lock_guard lock(mutex_);
    // Tested under the same lock that publishes the client: the destructor either finds sending_
    // set and stops it, or has set stopping_ already and nothing is posted.
    if (stopping_) return Outcome::Later;
    sending_ = &client;
  }
  const httplib::Result answer = client.Post(
      "/api/classi/" + address->code + "/partite?nome=" + Escaped(player) + "&id=" + Escaped(id), *record, "text/csv");
  {
    std::lock_guard lock(mutex_);
    // Cleared before client goes out of scope, so the destructor never calls stop on a destroyed
    // object.
    sending_ = nullptr;
  }
  // Zero stands for no HTTP answer at all; it joins 429 and the 5xx codes as a reason to try
  // later, with the mark kept.
  const int status = answer ? answer->status : 0;
  if (status == 0 || status == 429 || status >= 500) {
    bool tell = false;
    {
      std::lock_guard lock(mutex_);
      // The player hears of an absent server once, until some other answer resets toldAway_, and
      // not when the program's own stop broke the request.
      tell = !toldAway_ && !stopping_;
      toldAway_ = true;
    }
    if (tell) {
      tell_(texts::Format(status == 0 ? Msg::ClassServerSilent : Msg::ClassServerBusy, {address->code, player}));
    }
    return Outcome::Later;
  }
  {
    std::lock_guard lock(mutex_);
    toldAway_ = false;
  }
  // With exceptions off, a body that is not JSON gives a discarded value; is_object is then false,
  // and the place or reason falls back to its default.
  const nlohmann::json body = nlohmann::json::parse(answer->body, nullptr, false);
  if (status == 200 || status == 201) {
    std::optional<int> place;
    if (body.is_object() && body.contains("posto") && body["posto"].is_number_integer())
      place = body["posto"].get<int>();
    std::string ignored;
    records_.Remove(mark, &ignored);
    tell_(PlaceLine(player, address->code, place));
    return Outcome::Done;
  }
  std::string reason = texts::Format(Msg::ClassAnswer, {std::to_string(status)});
  if (body.is_object() && body.contains("errore") && body["errore"].is_string())
    reason = body["errore"].get<std::string>();
  return drop(texts::Format(Msg::ClassRefused, {address->code, player, reason}));
}

}  // namespace app
