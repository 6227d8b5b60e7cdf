#pragma once
// A server started as a child process for a test: its standard output is
// read on a thread, so a test can wait for a "READY <name> <port>" line
// (the zeb-server convention) and learn the port the system chose. The
// child is stopped when the object goes (SIGTERM, then SIGKILL).
//
//   zeb::test::ServerProcess server(ZEB_SERVER_PATH, {"--http", "0", "--content", dir});
//   int port = server.WaitReady("http");   // 0 when it did not come up
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace zeb::test {

class ServerProcess {
  public:
    ServerProcess(std::string program, std::vector<std::string> args);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // The port of the first "READY <name> <port>" line; 0 when the child
    // ended or the timeout passed first.
    int WaitReady(const std::string& name, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Everything the child wrote to its standard output so far.
    std::string Output() const;
    bool Running();
    pid_t pid() const { return pid_; }
    // Stops the child and waits for it; safe to call twice.
    void Stop();

  private:
    void ReadOutput(int fd);
    // Collects the child's exit; true once it has ended.
    bool Reap(bool wait);

    pid_t pid_ = -1;
    std::thread reader_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::string output_;
    bool closed_ = false;
};

}  // namespace zeb::test
