// palindreto-classe: the class server. Opens its database, makes the teacher's key at the first
// start, prints the addresses to type in a browser with a QR code of the first, and serves
// until Ctrl+C or SIGTERM.
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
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
#include <unistd.h>

#include "server/Classroom.h"
#include "server/HttpServer.h"
#include "server/Qr.h"
#include "server/Security.h"
#include "server/SqliteStore.h"

namespace {

constexpr int kDefaultPort = 8037;
constexpr auto kRetentionCheck = std::chrono::hours(1);

struct Options {
  std::string database;
  std::string site;
  std::string host = "0.0.0.0";
  int port = kDefaultPort;
  bool newKey = false;
  std::string tlsCert, tlsKey;
};

const char kUsage[] =
    "uso: palindreto-classe [--db FILE] [--porta N] [--indirizzo IP] [--sito CARTELLA]\n"
    "                       [--nuova-chiave] [--tls-cert FILE --tls-key FILE]\n"
    "Il server di classe di Il Palindreto: la pagina del gioco per ogni studente della rete,\n"
    "la classifica della classe con ogni partita ricalcolata, la lavagna e la pagina del docente.\n"
    "  --db FILE          il database (se no palindreto-classe.db nella cartella dei dati dell'utente)\n"
    "  --porta N          la porta (8037; 0 per una porta libera qualsiasi)\n"
    "  --indirizzo IP     l'indirizzo su cui ascoltare (0.0.0.0: tutti)\n"
    "  --sito CARTELLA    la pagina del gioco costruita (tools/web.sh)\n"
    "  --nuova-chiave     una nuova chiave del docente al posto della vecchia\n"
    "  --tls-cert FILE, --tls-key FILE   HTTPS con questo certificato e questa chiave\n";

[[noreturn]] void Fail(const std::string& message) {
  std::cerr << "palindreto-classe: " << message << "\n";
  std::exit(1);
}

Options ReadOptions(int argc, char** argv) {
  Options options;
  const auto value = [&](int& i) -> std::string {
    if (i + 1 >= argc) Fail(std::string(argv[i]) + " vuole un valore\n" + kUsage);
    return argv[++i];
  };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--db") {
      options.database = value(i);
    } else if (arg == "--porta") {
      const std::string text = value(i);
      char* end = nullptr;
      const long port = std::strtol(text.c_str(), &end, 10);
      if (text.empty() || *end != '\0' || port < 0 || port > 65535) Fail("--porta: \"" + text + "\" non è una porta");
      options.port = static_cast<int>(port);
    } else if (arg == "--indirizzo") {
      options.host = value(i);
    } else if (arg == "--sito") {
      options.site = value(i);
    } else if (arg == "--nuova-chiave") {
      options.newKey = true;
    } else if (arg == "--tls-cert") {
      options.tlsCert = value(i);
    } else if (arg == "--tls-key") {
      options.tlsKey = value(i);
    } else if (arg == "--help" || arg == "-h" || arg == "--aiuto") {
      std::cout << kUsage;
      std::exit(0);
    } else {
      Fail("opzione sconosciuta \"" + arg + "\"\n" + kUsage);
    }
  }
  if (options.tlsCert.empty() != options.tlsKey.empty()) Fail("--tls-cert e --tls-key vanno dati insieme");
  return options;
}

// The per-user data folder: $XDG_DATA_HOME/palindreto, or ~/.local/share/palindreto.
std::filesystem::path DataFolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::filesystem::path(xdg) / "palindreto";
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') Fail("né XDG_DATA_HOME né HOME dicono dove tenere i dati: usa --db FILE");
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
  Fail("la pagina del gioco non c'è in \"" + places.front() +
       "\": costruiscila con tools/web.sh, o indica la sua cartella con --sito");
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

}  // namespace

int main(int argc, char** argv) {
  const Options options = ReadOptions(argc, argv);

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

  std::string database = options.database;
  if (database.empty()) {
    const std::filesystem::path folder = DataFolder();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) Fail("la cartella \"" + folder.string() + "\" non si crea: " + error.message());
    database = (folder / "palindreto-classe.db").string();
  }
  const std::string site = FindSite(options.site);

  // One server a database: the lock is the kernel's, and goes with the process however it ends.
  const std::string lockName = database + ".lock";
  const int lock = open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0) Fail("file \"" + lockName + "\": non si apre");
  if (flock(lock, LOCK_EX | LOCK_NB) != 0) {
    Fail("un altro server di classe usa già il database \"" + database + "\": fermalo prima, o usa --db");
  }

  try {
    server::SqliteStore store(database);
    if (options.newKey || !store.Setting("chiave")) {
      const std::string key = server::NewTeacherKey();
      store.SetSetting("chiave", server::HashKey(key));
      std::cout << "Chiave del docente (appare solo ora, annotala): " << key << "\n";
    }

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
    server::HttpServer server(classroom, httpOptions);
    if (!server.Valid())
      Fail("il certificato \"" + options.tlsCert + "\" o la chiave \"" + options.tlsKey + "\" non si leggono");
    const int port = server.Bind(options.host, options.port);
    if (port < 0) Fail("la porta " + std::to_string(options.port) + " di " + options.host + " è occupata o vietata");
    const std::string scheme = tls ? "https://" : "http://";
    std::vector<std::string> urls;
    urls.reserve(addresses.size());
    for (const std::string& address : addresses) urls.push_back(scheme + address + ":" + std::to_string(port) + "/");
    // The QR codes show the first address of the network.
    server.SetJoinAddress(urls.front());
    std::cout << "Database: " << database << "\n";
    std::cout << "Gli studenti scrivono nel browser:\n";
    for (const std::string& url : urls) std::cout << "  " << url << "\n";
    std::cout << server::QrTerminal(urls.front());
    std::cout << "Il docente: " << urls.front() << "docente   La lavagna: " << urls.front() << "lavagna/CODICE\n";
    if (!tls) {
      std::cout << "Attenzione: senza HTTPS (--tls-cert, --tls-key) chi è sulla stessa rete può leggere il traffico,"
                   " chiave del docente compresa.\n";
    }
    std::cout << "Ctrl+C ferma il server." << std::endl;
    http = &server;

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
        const int days = std::atoi(store.Setting("giorni").value_or("0").c_str());
        guard.unlock();
        try {
          classroom.ForgetOlderThan(days);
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
    http = nullptr;
    std::cout << "Server fermato." << std::endl;
  } catch (const std::exception& error) {
    Fail(error.what());
  }
  close(lock);
  return 0;
}
