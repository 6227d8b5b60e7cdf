#pragma once
// DelayLine: work held back until its moment on one Asio context (the
// network conditioner's delays), on one connection's I/O lane. Items run in
// the order of their moments, and in the order they were pushed at equal
// moments. Use it only on the lane.
#include <asio.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "net/IoService.h"

namespace ZebFramework {

class DelayLine {
  public:
    using Clock = std::chrono::steady_clock;
    explicit DelayLine(IoLane& lane) : lane_(lane), timer_(lane.executor()) {}

    void Push(Clock::time_point at, std::function<void()> work);
    // Forgets every item not run yet.
    void Clear();
    std::size_t Waiting() const { return items_.size(); }

  private:
    void Arm();
    void RunDue();

    IoLane& lane_;
    asio::steady_timer timer_;
    std::map<std::pair<Clock::time_point, std::uint64_t>, std::function<void()>> items_;
    std::uint64_t next_ = 0;
};

}  // namespace ZebFramework
