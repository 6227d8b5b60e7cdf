#pragma once
// The threads this process has now, as the kernel counts them.
#include <fstream>
#include <string>

namespace zeb::test {

inline int ProcessThreads() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
    return -1;
}

}  // namespace zeb::test
