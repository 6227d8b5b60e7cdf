#pragma once
// Waits for a condition that another thread makes true, without sleeping a
// fixed time: polls with yields until the condition holds or the deadline
// passes (a generous one: machines are shared and slow).
#include <chrono>
#include <thread>

namespace zeb::test {

template <class Condition>
bool Await(Condition&& condition, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

}  // namespace zeb::test
