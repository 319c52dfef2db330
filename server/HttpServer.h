// The class server's edge: HTTP requests turned into calls on the classes, and their answers
// in JSON; the game's site, the board's feed and the teacher's session.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "server/Classroom.h"
#include "server/Connections.h"
#include "server/Feed.h"
#include "server/Security.h"

namespace httplib {
class Server;
}

namespace server {

struct HttpOptions {
  std::string siteFolder;       // the game's built page, with the class's pages
  std::string joinAddress;      // the address the QR codes show, "http://192.168.1.20:8037/"
  std::string tlsCert, tlsKey;  // both or neither: HTTPS
  bool secureCookies = false;   // the session cookie only over HTTPS
  ConnectionLimits limits;
};

class HttpServer {
 public:
  HttpServer(Classroom& classroom, HttpOptions options);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds to host and port (0: any free port); the port bound, or -1.
  int Bind(const std::string& host, int port);
  // The address the QR codes show, once the port is known.
  void SetJoinAddress(std::string address) { options_.joinAddress = std::move(address); }
  // Serves until Stop.
  void Run();
  void Stop();
  // What a change of a class sends to its boards.
  void Announce(const ClassEvent& event);
  // Whether the TLS certificate and key could be loaded.
  bool Valid() const;
  // The connections open now, and the most at once so far.
  ConnectionCount& connections() { return connections_.count(); }

 private:
  struct Sessions;
  void Routes();
  std::string RankingJson(std::int64_t classId, const ClassEvent* event);
  // A fault of the store, on the teacher's terminal: once, not at every request while it lasts.
  void SayStoreFault(const StoreError& error);

  Classroom& classroom_;
  HttpOptions options_;
  Connections connections_;
  std::unique_ptr<httplib::Server> http_;
  std::mutex saidMutex_;
  std::string said_;
  Clock::time_point saidAt_;
  Feed feed_;
  WrongKeyDelay wrongKeys_;
  RateLimit perAddress_;
  RateLimit perPlayer_;
  std::unique_ptr<Sessions> sessions_;
};

}  // namespace server
