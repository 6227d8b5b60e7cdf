#pragma once
// The file descriptors of this process, as the kernel lists them.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace zeb::test {

// Descriptors open on paths that begin with `prefix` (a file, or a folder).
inline int DescriptorsOn(const std::string& prefix) {
    int count = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), ec);
        if (!ec && target.string().rfind(prefix, 0) == 0) ++count;
    }
    return count;
}

// Leaves this process no descriptor to open: every number up to the limit
// is taken (for a child process that is about to end).
inline void UseUpDescriptors() {
    int highest = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        highest = std::max(highest, std::stoi(entry.path().filename().string()));
    for (int fd = 0; fd <= highest + 1; ++fd)
        if (::fcntl(fd, F_GETFD) < 0) ::dup2(2, fd);
    const rlimit limit{static_cast<rlim_t>(highest + 2), static_cast<rlim_t>(highest + 2)};
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace zeb::test
