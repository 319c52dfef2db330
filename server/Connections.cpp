// A connection's requests on a socket that never blocks: every wait for the client is a poll
// bounded by the time the request still has, the idle time or the write time.
#include "server/Connections.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace server {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Requests one connection may carry before it is closed.
constexpr int kRequestsPerConnection = 100;
// How often a connection waiting for a request looks whether the server stops.
constexpr int kStopLookMs = 100;
// The stack of a connection's thread: what httplib and the handlers use, with room to spare.
constexpr std::size_t kThreadStackBytes = 1 << 20;

int MillisecondsUntil(Clock::time_point end) {
  const auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
}

// Waits up to timeoutMs for the socket to be readable (POLLIN) or writable (POLLOUT).
bool WaitFor(int socket, short events, int timeoutMs) {
  pollfd wait{socket, events, 0};
  int ready = 0;
  do {
    ready = poll(&wait, 1, timeoutMs);
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

std::string Address(const sockaddr_storage& address) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof text);
  } else if (address.ss_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, text, sizeof text);
  }
  return text;
}

int Port(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return 0;
}

// The stream of one connection, plain or TLS. A request is armed with its time when its reading
// begins, and disarmed by the first byte of its answer; a read past the time fails, and marks
// the connection to be closed.
class GuardedStream : public httplib::Stream {
 public:
  GuardedStream(int socket, SSL* tls, const ConnectionLimits& limits) : socket_(socket), tls_(tls), limits_(limits) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    if (getpeername(socket, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
      remoteIp_ = Address(address);
      remotePort_ = Port(address);
    }
    size = sizeof address;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
      localIp_ = Address(address);
      localPort_ = Port(address);
    }
  }

  void Arm() {
    armed_ = true;
    deadline_ = Clock::now() + limits_.requestTime;
  }
  bool expired() const { return expired_; }
  // Whether a byte of a next request is there within the idle time; false at once when the
  // server stops.
  bool WaitForRequest(const std::function<bool()>& stopping) {
    if (start_ < buffered_ || (tls_ != nullptr && SSL_pending(tls_) > 0)) return true;
    const Clock::time_point end = Clock::now() + limits_.idleTime;
    while (!stopping()) {
      const int left = MillisecondsUntil(end);
      if (left == 0) return false;
      if (WaitFor(socket_, POLLIN, std::min(left, kStopLookMs))) return true;
    }
    return false;
  }

  bool is_readable() const override {
    if (start_ < buffered_ || (tls_ != nullptr && SSL_pending(tls_) > 0)) return true;
    return WaitFor(socket_, POLLIN, ReadWaitMs());
  }
  bool is_writable() const override { return WaitFor(socket_, POLLOUT, static_cast<int>(limits_.writeTime.count())); }

  ssize_t read(char* out, size_t size) override {
    if (start_ == buffered_) {
      start_ = buffered_ = 0;
      const ssize_t count = Receive(buffer_, sizeof buffer_);
      if (count <= 0) return count;
      buffered_ = static_cast<std::size_t>(count);
    }
    const std::size_t count = std::min(size, buffered_ - start_);
    std::memcpy(out, buffer_ + start_, count);
    start_ += count;
    return static_cast<ssize_t>(count);
  }

  ssize_t write(const char* data, size_t size) override {
    armed_ = false;
    const Clock::time_point end = Clock::now() + limits_.writeTime;
    for (;;) {
      if (tls_ != nullptr) {
        const int count = SSL_write(tls_, data, static_cast<int>(std::min<std::size_t>(size, 1 << 30)));
        if (count > 0) return count;
        if (!WaitForTls(SSL_get_error(tls_, count), end)) return -1;
      } else {
        const ssize_t count = send(socket_, data, size, MSG_NOSIGNAL);
        if (count >= 0) return count;
        if ((errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) ||
            !WaitFor(socket_, POLLOUT, MillisecondsUntil(end))) {
          return -1;
        }
      }
    }
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = remoteIp_;
    port = remotePort_;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = localIp_;
    port = localPort_;
  }
  socket_t socket() const override { return socket_; }

 private:
  // How long a read may wait: the request's time left, or the write time for a request whose
  // answer has begun (the board's feed reads nothing).
  int ReadWaitMs() const {
    if (!armed_) return static_cast<int>(limits_.writeTime.count());
    return MillisecondsUntil(deadline_);
  }

  ssize_t Receive(char* out, std::size_t size) {
    const Clock::time_point end = Clock::now() + milliseconds(ReadWaitMs());
    for (;;) {
      if (tls_ != nullptr) {
        const int count = SSL_read(tls_, out, static_cast<int>(size));
        if (count > 0) return count;
        const int error = SSL_get_error(tls_, count);
        if (error == SSL_ERROR_ZERO_RETURN) return 0;
        if (!WaitForTls(error, end)) return Failed(end);
      } else {
        const ssize_t count = recv(socket_, out, size, 0);
        if (count >= 0) return count;
        if (errno == EINTR) continue;
        if ((errno != EAGAIN && errno != EWOULDBLOCK) || !WaitFor(socket_, POLLIN, MillisecondsUntil(end))) {
          return Failed(end);
        }
      }
    }
  }

  // A read that failed: past the request's time it closes the connection.
  ssize_t Failed(Clock::time_point end) {
    if (armed_ && Clock::now() >= end) expired_ = true;
    return -1;
  }

  bool WaitForTls(int error, Clock::time_point end) const {
    if (error == SSL_ERROR_WANT_READ) return WaitFor(socket_, POLLIN, MillisecondsUntil(end));
    if (error == SSL_ERROR_WANT_WRITE) return WaitFor(socket_, POLLOUT, MillisecondsUntil(end));
    return false;
  }

  int socket_;
  SSL* tls_;
  const ConnectionLimits& limits_;
  std::string remoteIp_, localIp_;
  int remotePort_ = 0, localPort_ = 0;
  bool armed_ = false;
  bool expired_ = false;
  Clock::time_point deadline_;
  char buffer_[4096];
  std::size_t start_ = 0, buffered_ = 0;
};

// A refusal written as it is, before any request is read: a client that cannot be let in is told
// why and when to try again.
void Refuse(int socket, int status, const char* reason, std::string_view message) {
  const std::string body = std::string("{\"errore\":\"") + std::string(message) + "\"}";
  const std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + reason +
                             "\r\nRetry-After: 5\r\nContent-Type: application/json; charset=utf-8\r\n"
                             "Content-Length: " +
                             std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  WaitFor(socket, POLLOUT, 1000);
  [[maybe_unused]] const ssize_t sent = send(socket, answer.data(), answer.size(), MSG_NOSIGNAL);
}

// One thread a connection, with a stack of its own size; shutdown waits for them all.
class ThreadPerConnection : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> task) override {
    auto* work = new Work{this, std::move(task)};
    {
      std::lock_guard lock(mutex_);
      ++running_;
    }
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kThreadStackBytes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const int made = pthread_create(&thread, &attributes, &ThreadPerConnection::Run, work);
    pthread_attr_destroy(&attributes);
    // No thread to be had: the connection is served on the accepting thread (which the limits
    // keep from happening but in a machine out of threads).
    if (made != 0) Run(work);
  }
  void shutdown() override {
    std::unique_lock lock(mutex_);
    ended_.wait(lock, [&] { return running_ == 0; });
  }

 private:
  struct Work {
    ThreadPerConnection* queue;
    std::function<void()> task;
  };
  static void* Run(void* argument) {
    std::unique_ptr<Work> work(static_cast<Work*>(argument));
    work->task();
    ThreadPerConnection* queue = work->queue;
    work.reset();
    {
      std::lock_guard lock(queue->mutex_);
      --queue->running_;
    }
    queue->ended_.notify_all();
    return nullptr;
  }

  std::mutex mutex_;
  std::condition_variable ended_;
  int running_ = 0;
};

}  // namespace

ConnectionCount::Entry ConnectionCount::Enter(const std::string& address) {
  std::lock_guard lock(mutex_);
  if (open_ >= limits_.most) return Entry::TooMany;
  int& fromAddress = byAddress_[address];
  if (fromAddress >= limits_.mostPerAddress) return Entry::TooManyFromAddress;
  ++fromAddress;
  ++open_;
  most_ = std::max(most_, open_);
  return Entry::In;
}

void ConnectionCount::Leave(const std::string& address) {
  std::lock_guard lock(mutex_);
  --open_;
  const auto found = byAddress_.find(address);
  if (found != byAddress_.end() && --found->second <= 0) byAddress_.erase(found);
}

int ConnectionCount::open() {
  std::lock_guard lock(mutex_);
  return open_;
}

int ConnectionCount::most() {
  std::lock_guard lock(mutex_);
  return most_;
}

bool WidenListenBacklog(int port, int backlog) {
  bool found = false;
  std::error_code error;
  // The process's open files: its listening sockets on the port (httplib keeps its own to itself).
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    int fd = -1;
    try {
      fd = std::stoi(entry.path().filename().string());
    } catch (const std::exception&) {
      continue;
    }
    int listening = 0;
    socklen_t size = sizeof listening;
    if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || listening == 0) continue;
    sockaddr_storage address{};
    size = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0 || Port(address) != port) continue;
    // listen() again on a listening socket changes only how many it holds.
    if (listen(fd, backlog) == 0) found = true;
  }
  return found;
}

httplib::TaskQueue* Connections::NewTaskQueue() { return new ThreadPerConnection(); }

void Connections::Serve(int socket, ssl_ctx_st* tls, const std::function<bool()>& stopping, const Process& process) {
  fcntl(socket, F_SETFL, fcntl(socket, F_GETFL) | O_NONBLOCK);
  sockaddr_storage peer{};
  socklen_t size = sizeof peer;
  getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &size);
  const std::string address = Address(peer);
  const ConnectionCount::Entry entry = count_.Enter(address);
  if (entry != ConnectionCount::Entry::In) {
    // A TLS client would not read a plain answer: it only finds the connection closed.
    if (tls == nullptr && entry == ConnectionCount::Entry::TooMany) {
      Refuse(socket, 503, "Service Unavailable", "il server ha troppi collegamenti: riprova tra poco");
    } else if (tls == nullptr) {
      Refuse(socket, 429, "Too Many Requests", "troppi collegamenti da questo indirizzo: riprova tra poco");
    }
    shutdown(socket, SHUT_RDWR);
    close(socket);
    return;
  }

  SSL* session = nullptr;
  bool ready = true;
  if (tls != nullptr) {
    // The handshake within a request's time too.
    session = SSL_new(tls);
    ready = session != nullptr && SSL_set_fd(session, socket) == 1;
    const Clock::time_point end = Clock::now() + limits_.requestTime;
    while (ready) {
      const int done = SSL_accept(session);
      if (done == 1) break;
      const int error = SSL_get_error(session, done);
      const short events = error == SSL_ERROR_WANT_READ ? POLLIN : error == SSL_ERROR_WANT_WRITE ? POLLOUT : 0;
      ready = events != 0 && WaitFor(socket, events, MillisecondsUntil(end));
    }
    ERR_clear_error();
  }
  if (ready) {
    GuardedStream stream(socket, session, limits_);
    for (int left = kRequestsPerConnection; left > 0 && !stopping(); --left) {
      if (!stream.WaitForRequest(stopping)) break;
      stream.Arm();
      bool closed = false;
      const bool served = process(stream, left == 1, closed);
      if (!served || closed || stream.expired()) break;
    }
  }
  if (session != nullptr) {
    SSL_shutdown(session);
    SSL_free(session);
    ERR_clear_error();
  }
  shutdown(socket, SHUT_RDWR);
  close(socket);
  count_.Leave(address);
}

namespace {

// A server of httplib's whose connections go through Connections.
template <typename Base>
class GuardedServer : public Base {
 public:
  template <typename... Args>
  explicit GuardedServer(Connections& connections, Args&&... args)
      : Base(std::forward<Args>(args)...), connections_(connections) {
    this->new_task_queue = [this] { return connections_.NewTaskQueue(); };
  }

 private:
  bool process_and_close_socket(socket_t socket) override {
    SSL_CTX* tls = nullptr;
    if constexpr (std::is_same_v<Base, httplib::SSLServer>) tls = this->ssl_context();
    connections_.Serve(
        socket, tls, [this] { return this->svr_sock_ == INVALID_SOCKET; },
        [this](httplib::Stream& stream, bool closeConnection, bool& connectionClosed) {
          return this->process_request(stream, closeConnection, connectionClosed, nullptr);
        });
    return true;
  }

  Connections& connections_;
};

}  // namespace

std::unique_ptr<httplib::Server> GuardedHttpServer(Connections& connections, const std::string& tlsCert,
                                                   const std::string& tlsKey) {
  if (tlsCert.empty()) return std::make_unique<GuardedServer<httplib::Server>>(connections);
  return std::make_unique<GuardedServer<httplib::SSLServer>>(connections, tlsCert.c_str(), tlsKey.c_str());
}

}  // namespace server
