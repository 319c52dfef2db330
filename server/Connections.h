// The server's connections, each on a thread of its own, let in within limits: so many at once
// in all and from one address, a request read whole within a time (a client that sends a byte a
// second, or nothing at all, holds its connection no longer), a connection idle between requests
// closed after a while. A slow or dead client so never keeps the others waiting.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace httplib {
class Server;
class Stream;
class TaskQueue;
}  // namespace httplib
struct ssl_ctx_st;

namespace server {

struct ConnectionLimits {
  int most = 2000;           // connections at once, in all; beyond them 503
  int mostPerAddress = 200;  // connections at once from one address (a school behind one router); beyond them 429
  std::chrono::milliseconds requestTime{30000};  // to read a request: its line, headers and body
  std::chrono::milliseconds idleTime{5000};      // between two requests of one connection
  std::chrono::milliseconds writeTime{10000};    // for a client to take a part of an answer
};

// How many connections are open, in all and by address.
class ConnectionCount {
 public:
  explicit ConnectionCount(const ConnectionLimits& limits) : limits_(limits) {}
  enum class Entry { In, TooMany, TooManyFromAddress };
  Entry Enter(const std::string& address);
  void Leave(const std::string& address);
  int open();
  // The most connections open at once so far.
  int most();

 private:
  ConnectionLimits limits_;
  std::mutex mutex_;
  std::map<std::string, int> byAddress_;
  int open_ = 0;
  int most_ = 0;
};

// The requests of one connection, with the limits, for a server of httplib's: the same loop as
// its own, on a stream that knows the time limit of the request being read.
class Connections {
 public:
  explicit Connections(const ConnectionLimits& limits) : limits_(limits), count_(limits) {}

  // Serves the connection's requests until it closes, is idle too long, or a request takes too
  // long to read; closes it. tls: the server's context, for HTTPS; process: httplib's own
  // handling of one request read from the stream.
  using Process = std::function<bool(httplib::Stream& stream, bool closeConnection, bool& connectionClosed)>;
  void Serve(int socket, ssl_ctx_st* tls, const std::function<bool()>& stopping, const Process& process);

  // A task queue for httplib: a thread for each connection, no more waiting in a queue; its
  // shutdown waits for every connection's end.
  httplib::TaskQueue* NewTaskQueue();

  ConnectionCount& count() { return count_; }
  const ConnectionLimits& limits() const { return limits_; }

 private:
  ConnectionLimits limits_;
  ConnectionCount count_;
};

// Lets the system hold up to backlog connections made and not yet taken by the server listening
// on port (cpp-httplib's own socket, which it makes ready for five): the pages of a class that
// come at once are never left unconnected while the server is busy. The system caps it at its
// net.core.somaxconn. Whether a listening socket on port was found.
inline constexpr int kListenBacklog = 4096;
bool WidenListenBacklog(int port, int backlog = kListenBacklog);

// A server of httplib's whose connections go through connections: HTTPS with the certificate and
// key files given, else plain HTTP.
std::unique_ptr<httplib::Server> GuardedHttpServer(Connections& connections, const std::string& tlsCert,
                                                   const std::string& tlsKey);

}  // namespace server
