// The class server run as its users run it: the binary on a free port of the loopback address,
// with a database in a test's folder; its address and the teacher's key read from what it prints.
#pragma once

#include <chrono>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

class ClassServerProcess {
 public:
  // Starts the server on the database and waits until it serves (or it ends).
  // fileSizeLimit: the most bytes a file of the server may have (RLIMIT_FSIZE), 0 for no limit.
  // wrapper: a command that runs the server's command line given after it (found on PATH).
  explicit ClassServerProcess(const std::string& database, std::vector<std::string> more = {}, rlim_t fileSizeLimit = 0,
                              std::vector<std::string> wrapper = {}) {
    std::vector<std::string> args = std::move(wrapper);
    for (const char* arg : {PALINDRETO_CLASS_SERVER_BINARY, "--db"}) args.emplace_back(arg);
    args.push_back(database);
    for (const char* arg : {"--porta", "0", "--indirizzo", "127.0.0.1", "--sito", PALINDRETO_WEB_SOURCE}) {
      args.emplace_back(arg);
    }
    args.insert(args.end(), more.begin(), more.end());
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      if (fileSizeLimit > 0) {
        const rlimit limit{fileSizeLimit, fileSizeLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      // What it prints is read in Italian, whatever the developer's locale.
      setenv("LC_ALL", "C", 1);
      dup2(out[1], 1);
      dup2(out[1], 2);
      std::vector<char*> argv;
      for (std::string& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    out_ = out[0];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    const std::regex address(R"(https?://127\.0\.0\.1:([0-9]+)/)");
    const std::regex key(R"(Chiave del docente.*: ([A-Z0-9]{4}-[A-Z0-9]{4}-[A-Z0-9]{4}-[A-Z0-9]{4}))");
    while (std::chrono::steady_clock::now() < deadline && output_.find("Ctrl+C") == std::string::npos) {
      if (!ReadSome(200)) break;
    }
    std::smatch match;
    if (std::regex_search(output_, match, address)) port = std::stoi(match[1]);
    if (std::regex_search(output_, match, key)) teacherKey = match[1];
  }
  ~ClassServerProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }
  ClassServerProcess(const ClassServerProcess&) = delete;
  ClassServerProcess& operator=(const ClassServerProcess&) = delete;

  // Sends the signal and waits for the end; the exit status (128 + signal when killed by it).
  // A server still running 10 s after the signal is killed, and the status is -1.
  int Stop(int signal) {
    kill(pid_, signal);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = -1;
    while (ReadSome(100)) {}
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  // Sends the signal and goes on (SIGSTOP and SIGCONT: a server too busy to take anything a while).
  void Signal(int signal) const { kill(pid_, signal); }
  // Waits for the end of a server that ends by itself.
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    while (ReadSome(100)) {}
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  httplib::Client Client() const {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(20, 0);
    return client;
  }
  const std::string& output() const { return output_; }

  int port = 0;
  std::string teacherKey;

 private:
  bool ReadSome(int timeoutMs) {
    pollfd wait{out_, POLLIN, 0};
    if (poll(&wait, 1, timeoutMs) <= 0) return pid_ > 0;
    char buffer[4096];
    const ssize_t count = read(out_, buffer, sizeof buffer);
    if (count <= 0) return false;
    output_.append(buffer, static_cast<std::size_t>(count));
    return true;
  }

  pid_t pid_ = -1;
  int out_ = -1;
  std::string output_;
};

}  // namespace testing_support
