/*
 * Runs a child program and collects its standard output through a pipe. A reader thread appends to
 * the shared text under the mutex and signals each change, which lets WaitReady block until the
 * child announces its port. Reap is the one place that collects the exit status, and Running and
 * Stop both rely on it.
 */
#include "ServerProcess.h"

#include <csignal>
#include <cstdlib>
#include <sstream>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zeb::test {

ServerProcess::ServerProcess(std::string program, std::vector<std::string> args) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers refer into the strings of `all`, which must stay unchanged until the spawn
    // call has returned.
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Actions run in the child in this order: the write end must become stdout before the original
    // descriptors are closed.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // The parent's write end is closed by now, so the reader gets end of file once no process
    // holds the pipe's write end. After a failed spawn that happens at once, and WaitReady need
    // not sit out its timeout.
    reader_ = std::thread([this, fd = fds[0]] { ReadOutput(fd); });
}

ServerProcess::~ServerProcess() {
    Stop();
}

void ServerProcess::ReadOutput(int fd) {
    char buffer[4096];
    while (true) {
        // The blocking read happens outside the lock, so Output and WaitReady stay usable while
        // the child is silent.
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        std::lock_guard lock(mutex_);
        output_.append(buffer, static_cast<std::size_t>(n));
        changed_.notify_all();
    }
    ::close(fd);
    std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
}

int ServerProcess::WaitReady(const std::string& name, std::chrono::milliseconds timeout) {
    // The trailing space stops "gate" from matching "gate2". For "READY gate 5012\n" the tag has
    // 11 characters and the newline is at 15, leaving the 4 characters "5012".
    const std::string tag = "READY " + name + " ";
    auto port = [&]() -> int {
        for (std::size_t at = output_.find(tag); at != std::string::npos; at = output_.find(tag, at + 1)) {
            std::size_t end = output_.find('\n', at);
            if (end == std::string::npos) return 0;  // the line is not complete yet
            return std::atoi(output_.substr(at + tag.size(), end - at - tag.size()).c_str());
        }
        return 0;
    };
    std::unique_lock lock(mutex_);
    int found = 0;
    // Also wakes when the output closes, so a child that exits early yields 0 without waiting for
    // the timeout.
    changed_.wait_for(lock, timeout, [&] { return (found = port()) > 0 || closed_; });
    return found;
}

std::string ServerProcess::Output() const {
    std::lock_guard lock(mutex_);
    return output_;
}

bool ServerProcess::Reap(bool wait) {
    if (pid_ <= 0) return true;
    int status = 0;
    // Zero comes back only in the non-blocking case, while the child is still running.
    if (::waitpid(pid_, &status, wait ? 0 : WNOHANG) == 0) return false;
    pid_ = -1;  // reaped: the id may belong to another process from now on
    return true;
}

bool ServerProcess::Running() {
    return !Reap(false);
}

void ServerProcess::Stop() {
    // Polls up to 300 times, 10 ms apart, giving the child about three seconds before the forced
    // kill.
    if (!Reap(false)) {
        ::kill(pid_, SIGTERM);
        // A server answers SIGTERM at once; one that does not is killed.
        for (int i = 0; i < 300 && !Reap(false); ++i) ::usleep(10000);
        if (!Reap(false)) {
            ::kill(pid_, SIGKILL);
            Reap(true);
        }
    }
    // Joined after the child has ended, since the reader stays blocked while the child holds the
    // pipe open.
    if (reader_.joinable()) reader_.join();
}

}  // namespace zeb::test
