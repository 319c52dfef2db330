// The routes: the game's site, the class's API for the student's page and the board, the
// teacher's API behind the key, a session and a CSRF token.
#include "server/HttpServer.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include <httplib.h>

#include "records/Plot.h"
#include "records/RecordFile.h"
#include "server/Qr.h"
#include "server/Zip.h"
#include "texts/Texts.h"

namespace server {
namespace {

using nlohmann::json;

// Login, logout and the session lookup all use this one name; logout can delete the cookie only
// while name and Path equal those set at login.
constexpr const char* kCookie = "palindreto_docente";
// 65,536 bytes, checked by JsonBody for the JSON forms only. A record's upload is bounded by the
// server's payload limit instead.
constexpr std::size_t kMaxFormBytes = 64 * 1024;
// Counted from login and not extended by use. The same value sets the session's expiry on the
// server and the cookie's Max-Age, so both end together.
constexpr auto kSessionLife = std::chrono::hours(12);
// The longest a quiet board's stream goes without a byte: after 15 seconds without a message, a
// comment line is sent in its place.
constexpr auto kFeedWait = std::chrono::milliseconds(15000);
constexpr int kRecentGames = 8;
// Submissions: a burst and one every refill, per address and per player of a class.
constexpr int kAddressBurst = 60;
// One every 200 ms is five a second, so an address that has used its 60 has them all back after 12
// seconds; a player's 5 at one every 10 seconds take 50.
constexpr auto kAddressRefill = std::chrono::milliseconds(200);
constexpr int kPlayerBurst = 5;
constexpr auto kPlayerRefill = std::chrono::seconds(10);
constexpr auto kFirstWrongKeyDelay = std::chrono::seconds(1);
constexpr auto kMostWrongKeyDelay = std::chrono::seconds(60);
// When a page tries again after the store failed.
constexpr int kStoreRetrySeconds = 30;

// The indent of -1 keeps the JSON on one line, which the live feed depends on: a line break inside
// a "data:" field would cut the event short. With the replace handler, bytes that are not valid
// UTF-8, as in a name from a request, become the replacement character instead of making dump
// throw.
std::string Dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

void Answer(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(Dump(body), "application/json; charset=utf-8");
}

// Refusals carry their text under "errore", the same key that a refused game's answer uses further
// down, so a page can read them all alike.
void Error(httplib::Response& res, int status, const std::string& message) {
  Answer(res, status, json{{"errore", message}});
}

// For Retry-After and the messages: rounded up, so that a client coming back at the announced
// second is not early, and at least 1. So 200 ms gives 1, 2.3 s gives 3, and zero gives 1.
long Seconds(Clock::duration duration) {
  return std::max<long>(1, static_cast<long>(std::chrono::ceil<std::chrono::seconds>(duration).count()));
}

// Cuts the header at each semicolon and drops the spaces before a part: in "a=1; lingua=it" the
// second part yields "it". The first match wins. The name must be followed directly by "=", so
// "lingua2=x" is no match for "lingua", and "lingua=" gives an empty string rather than nothing.
std::optional<std::string> Cookie(const httplib::Request& req, const std::string& name) {
  const std::string header = req.get_header_value("Cookie");
  std::size_t start = 0;
  while (start < header.size()) {
    std::size_t end = header.find(';', start);
    if (end == std::string::npos) end = header.size();
    std::string part = header.substr(start, end - start);
    part.erase(0, part.find_first_not_of(' '));
    if (part.size() > name.size() && part.compare(0, name.size(), name) == 0 && part[name.size()] == '=') {
      return part.substr(name.size() + 1);
    }
    start = end + 1;
  }
  return std::nullopt;
}

// The language of a request's answers: the page's own, which lingua.js keeps in the cookie
// "lingua"; Italian without it.
texts::Language LanguageOf(const httplib::Request& req) {
  const std::optional<std::string> code = Cookie(req, "lingua");
  // Both a missing cookie and a code that is no known locale end in the default language.
  const std::optional<texts::Language> language = code ? texts::LanguageOfLocale(*code) : std::nullopt;
  return language.value_or(texts::Language{});
}

// A message in the request's language, its arguments filled in.
std::string Said(const httplib::Request& req, texts::Msg message,
                 std::initializer_list<std::string_view> arguments = {}) {
  return texts::FormatText(texts::Text(LanguageOf(req), message), arguments);
}

// When this returns nothing, the refusal is already written into res, so a caller must simply
// return and leave res alone.
std::optional<json> JsonBody(const httplib::Request& req, httplib::Response& res) {
  if (req.body.size() > kMaxFormBytes) {
    Error(res, 413, Said(req, texts::Msg::ServerTooLarge));
    return std::nullopt;
  }
  // With exceptions turned off, a malformed body comes back as a discarded value. Valid JSON that
  // is an array or a number is refused as well, because the callers look fields up by name.
  json body = json::parse(req.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) {
    Error(res, 400, Said(req, texts::Msg::ServerNotJson));
    return std::nullopt;
  }
  return body;
}

// A missing field and one of another type give the same empty result; callers turn it into "" and
// let their own check of the value decide.
std::optional<std::string> TextField(const json& body, const char* name) {
  const auto found = body.find(name);
  if (found == body.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

json GameJson(const GameInfo& game, std::optional<int> place) {
  json value{{"id", game.id},
             {"nome", game.player},
             {"quando", game.received},
             {"esito", game.outcome},
             {"centesimi", game.hundredths},
             {"punti", game.points},
             {"inClassifica", game.ranked}};
  // The key is present even for a game without a place, as null, so a page can tell "no place"
  // from an answer of another shape.
  value["posto"] = place ? json(*place) : json(nullptr);
  return value;
}

json ClassJson(const ClassInfo& info) {
  return json{{"codice", info.code}, {"nome", info.name}, {"aperta", info.open}, {"creata", info.created}};
}

std::string StatusWord(SubmitStatus status) {
  switch (status) {
    case SubmitStatus::Accepted:
      return "accettata";
    case SubmitStatus::AlreadyTaken:
      // The two escaped bytes are the UTF-8 of an accented a. The space after them matters: a hex
      // escape takes in all hex digits that follow, so a letter such as "e" there would become
      // part of it.
      return "gi\xC3\xA0 ricevuta";
    case SubmitStatus::Refused:
      return "rifiutata";
    case SubmitStatus::Copy:
      return "copia";
    case SubmitStatus::Closed:
      return "classe chiusa";
    case SubmitStatus::NoClass:
      return "classe assente";
  }
  return "rifiutata";
}

// A game sent a second time gets 200 and not an error, so a page that lost the first answer and
// tries again still learns that its record is kept. The refusals are 4xx, apart from the 503 used
// when the store fails, which asks for another try.
int StatusCode(SubmitStatus status) {
  switch (status) {
    case SubmitStatus::Accepted:
      return 201;
    case SubmitStatus::AlreadyTaken:
      return 200;
    case SubmitStatus::Refused:
      return 422;
    case SubmitStatus::Copy:
      return 409;
    case SubmitStatus::Closed:
      return 403;
    case SubmitStatus::NoClass:
      return 404;
  }
  return 422;
}

// A record's name in the teacher's downloads: the class, the player and the game's number.
std::string RecordFileName(const std::string& code, const GameInfo& game) {
  // The number keeps apart several games of one player: code AB12, player Anna and game 7 give
  // "AB12-Anna-7.csv".
  return code + "-" + game.player + "-" + std::to_string(game.id) + ".csv";
}

// The file name of an attachment, for Content-Disposition: only what needs no quoting.
std::string Attachment(const std::string& name) {
  std::string plain;
  for (char c : name) {
    const bool safe =
        (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_' || c == '.';
    // Works byte by byte, so a letter of two bytes in UTF-8 becomes two underscores: "Nicolò.csv"
    // turns into "Nicol__.csv". Quotes and line breaks are replaced too, so a name cannot end the
    // quoted value or the header early.
    plain += safe ? c : '_';
  }
  return "attachment; filename=\"" + plain + "\"";
}

// Quotes a field only when a comma, a quote or a line break would otherwise split it, and doubles
// the quotes inside: Anna "B" becomes "Anna ""B""".
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// The site's files, by the path a request names them with ("/index.html" also as "/"), and
// their content types: those that the site's build may have compressed beforehand
// (tools/web/compress.mjs), NAME.br and NAME.gz beside NAME. A request's path is only looked up
// here, never joined to the folder, so that it names no file of its own.
using SiteFiles = std::map<std::string, std::pair<std::filesystem::path, std::string>>;

// Walked once, when the routes are made. Afterwards the map is only read, so the connections'
// threads share it without a lock; a file added to the site later is missing from it and goes out
// uncompressed until a restart.
SiteFiles CompressibleSiteFiles(const std::string& site) {
  static const std::map<std::string, std::string> kTypes{
      {".html", "text/html"},    {".js", "text/javascript"},    {".mjs", "text/javascript"},
      {".css", "text/css"},      {".json", "application/json"}, {".webmanifest", "application/manifest+json"},
      {".svg", "image/svg+xml"}, {".wasm", "application/wasm"}, {".data", "application/octet-stream"}};
  SiteFiles files;
  std::error_code error;
  // The overloads with an error code do not throw: a folder that is missing or unreadable ends the
  // walk, and the files found so far are still used.
  for (auto it = std::filesystem::recursive_directory_iterator(site, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (!it->is_regular_file(error)) continue;
    const auto type = kTypes.find(it->path().extension().string());
    if (type == kTypes.end()) continue;
    // Built relative to the site with forward slashes, to equal a request's path: for site
    // /srv/site, the file /srv/site/a/index.html gets the name "/a/index.html".
    const std::string name = "/" + it->path().lexically_relative(site).generic_string();
    files[name] = {it->path(), type->second};
    if (it->path().filename() == "index.html") {
      // Cuts "index.html" off the end and keeps the slash: "/a/index.html" is also found as "/a/",
      // and the top one as "/".
      files[name.substr(0, name.size() - std::string("index.html").size())] = {it->path(), type->second};
    }
  }
  return files;
}

// Whether an Accept-Encoding header accepts a content coding: named, or as "*", with a q above 0.
bool AcceptsCoding(const std::string& header, const std::string& coding) {
  // Kept apart so that a coding's own entry outweighs "*" wherever it stands: "gzip;q=0, *"
  // refuses gzip and accepts br. Both stay empty for a header that mentions neither, and the
  // answer is then no.
  std::optional<bool> named, any;
  std::size_t start = 0;
  while (start <= header.size()) {
    // Without a further comma, find gives npos and min turns it into the header's end; start then
    // lies beyond the size and the loop stops. An empty header makes one pass with an empty name
    // that matches nothing.
    const std::size_t end = std::min(header.find(',', start), header.size());
    std::string item = header.substr(start, end - start);
    start = end + 1;
    const std::size_t semicolon = item.find(';');
    std::string name = item.substr(0, semicolon);
    name.erase(std::remove_if(name.begin(), name.end(), [](unsigned char c) { return std::isspace(c); }), name.end());
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    // An entry without a q counts as 1. In "br;q=0.5" the number is read from just behind "q=".
    // Only zero or not matters here: the client's order of preference is not followed, since the
    // caller tries br first.
    double q = 1;
    if (semicolon != std::string::npos) {
      const std::size_t at = item.find("q=", semicolon);
      if (at != std::string::npos) q = std::strtod(item.c_str() + at + 2, nullptr);
    }
    if (name == coding) named = q > 0;
    if (name == "*") any = q > 0;
  }
  return named.value_or(any.value_or(false));
}

// Sends the compressed copy of a site's file that the request accepts, brotli before gzip, and
// says so; false when there is none that is as new as the file (a rebuilt site's old copy is
// stale) or none can be read, and the file itself is sent. Either way the answer varies with
// the request's Accept-Encoding.
bool SendCompressedCopy(const SiteFiles& files, const httplib::Request& req, httplib::Response& res) {
  const auto file = files.find(req.path);
  if (file == files.end()) return false;
  const auto& [path, type] = file->second;
  // Set before the returns below, because the header must also stay on the response when the file
  // itself is sent: a cache would otherwise hand one client's form to another that asked
  // differently.
  res.set_header("Vary", "Accept-Encoding");
  const std::string accepted = req.get_header_value("Accept-Encoding");
  std::error_code error;
  const auto written = std::filesystem::last_write_time(path, error);
  if (error) return false;
  for (const auto& [coding, suffix] : {std::pair<std::string, std::string>{"br", ".br"}, {"gzip", ".gz"}}) {
    if (!AcceptsCoding(accepted, coding)) continue;
    std::filesystem::path copy = path;
    copy += suffix;
    const auto copyWritten = std::filesystem::last_write_time(copy, error);
    // A copy that does not exist shows up here as an error and the next coding is tried. Equal
    // times count as fresh.
    if (error || copyWritten < written) continue;
    std::ifstream in(copy, std::ios::binary);
    // Shared with the provider below, which the server calls only after this function has
    // returned; the bytes live as long as the provider holds them.
    auto body = std::make_shared<std::string>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A copy that could not be opened leaves the stream failed; without this check it would go out
    // as an empty body.
    if (!in && !in.eof()) continue;
    // Set only once the bytes are in hand, so that a failed br attempt leaves no wrong encoding on
    // a response that ends up as gzip or plain.
    res.set_header("Content-Encoding", coding);
    // Through a provider of the bytes as they are: the server compresses a body of text that it is
    // given, and this one is compressed already.
    res.set_content_provider(body->size(), type,
                             [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                               return sink.write(body->data() + offset, length);
                             });
    return true;
  }
  return false;
}

}  // namespace

// The teacher's sessions, in memory only: a restart asks for the key again.
struct HttpServer::Sessions {
  struct Session {
    std::string csrf;
    Clock::time_point expires;
  };
  // Each connection runs on a thread of its own, so requests reach byToken at the same time; the
  // three methods touch it only with this held.
  std::mutex mutex;
  std::map<std::string, Session> byToken;  // keyed by the SHA-256 of the cookie's token

  // Starts a session and returns the token for the cookie and the CSRF token for the page. The
  // token itself is not stored, only its hash, so the map's contents cannot be used as a cookie.
  std::pair<std::string, std::string> Open() {
    const std::string token = RandomHex(32), csrf = RandomHex(32);
    std::lock_guard lock(mutex);
    const Clock::time_point now = Clock::now();
    // Expired sessions are cleared out at each login and not by a timer, which keeps the map to
    // the logins of the last twelve hours.
    std::erase_if(byToken, [now](const auto& item) { return item.second.expires <= now; });
    byToken[Sha256Hex(token)] = Session{csrf, now + kSessionLife};
    return {token, csrf};
  }
  // The session's CSRF token, if the request has a live session.
  std::optional<std::string> Csrf(const httplib::Request& req) {
    const std::optional<std::string> token = Cookie(req, kCookie);
    if (!token) return std::nullopt;
    std::lock_guard lock(mutex);
    const auto found = byToken.find(Sha256Hex(*token));
    // The expiry is checked here too, since an expired session stays in the map until the next
    // login removes it.
    if (found == byToken.end() || found->second.expires <= Clock::now()) return std::nullopt;
    return found->second.csrf;
  }
  // Ends the session on the server as well, so a copy of the cookie kept elsewhere stops working.
  // A request without the cookie, or with an unknown token, changes nothing.
  void Close(const httplib::Request& req) {
    if (const std::optional<std::string> token = Cookie(req, kCookie)) {
      std::lock_guard lock(mutex);
      byToken.erase(Sha256Hex(*token));
    }
  }
};

// The parameter is moved into options_, so the later initialisers and the body read the member.
// options_ must therefore be declared before connections_ in the class, because members are
// initialised in the order of their declaration.
HttpServer::HttpServer(Classroom& classroom, HttpOptions options)
    : classroom_(classroom),
      options_(std::move(options)),
      connections_(options_.limits),
      wrongKeys_(kFirstWrongKeyDelay, kMostWrongKeyDelay),
      perAddress_(kAddressBurst, kAddressRefill),
      perPlayer_(kPlayerBurst, kPlayerRefill),
      sessions_(std::make_unique<Sessions>()) {
  http_ = GuardedHttpServer(connections_, options_.tlsCert, options_.tlsKey);
  // The largest body is a record's.
  http_->set_payload_max_length(records::kMaxRecordBytes);
  // Comes last, because it dereferences http_ and reads options_. The handlers it registers
  // capture this, so the object has to stay at its address for as long as the server runs.
  Routes();
}

// Defined here and not in the header, because the unique_ptr can destroy Sessions only where that
// type is complete.
HttpServer::~HttpServer() = default;

// False, for instance, when the HTTPS server could not load its certificate or key; to be asked
// before Bind.
bool HttpServer::Valid() const { return http_->is_valid(); }

int HttpServer::Bind(const std::string& host, int port) {
  const int bound = port == 0 ? http_->bind_to_any_port(host) : (http_->bind_to_port(host, port) ? port : -1);
  // A short backlog is only reported: the server is bound and works, but may leave connections
  // waiting when many arrive at once.
  if (bound > 0 && !WidenListenBacklog(bound))
    std::cerr << "palindreto-classe: la coda dei collegamenti in attesa resta corta (porta " << bound << ")\n";
  return bound;
}

// Blocks its thread until Stop is called from another one, and needs a Bind that succeeded before
// it.
void HttpServer::Run() { http_->listen_after_bind(); }

void HttpServer::Stop() {
  // The feed is closed first, to wake the boards' streams: each may be asleep in Wait for up to 15
  // seconds, and the server's end waits for its connections to finish.
  feed_.Close();
  http_->stop();
}

// Builds the text that both the ranking route and the live feed send: the table, the latest games
// and, for an event about one game, that game. Without an event, or with one that carries no
// games, it reads the store and can throw StoreError.
std::string HttpServer::RankingJson(std::int64_t classId, const ClassEvent* event) {
  // The games read for the event, or else as they are now.
  const std::shared_ptr<const std::vector<GameInfo>> read =
      event != nullptr && event->games
          ? event->games
          : std::make_shared<const std::vector<GameInfo>>(classroom_.store().Games(classId, false));
  // A reference into the list that read keeps alive; the table, the recent games and their places
  // all come from this one list and so agree with each other.
  const std::vector<GameInfo>& games = *read;
  const ClassRanking ranking = RankGames(games);
  json places = json::array();
  // Places count from 1, as the table's indexes do here. A row is sent for each place even when it
  // is free: an entry with less than one point goes out with an empty name, so the board's table
  // keeps its length.
  for (int place = 1; place <= core::kRankingPlaces; ++place) {
    const core::RankingEntry& entry = ranking.table[place];
    places.push_back(json{{"posto", place}, {"nome", entry.points < 1 ? "" : entry.name}, {"punti", entry.points}});
  }
  json recent = json::array();
  // Walks back from the end of the list and stops at eight: of ten games, those at indexes 9 down
  // to 2 are sent, in that order.
  for (auto game = games.rbegin(); game != games.rend() && recent.size() < kRecentGames; ++game) {
    recent.push_back(GameJson(*game, PlaceOf(ranking, game->id)));
  }
  json value{{"posti", places}, {"ultime", recent}};
  if (event != nullptr && event->game) value["partita"] = GameJson(*event->game, event->place);
  return Dump(value);
}

void HttpServer::SayStoreFault(const StoreError& error) {
  constexpr auto kSayAgainAfter = std::chrono::seconds(10);
  const Clock::time_point now = Clock::now();
  {
    std::lock_guard lock(saidMutex_);
    // The same text is said once in ten seconds, while a different one is said at once. A skipped
    // repeat does not move saidAt_: a fault at 0, 4 and 11 seconds is printed at 0 and 11, so one
    // that lasts keeps showing up.
    if (said_ == error.what() && now - saidAt_ < kSayAgainAfter) return;
    said_ = error.what();
    saidAt_ = now;
  }
  std::cerr << "palindreto-classe: " << error.what() << std::endl;
}

void HttpServer::Announce(const ClassEvent& event) {
  // One event in the stream's format: its name, its data on a single line, and the blank line that
  // ends it. Without that blank line, a browser would keep waiting for the rest.
  feed_.Publish(event.classId, "event: classifica\ndata: " + RankingJson(event.classId, &event) + "\n\n");
}

// Only registers handlers; they run later, on the connections' threads, when this function's
// locals are gone. That is why the lambdas capture the locals, such as site and findClass, by
// value.
void HttpServer::Routes() {
  httplib::Server& http = *http_;
  for (const auto& [extension, type] :
       std::initializer_list<std::pair<const char*, const char*>>{{"wasm", "application/wasm"},
                                                                  {"webmanifest", "application/manifest+json"},
                                                                  {"svg", "image/svg+xml"},
                                                                  {"js", "text/javascript"},
                                                                  {"mjs", "text/javascript"},
                                                                  {"data", "application/octet-stream"}}) {
    // Used for the files that the mounted folder serves. Browsers insist on application/wasm for
    // compiling a module while it downloads.
    http.set_file_extension_and_mimetype_mapping(extension, type);
  }
  // The site's classe.json tells its page that no class server is there; this server answers it
  // itself (before the site's files, which come first for every other path).
  // The site's files go out as their build compressed them, to a browser that accepts it.
  const auto siteFiles = std::make_shared<const SiteFiles>(
      options_.siteFolder.empty() ? SiteFiles() : CompressibleSiteFiles(options_.siteFolder));
  http.set_pre_routing_handler([siteFiles](const httplib::Request& req, httplib::Response& res) {
    if (req.path == "/classe.json") {
      res.set_header("Cache-Control", "no-cache");
      Answer(res, 200, json{{"programma", "palindreto-classe"}, {"versione", PALINDRETO_VERSION}});
      return httplib::Server::HandlerResponse::Handled;
    }
    // Only for reading methods: a POST to a path that also names a file must go on to the routes.
    if ((req.method == "GET" || req.method == "HEAD") && SendCompressedCopy(*siteFiles, req, res)) {
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  http.set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
    // Browsers then hold to the declared type and refuse a script or stylesheet that has the wrong
    // one, so the type mappings above have to be right.
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("X-Frame-Options", "DENY");
  });
  // A store that fails (its database gone a while, a full disk) is a refusal for a while, never an
  // answer that a page would take as final.
  http.set_exception_handler(
      [this](const httplib::Request& req, httplib::Response& res, const std::exception_ptr& error) {
        std::string what = Said(req, texts::Msg::ServerInternal);
        try {
          // An exception_ptr can be examined only by throwing it again. The store's branch returns
          // on its own, so that its 503 and Retry-After are not overwritten by the 500 at the end.
          std::rethrow_exception(error);
        } catch (const StoreError& fault) {
          SayStoreFault(fault);
          res.set_header("Retry-After", std::to_string(kStoreRetrySeconds));
          Error(res, 503, Said(req, texts::Msg::ServerStoreDown));
          return;
        } catch (const std::exception& e) {
          what = e.what();
        } catch (...) {}
        Error(res, 500, what);
      });

  // The class's own pages of the site: the board and the teacher's.
  const std::string site = options_.siteFolder;
  // Makes a handler for one page. The file is read anew at each request, so a replaced page shows
  // without a restart, unlike a new entry in the list of compressible files.
  const auto page = [site](const std::string& name) {
    return [site, name](const httplib::Request& req, httplib::Response& res) {
      std::ifstream in(site + "/" + name, std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (!in) {
        Error(res, 404, Said(req, texts::Msg::ServerPageMissing, {name}));
        return;
      }
      // Scripts may come only from this server's files, so one written inline in the page will not
      // run. 'wasm-unsafe-eval' lets the page compile WebAssembly without also allowing eval, and
      // images may be built in the page as data: or blob:.
      res.set_header("Content-Security-Policy",
                     "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; img-src 'self' data: blob:; "
                     "object-src 'none'; frame-ancestors 'none'; base-uri 'self'; form-action 'self'");
      res.set_header("Cache-Control", "no-cache");
      res.set_content(bytes, "text/html; charset=utf-8");
    };
  };
  http.Get("/docente", page("docente.html"));
  // The code is matched but not looked up: any well-formed one gets the page, and an unknown class
  // shows only as the 404 of the API's routes.
  http.Get(R"(/lavagna/([A-Za-z0-9]{1,8}))", page("lavagna.html"));

  http.Get("/api/stato", [](const httplib::Request&, httplib::Response& res) {
    Answer(res, 200, json{{"programma", "palindreto-classe"}, {"versione", PALINDRETO_VERSION}});
  });

  // A class as a student or a board sees it.
  const auto findClass = [this](const httplib::Request& req, httplib::Response& res) -> std::optional<ClassInfo> {
    // Takes the pattern's first group, so a route that uses findClass must have the class's code
    // as its first group. The code is put in capitals, which makes /ab12 and /AB12 the same class.
    std::string code = req.matches[1];
    std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return std::toupper(c); });
    // A code of the wrong form never reaches the store. With no class found, the 404 is already
    // written and the caller only has to return.
    std::optional<ClassInfo> info = IsClassCode(code) ? classroom_.store().FindClass(code) : std::nullopt;
    if (!info) Error(res, 404, Said(req, texts::Msg::ServerNoClass, {code}));
    return info;
  };
  http.Get(R"(/api/classi/([A-Za-z0-9]{1,8}))", [findClass](const httplib::Request& req, httplib::Response& res) {
    if (const auto info = findClass(req, res)) Answer(res, 200, ClassJson(*info));
  });
  http.Get(R"(/api/classi/([A-Za-z0-9]{1,8})/classifica)",
           [this, findClass](const httplib::Request& req, httplib::Response& res) {
             const auto info = findClass(req, res);
             if (!info) return;
             // RankingJson gives text, made for the feed, so it is parsed again to add two fields.
             // The feed's events do not carry them: a board gets the class and the address from
             // this route.
             json value = json::parse(RankingJson(info->id, nullptr));
             value["classe"] = ClassJson(*info);
             value["indirizzo"] = options_.joinAddress;
             Answer(res, 200, value);
           });
  http.Get(R"(/api/classi/([A-Za-z0-9]{1,8})/qr.svg)",
           [this, findClass](const httplib::Request& req, httplib::Response& res) {
             if (const auto info = findClass(req, res)) {
               // The code is attached as the first query parameter, so joinAddress must not have a
               // query of its own. It comes from the store's class and not from the request's
               // spelling.
               res.set_content(QrSvg(options_.joinAddress + "?classe=" + info->code), "image/svg+xml");
             }
           });
  // The board's live feed: the ranking at once, then every change, a comment now and then to
  // keep the connection.
  http.Get(R"(/api/classi/([A-Za-z0-9]{1,8})/eventi)",
           [this, findClass](const httplib::Request& req, httplib::Response& res) {
             const auto info = findClass(req, res);
             if (!info) return;
             const std::int64_t classId = info->id;
             // Taken before the ranking is read, and the order matters: a change published in
             // between is then delivered after the first ranking, at worst repeating what that one
             // shows. The other way round, it could be missed until the next change.
             auto after = std::make_shared<std::uint64_t>(feed_.Last());
             // The ranking as it is, read here: a store that fails now is the route's 503.
             auto first = std::make_shared<std::string>(
                 "retry: 1000\nevent: classifica\ndata: " + RankingJson(classId, nullptr) + "\n\n");
             res.set_header("Cache-Control", "no-cache");
             // The server calls the provider again and again on the connection's thread, after
             // this handler has returned; hence the shared position and first text. Each open
             // board keeps one connection, which counts towards the limits.
             res.set_chunked_content_provider("text/event-stream",
                                              [this, classId, after, first](std::size_t, httplib::DataSink& sink) {
                                                std::string out;
                                                if (!first->empty()) {
                                                  // The swap leaves *first empty, so the first call
                                                  // sends the ranking at once and the later ones wait
                                                  // on the feed.
                                                  out.swap(*first);
                                                } else {
                                                  std::vector<std::string> messages;
                                                  // False means that the feed was closed by Stop: the
                                                  // stream is ended here so that its thread can
                                                  // finish.
                                                  if (!feed_.Wait(classId, after.get(), &messages, kFeedWait)) {
                                                    sink.done();
                                                    return false;
                                                  }
                                                  for (const std::string& message : messages) out += message;
                                                  // Reached after a quiet wait, and also when only
                                                  // another class had a change. A line starting with a
                                                  // colon is a comment that the browser ignores;
                                                  // writing it also shows whether the client is still
                                                  // there.
                                                  if (out.empty()) out = ": attesa\n\n";
                                                }
                                                // A write that fails ends the stream: with false
                                                // returned, the provider is not called again.
                                                return sink.write(out.data(), out.size());
                                              });
           });

  // A game's record, from the student's page: the body is the record file.
  http.Post(R"(/api/classi/([A-Za-z0-9]{1,8})/partite)",
            [this, findClass](const httplib::Request& req, httplib::Response& res) {
              const Clock::time_point now = Clock::now();
              const std::string player = req.get_param_value("nome");
              const std::string recordId = req.get_param_value("id");
              // The name, the record's id and the class are checked before the limits, so a
              // request refused for one of them uses up none of the player's tries.
              if (!IsPlayerName(player)) {
                Error(res, 400, Said(req, texts::Msg::ServerPlayerName));
                return;
              }
              if (!IsRecordId(recordId)) {
                Error(res, 400, Said(req, texts::Msg::ServerNoRecordId));
                return;
              }
              const auto info = findClass(req, res);
              if (!info) return;
              // An address over its limit is refused without touching the player's count. The
              // player's key holds the class, as in "AB12/Anna", so the same name in two classes
              // has two limits; the stored code is used, so other capitals in the path do not open
              // a second one.
              if (!perAddress_.Take(req.remote_addr, now) || !perPlayer_.Take(info->code + "/" + player, now)) {
                // Ten seconds, the longer of the two refills, so the wait is long enough whichever
                // limit refused.
                res.set_header("Retry-After", std::to_string(Seconds(kPlayerRefill)));
                Error(res, 429, Said(req, texts::Msg::ServerTooManyGames));
                return;
              }
              SubmitAnswer answer;
              // Caught here and not left to the common exception handler, because only this place
              // knows which tries to give back, with the very keys they were taken with.
              try {
                answer = classroom_.Submit(Submission{info->code, player, recordId, req.body});
              } catch (const StoreError& error) {
                // Nothing was acknowledged: the page keeps the record and sends it again later, and
                // the try counts for nothing against its limits.
                perAddress_.GiveBack(req.remote_addr);
                perPlayer_.GiveBack(info->code + "/" + player);
                SayStoreFault(error);
                res.set_header("Retry-After", std::to_string(kStoreRetrySeconds));
                Error(res, 503, Said(req, texts::Msg::ServerNotKept));
                return;
              }
              json body{{"esito", StatusWord(answer.status)}, {"messaggio", answer.message}};
              // Only these two statuses send the game and its place. For the others the message is
              // repeated under "errore", where a page looks for any refusal's text.
              if (answer.status == SubmitStatus::Accepted || answer.status == SubmitStatus::AlreadyTaken) {
                body["partita"] = GameJson(answer.game, answer.place);
                body["posto"] = answer.place ? json(*answer.place) : json(nullptr);
              } else {
                body["errore"] = answer.message;
              }
              Answer(res, StatusCode(answer.status), body);
            });

  // The teacher's session.
  http.Post("/api/docente/accesso", [this](const httplib::Request& req, httplib::Response& res) {
    const Clock::time_point now = Clock::now();
    // Asked before the body is read and the key hashed, so an address that must wait costs almost
    // nothing. Even the right key is refused until the wait is over.
    if (const Clock::duration wait = wrongKeys_.WaitFor(req.remote_addr, now); wait > Clock::duration::zero()) {
      res.set_header("Retry-After", std::to_string(Seconds(wait)));
      Error(res, 429, Said(req, texts::Msg::ServerTooManyKeys, {std::to_string(Seconds(wait))}));
      return;
    }
    const auto body = JsonBody(req, res);
    if (!body) return;
    const std::string key = TextField(*body, "chiave").value_or("");
    const std::optional<std::string> stored = classroom_.store().Setting("chiave");
    // With no key in the settings, no key opens a session. A body without "chiave" is tried as an
    // empty key and counts as a failure like any other.
    if (!stored || !KeyMatches(key, *stored)) {
      // The wait counts from the answer: the key's hash may take a while on a busy machine.
      wrongKeys_.Failed(req.remote_addr, Clock::now());
      Error(res, 403, Said(req, texts::Msg::ServerWrongKey));
      return;
    }
    wrongKeys_.Succeeded(req.remote_addr);
    const auto [token, csrf] = sessions_->Open();
    // HttpOnly keeps the token from the page's scripts, so the page gets the separate CSRF token
    // in the answer's body. SameSite=Strict keeps the browser from sending the cookie along with
    // other sites' requests. Max-Age comes to 43200 seconds.
    std::string cookie = std::string(kCookie) + "=" + token + "; Path=/; HttpOnly; SameSite=Strict; Max-Age=" +
                         std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kSessionLife).count());
    // Depends on the options because a browser does not keep a Secure cookie set over plain HTTP,
    // and the login would then seem to succeed without a session.
    if (options_.secureCookies) cookie += "; Secure";
    res.set_header("Set-Cookie", cookie);
    Answer(res, 200, json{{"csrf", csrf}});
  });
  // Gives a reloaded page its CSRF token back without asking for the key again, as long as the
  // session lives.
  http.Get("/api/docente/sessione", [this](const httplib::Request& req, httplib::Response& res) {
    const std::optional<std::string> csrf = sessions_->Csrf(req);
    if (!csrf) {
      Error(res, 401, Said(req, texts::Msg::ServerKeyNeeded));
      return;
    }
    Answer(res, 200, json{{"csrf", *csrf}});
  });

  // Every teacher's route: a live session, and for a change its CSRF token in X-CSRF-Token.
  using TeacherHandler = std::function<void(const httplib::Request&, httplib::Response&)>;
  // Wraps a handler so that it runs only after these checks. Pass true for each route that changes
  // something; the reading routes pass false, so downloads can be plain links, which cannot carry
  // the header.
  const auto teacher = [this](bool changes, const TeacherHandler& handler) {
    return [this, changes, handler](const httplib::Request& req, httplib::Response& res) {
      const std::optional<std::string> csrf = sessions_->Csrf(req);
      if (!csrf) {
        Error(res, 401, Said(req, texts::Msg::ServerKeyNeeded));
        return;
      }
      // A missing header reads as an empty string and does not match. The cookie alone is not
      // enough for a change: the header can be filled only by a page that was able to read the
      // token.
      if (changes && !ConstantTimeEquals(req.get_header_value("X-CSRF-Token"), *csrf)) {
        Error(res, 403, Said(req, texts::Msg::ServerNotTeacherPage));
        return;
      }
      handler(req, res);
    };
  };
  http.Post("/api/docente/uscita", teacher(true, [this](const httplib::Request& req, httplib::Response& res) {
              sessions_->Close(req);
              // Max-Age=0 makes the browser drop the cookie at once.
              res.set_header("Set-Cookie", std::string(kCookie) + "=; Path=/; HttpOnly; SameSite=Strict; Max-Age=0");
              Answer(res, 200, json{{"uscito", true}});
            }));

  http.Get(
      "/api/docente/classi", teacher(false, [this](const httplib::Request&, httplib::Response& res) {
        json classes = json::array();
        for (const ClassInfo& info : classroom_.store().Classes()) {
          json value = ClassJson(info);
          value["partite"] = classroom_.store().Games(info.id, false).size();
          classes.push_back(value);
        }
        // Unset counts as 0. The setting has to be a whole number in text, as the "conservazione"
        // route stores it; anything else would make stoi throw and this list fail.
        const std::string days = classroom_.store().Setting("giorni").value_or("0");
        Answer(res, 200, json{{"classi", classes}, {"giorni", std::stoi(days)}, {"indirizzo", options_.joinAddress}});
      }));
  http.Post("/api/docente/classi", teacher(true, [this](const httplib::Request& req, httplib::Response& res) {
              const auto body = JsonBody(req, res);
              if (!body) return;
              const std::optional<ClassInfo> info = classroom_.CreateClass(TextField(*body, "nome").value_or(""));
              if (!info) {
                Error(res, 400, Said(req, texts::Msg::ServerClassName));
                return;
              }
              Answer(res, 201, ClassJson(*info));
            }));
  // The teacher's routes on one class: the class found by its code, or 404.
  using ClassHandler = std::function<void(const ClassInfo&, const httplib::Request&, httplib::Response&)>;
  // Used inside teacher, so the session and its token are checked before the class is looked up.
  const auto onClass = [findClass](const ClassHandler& handler) {
    return [findClass, handler](const httplib::Request& req, httplib::Response& res) {
      if (const auto info = findClass(req, res)) handler(*info, req, res);
    };
  };
  // A route's pattern has to match the whole path, so "/partite" does not also take
  // "/partite.csv". The code stays the first group, as findClass needs.
  const std::string classPath = R"(/api/docente/classi/([A-Za-z0-9]{1,8}))";
  http.Post(classPath + "/nome",
            teacher(true, onClass([this](const ClassInfo& info, const httplib::Request& req, httplib::Response& res) {
                      const auto body = JsonBody(req, res);
                      if (!body) return;
                      const std::string name = TextField(*body, "nome").value_or("");
                      // The rename goes straight to the store, so the name is checked here; for a
                      // new class, CreateClass reports a bad name by returning nothing.
                      if (!IsClassName(name)) {
                        Error(res, 400, Said(req, texts::Msg::ServerClassName));
                        return;
                      }
                      classroom_.store().RenameClass(info.id, name);
                      // Read again, because info is a copy from before the rename and still has
                      // the old name.
                      Answer(res, 200, ClassJson(*classroom_.store().FindClass(info.code)));
                    })));
  for (const auto& [action, open] : {std::pair{"/chiudi", false}, std::pair{"/riapri", true}}) {
    // A plain copy for the lambda to capture by value: before C++20 a structured binding cannot be
    // captured, and a reference to the loop's variable would not outlive the loop.
    const bool opens = open;
    http.Post(
        classPath + action,
        teacher(true, onClass([this, opens](const ClassInfo& info, const httplib::Request&, httplib::Response& res) {
                  classroom_.store().SetClassOpen(info.id, opens);
                  Answer(res, 200, ClassJson(*classroom_.store().FindClass(info.code)));
                })));
  }
  http.Post(classPath + "/elimina",
            teacher(true, onClass([this](const ClassInfo& info, const httplib::Request&, httplib::Response& res) {
                      classroom_.store().DeleteClass(info.id);
                      // info is a copy, so its code can still be named after the class is gone.
                      Answer(res, 200, json{{"eliminata", info.code}});
                    })));
  http.Post(classPath + "/azzera",
            teacher(true, onClass([this](const ClassInfo& info, const httplib::Request&, httplib::Response& res) {
                      classroom_.ResetRanking(info.id);
                      Answer(res, 200, json{{"azzerata", info.code}});
                    })));
  http.Post(classPath + "/rimuovi-nome",
            teacher(true, onClass([this](const ClassInfo& info, const httplib::Request& req, httplib::Response& res) {
                      const auto body = JsonBody(req, res);
                      if (!body) return;
                      Answer(
                          res, 200,
                          json{{"rimosse", classroom_.RemovePlayer(info.id, TextField(*body, "nome").value_or(""))}});
                    })));
  http.Get(classPath + "/partite",
           teacher(false, onClass([this](const ClassInfo& info, const httplib::Request&, httplib::Response& res) {
                     const std::vector<GameInfo> games = classroom_.store().Games(info.id, false);
                     // The whole list is ranked once, and each game's place is then looked up by
                     // its number; a game without a place is listed with null.
                     const ClassRanking ranking = RankGames(games);
                     json list = json::array();
                     for (const GameInfo& game : games) list.push_back(GameJson(game, PlaceOf(ranking, game.id)));
                     json value{{"classe", ClassJson(info)}, {"partite", list}};
                     Answer(res, 200, value);
                   })));
  http.Get(classPath + "/partite.csv",
           teacher(false, onClass([this](const ClassInfo& info, const httplib::Request&, httplib::Response& res) {
                     const std::vector<GameInfo> games = classroom_.store().Games(info.id, false);
                     const ClassRanking ranking = RankGames(games);
                     std::string csv = "partita,nome,quando,esito,centesimi,punti,posto\r\n";
                     for (const GameInfo& game : games) {
                       const std::optional<int> place = PlaceOf(ranking, game.id);
                       // The fields follow the order of the heading above, so a column must be
                       // added in both. Name and outcome are text that may hold commas and go
                       // through CsvField. A game without a place leaves the last field empty, and
                       // its line ends with a comma.
                       csv += std::to_string(game.id) + "," + CsvField(game.player) + "," + game.received + "," +
                              CsvField(game.outcome) + "," + std::to_string(game.hundredths) + "," +
                              records::FormatFloat(game.points) + "," + (place ? std::to_string(*place) : "") + "\r\n";
                     }
                     res.set_header("Content-Disposition", Attachment("partite-" + info.code + ".csv"));
                     res.set_content(csv, "text/csv; charset=utf-8");
                   })));
  http.Get(classPath + "/partite.zip",
           teacher(false, onClass([this](const ClassInfo& info, const httplib::Request&, httplib::Response& res) {
                     std::vector<std::pair<std::string, std::string>> files;
                     // Called with true because the records' text is used here, while the lists
                     // pass false. The whole archive is put together in memory before it is sent.
                     for (const GameInfo& game : classroom_.store().Games(info.id, true)) {
                       files.emplace_back(RecordFileName(info.code, game), game.record);
                     }
                     res.set_header("Content-Disposition", Attachment("partite-" + info.code + ".zip"));
                     res.set_content(StoredZip(files), "application/zip");
                   })));

  // One game: its record, its plot, its removal.
  const auto onGame = [this](const std::function<void(const GameInfo&, httplib::Response&)>& handler) {
    return [this, handler](const httplib::Request& req, httplib::Response& res) {
      // The pattern lets through at most 15 digits, so the largest number, 999999999999999, fits a
      // long long and stoll cannot overflow. Widening the pattern beyond 18 digits would let it
      // throw.
      const std::optional<GameInfo> game = classroom_.store().FindGame(std::stoll(req.matches[1]));
      if (!game) {
        Error(res, 404, Said(req, texts::Msg::ServerNoGame));
        return;
      }
      handler(*game, res);
    };
  };
  const std::string gamePath = R"(/api/docente/partite/([0-9]{1,15}))";
  http.Get(gamePath + R"(\.csv)", teacher(false, onGame([this](const GameInfo& game, httplib::Response& res) {
                                            std::string code;
                                            for (const ClassInfo& info : classroom_.store().Classes()) {
                                              // A game knows its class only by number, so the
                                              // classes are searched for the code that goes into
                                              // the file's name.
                                              if (info.id == game.classId) code = info.code;
                                            }
                                            res.set_header("Content-Disposition",
                                                           Attachment(RecordFileName(code, game)));
                                            res.set_content(game.record, "text/csv; charset=utf-8");
                                          })));
  http.Get(gamePath + R"(\.svg)", teacher(false, onGame([](const GameInfo& game, httplib::Response& res) {
                                            std::string error;
                                            const std::optional<records::RunRecord> record =
                                                records::ParseRecord(game.record, "partita", &error);
                                            if (!record) {
                                              Error(res, 500, error);
                                              return;
                                            }
                                            // An SVG opened on its own is a document that could
                                            // run scripts or load things; this allows it nothing
                                            // but its inline styles.
                                            res.set_header("Content-Security-Policy",
                                                           "default-src 'none'; style-src 'unsafe-inline'");
                                            res.set_content(records::PlotSvg(*record), "image/svg+xml");
                                          })));
  http.Post(gamePath + "/rimuovi", teacher(true, onGame([this](const GameInfo& game, httplib::Response& res) {
                                             classroom_.RemoveGame(game.id);
                                             Answer(res, 200, json{{"rimossa", game.id}});
                                           })));

  http.Post("/api/docente/conservazione", teacher(true, [this](const httplib::Request& req, httplib::Response& res) {
              const auto body = JsonBody(req, res);
              if (!body) return;
              const auto days = body->find("giorni");
              // The type is checked before the range, so 7.5 and "7" are refused and the
              // comparisons see only whole numbers. Both ends are allowed: 0, which is also the
              // value shown when none is set, and 3650.
              if (days == body->end() || !days->is_number_integer() || *days < 0 || *days > 3650) {
                Error(res, 400, Said(req, texts::Msg::ServerDays));
                return;
              }
              // Stored first, then applied at once to the games already there. If storing fails,
              // the exception leaves the handler before anything is removed.
              classroom_.store().SetSetting("giorni", std::to_string(days->get<int>()));
              Answer(res, 200, json{{"giorni", days->get<int>()}, {"rimosse", classroom_.ForgetOlderThan(*days)}});
            }));

  // Everything else is the game's site.
  if (!site.empty()) http.set_mount_point("/", site);
}

}  // namespace server
