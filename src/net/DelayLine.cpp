/*
 * Pending work sits in a map keyed by moment and push number, with the timer set for the earliest
 * entry; RunDue drains what is due and arms the timer again for the rest.
 */
#include "net/DelayLine.h"

namespace ZebFramework {

void DelayLine::Push(Clock::time_point at, std::function<void()> work) {
    bool first = items_.empty() || at < items_.begin()->first.first;
    items_.emplace(std::make_pair(at, next_++), std::move(work));
    if (first) Arm();
}

void DelayLine::Clear() {
    items_.clear();
    timer_.cancel();
}

void DelayLine::Arm() {
    timer_.expires_at(items_.begin()->first.first);
    timer_.async_wait(lane_.Wrap([this](const std::error_code& ec) {
        if (!ec) RunDue();
    }));
}

void DelayLine::RunDue() {
    Clock::time_point now = Clock::now();
    while (!items_.empty() && items_.begin()->first.first <= now) {
        auto work = std::move(items_.begin()->second);
        // Erased before it runs, so work that calls Push or Clear can't invalidate the entry in
        // use.
        items_.erase(items_.begin());
        work();  // may push more
    }
    if (!items_.empty()) Arm();
}

}  // namespace ZebFramework
