// palindreto-classe: the class server. Opens its database, makes the teacher's key at the first
// start, prints the addresses to type in a browser with a QR code of the first, and serves
// until Ctrl+C or SIGTERM.
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "server/Classroom.h"
#include "server/HttpServer.h"
#include "server/PgStore.h"
#include "server/Qr.h"
#include "server/Security.h"
#include "server/ServerOptions.h"
#include "server/SqliteStore.h"
#include "texts/Texts.h"

namespace {

using texts::Msg;

constexpr auto kRetentionCheck = std::chrono::hours(1);

[[noreturn]] void Fail(const std::string& message) {
  std::cerr << "palindreto-classe: " << message << "\n";
  std::exit(1);
}

// The per-user data folder: $XDG_DATA_HOME/palindreto, or ~/.local/share/palindreto.
std::filesystem::path DataFolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::filesystem::path(xdg) / "palindreto";
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') Fail(texts::String(Msg::ClasseNoDataFolder));
  return std::filesystem::path(home) / ".local/share/palindreto";
}

// The site: the one given, the installed one, or the one this source tree's web build made.
std::string FindSite(const std::string& given) {
  std::vector<std::string> places;
  if (!given.empty()) {
    places.push_back(given);
  } else {
    places.push_back(PALINDRETO_INSTALLED_SITE_DIR);
    if (std::string(PALINDRETO_BUILD_SITE_DIR).size() > 0) places.push_back(PALINDRETO_BUILD_SITE_DIR);
  }
  for (const std::string& place : places) {
    if (std::filesystem::is_regular_file(std::filesystem::path(place) / "index.html")) return place;
  }
  Fail(texts::Format(Msg::ClasseNoSite, {places.front()}));
}

// The IPv4 addresses of the machine's network interfaces that are up, loopback last.
std::vector<std::string> Addresses(const std::string& host) {
  if (host != "0.0.0.0") return {host};
  std::vector<std::string> addresses;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) == 0) {
    for (ifaddrs* item = list; item != nullptr; item = item->ifa_next) {
      if (item->ifa_addr == nullptr || item->ifa_addr->sa_family != AF_INET || (item->ifa_flags & IFF_UP) == 0 ||
          (item->ifa_flags & IFF_LOOPBACK) != 0) {
        continue;
      }
      char text[INET_ADDRSTRLEN];
      const auto* address = reinterpret_cast<const sockaddr_in*>(item->ifa_addr);
      if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr) addresses.emplace_back(text);
    }
    freeifaddrs(list);
  }
  addresses.emplace_back("127.0.0.1");
  return addresses;
}

// A store of the database named: PostgreSQL for a URI, else an SQLite file, which one server
// alone may open (the lock is the kernel's, and goes with the process however it ends).
struct OpenedStore {
  std::unique_ptr<server::Store> store;
  int lock = -1;
  OpenedStore() = default;
  OpenedStore(const OpenedStore&) = delete;
  OpenedStore& operator=(const OpenedStore&) = delete;
  ~OpenedStore() {
    store.reset();
    if (lock >= 0) close(lock);
  }
};

void Open(const std::string& database, OpenedStore* opened) {
  if (server::IsPostgresUri(database)) {
    opened->store = std::make_unique<server::PgStore>(database);
    return;
  }
  const std::string lockName = database + ".lock";
  opened->lock = open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (opened->lock < 0) Fail(texts::Format(Msg::ClasseLockUnopened, {lockName}));
  if (flock(opened->lock, LOCK_EX | LOCK_NB) != 0) {
    Fail(texts::Format(Msg::ClasseDatabaseInUse, {database}));
  }
  opened->store = std::make_unique<server::SqliteStore>(database);
}

// --copia-in: the whole database into another, with no class yet; then the program ends.
int CopyInto(const std::string& source, const std::string& target) {
  try {
    OpenedStore from, into;
    Open(source, &from);
    Open(target, &into);
    const server::CopyCount copied = into.store->CopyFrom(*from.store);
    std::cout << texts::Format(Msg::ClasseCopied,
                               {std::to_string(copied.classes), std::to_string(copied.games),
                                std::to_string(copied.settings), from.store->Name(), into.store->Name()})
              << "\n";
  } catch (const std::exception& error) {
    Fail(error.what());
  }
  return 0;
}

// A new teacher's key, shown once: on the terminal, or in a file that only its owner reads.
void ShowKey(const std::string& key, const std::string& keyFile) {
  if (keyFile.empty()) {
    std::cout << texts::Format(Msg::ClasseKeyShown, {key}) << "\n";
    return;
  }
  const int file = open(keyFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  const std::string line = key + "\n";
  const bool written = file >= 0 && fchmod(file, 0600) == 0 &&
                       write(file, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && fsync(file) == 0;
  const std::string problem = std::strerror(errno);
  if (file >= 0) close(file);
  if (!written) {
    Fail(texts::Format(Msg::ClasseKeyUnwritten, {keyFile, problem}));
  }
  std::cout << texts::Format(Msg::ClasseKeyInFile, {keyFile}) << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  // The language: --lingua's, else the locale's.
  texts::SetLanguage(
      server::LanguageOfArguments(arguments).value_or(texts::LanguageOfEnvironment(texts::LocaleFromEnvironment())));
  std::string error;
  const std::optional<server::ServerOptions> read = server::ReadServerOptions(arguments, &error);
  if (!read) Fail(error + "\n" + std::string(server::ServerUsage()));
  if (read->help) {
    std::cout << server::ServerUsage();
    return 0;
  }
  const server::ServerOptions& options = *read;

  // Ctrl+C and SIGTERM are waited for by one thread; every other thread has them blocked.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
  // A file grown past the process's limit is a write that fails (the database reports it), not
  // the end of the server.
  std::signal(SIGXFSZ, SIG_IGN);

  // As many open files as the system lets the process have (each connection is one), and a word
  // when that is fewer than the connections it lets in.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
    if (files.rlim_cur < files.rlim_max) {
      files.rlim_cur = files.rlim_max;
      setrlimit(RLIMIT_NOFILE, &files);
    }
    constexpr rlim_t kOtherFiles = 64;  // the database's, the listening socket, the terminal
    if (files.rlim_cur != RLIM_INFINITY && files.rlim_cur < static_cast<rlim_t>(options.limits.most) + kOtherFiles) {
      std::cerr << "palindreto-classe: "
                << texts::Format(Msg::ClasseFewFiles,
                                 {std::to_string(files.rlim_cur), std::to_string(options.limits.most)})
                << "\n";
    }
  }

  std::string database = options.database;
  if (database.empty()) {
    const std::filesystem::path folder = DataFolder();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) Fail(texts::Format(Msg::ClasseFolderUnmade, {folder.string(), error.message()}));
    database = (folder / "palindreto-classe.db").string();
  }
  if (!options.copyInto.empty()) return CopyInto(database, options.copyInto);
  const std::string site = options.keyOnly ? std::string() : FindSite(options.site);

  try {
    OpenedStore opened;
    Open(database, &opened);
    server::Store& store = *opened.store;
    // Two servers starting at once on a new database make one key: the second shows none.
    const std::string key = server::NewTeacherKey();
    if (options.newKey) {
      // Shown before it is kept: a key no one could read would lock the teacher out.
      ShowKey(key, options.keyFile);
      store.SetSetting("chiave", server::HashKey(key));
    } else if (!store.Setting("chiave") && store.AddSetting("chiave", server::HashKey(key))) {
      ShowKey(key, options.keyFile);
    }
    if (options.keyOnly) return 0;

    server::HttpServer* http = nullptr;
    server::Classroom classroom(store, server::UtcNow, [&http](const server::ClassEvent& event) {
      if (http != nullptr) http->Announce(event);
    });
    const bool tls = !options.tlsCert.empty();
    const std::vector<std::string> addresses = Addresses(options.host);
    server::HttpOptions httpOptions;
    httpOptions.siteFolder = site;
    httpOptions.tlsCert = options.tlsCert;
    httpOptions.tlsKey = options.tlsKey;
    httpOptions.secureCookies = tls;
    httpOptions.limits = options.limits;
    server::HttpServer server(classroom, httpOptions);
    if (!server.Valid()) Fail(texts::Format(Msg::ClasseTlsUnread, {options.tlsCert, options.tlsKey}));
    const int port = server.Bind(options.host, options.port);
    if (port < 0) Fail(texts::Format(Msg::ClassePortTaken, {std::to_string(options.port), options.host}));
    const std::string scheme = tls ? "https://" : "http://";
    std::vector<std::string> urls;
    urls.reserve(addresses.size());
    for (const std::string& address : addresses) urls.push_back(scheme + address + ":" + std::to_string(port) + "/");
    // The QR codes show the first address of the network.
    server.SetJoinAddress(urls.front());
    std::cout << texts::Format(Msg::ClasseDatabase, {store.Name()}) << "\n";
    if (store.Shared()) std::cout << texts::Text(Msg::ClasseShared) << "\n";
    std::cout << texts::Text(Msg::ClasseStudentsType) << "\n";
    for (const std::string& url : urls) std::cout << "  " << url << "\n";
    std::cout << server::QrTerminal(urls.front());
    std::cout << texts::Format(Msg::ClasseTeacherBoard, {urls.front(), urls.front()}) << "\n";
    if (!tls) std::cout << texts::Text(Msg::ClasseNoHttps) << "\n";
    std::cout << texts::Text(Msg::ClasseCtrlC) << std::endl;
    http = &server;
    // What the other servers on the database change reaches this one's boards.
    store.WatchOthers([&classroom](const std::vector<server::StoreChange>& changes) { classroom.Heard(changes); });

    std::mutex mutex;
    std::condition_variable stopped;
    bool stopping = false;
    bool ended = false;  // Run has returned
    std::thread signals([&] {
      // Ctrl+C or SIGTERM is looked for every tick until the server has ended. A signal may come
      // before the server listens, when a stop finds nothing to stop: it is asked again each tick.
      const timespec tick{0, 100'000'000};
      std::unique_lock guard(mutex);
      while (!ended) {
        guard.unlock();
        const bool signalled = sigtimedwait(&stopSignals, nullptr, &tick) > 0;
        guard.lock();
        if (signalled && !stopping) {
          stopping = true;
          stopped.notify_all();
        }
        if (stopping && !ended) {
          guard.unlock();
          server.Stop();
          guard.lock();
        }
      }
    });
    // The games older than the teacher's days are forgotten at the start and every hour.
    std::thread keeping([&] {
      std::unique_lock guard(mutex);
      do {
        guard.unlock();
        try {
          classroom.ForgetOlderThan(std::atoi(store.Setting("giorni").value_or("0").c_str()));
        } catch (const std::exception& error) {
          std::cerr << "palindreto-classe: " << error.what() << "\n";
        }
        guard.lock();
      } while (!stopped.wait_for(guard, kRetentionCheck, [&] { return stopping; }));
    });
    server.Run();
    {
      std::lock_guard guard(mutex);
      ended = true;
      stopping = true;
    }
    stopped.notify_all();
    signals.join();
    keeping.join();
    store.StopWatching();
    http = nullptr;
    std::cout << texts::Text(Msg::ClasseStopped) << std::endl;
  } catch (const std::exception& error) {
    Fail(error.what());
  }
  return 0;
}
