#pragma once
// DelayLine: work held back until its moment on one Asio context (the
// network conditioner's delays). Items run in the order of their moments,
// and in the order they were pushed at equal moments. Use it only on the
// context's own thread.
#include <asio.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

namespace ZebFramework {

class DelayLine {
  public:
    using Clock = std::chrono::steady_clock;
    explicit DelayLine(asio::io_context& io) : timer_(io) {}

    void Push(Clock::time_point at, std::function<void()> work);
    // Forgets every item not run yet.
    void Clear();
    std::size_t Waiting() const { return items_.size(); }

  private:
    void Arm();
    void RunDue();

    asio::steady_timer timer_;
    std::map<std::pair<Clock::time_point, std::uint64_t>, std::function<void()>> items_;
    std::uint64_t next_ = 0;
};

}  // namespace ZebFramework
