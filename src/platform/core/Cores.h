#pragma once
// The cores this process may run on (its affinity mask, so a process pinned
// with taskset sizes its thread pools to what it was given).
#include <sched.h>

#include <cstddef>
#include <thread>

namespace engine {

inline std::size_t UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<std::size_t>(CPU_COUNT(&set));
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? n : 1;
}

}  // namespace engine
