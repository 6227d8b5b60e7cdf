#pragma once
// A UDP relay on 127.0.0.1 that stands between one client and a target
// address and loses, duplicates, reorders and delays datagrams on the way.
// Every decision comes from a seeded std::mt19937 drawn a fixed number of
// times per datagram in arrival order, so the same seed and the same traffic
// give the same fate to every datagram. It runs on its own thread.
//
// Clients send to Endpoint(); the relay forwards to the target from the
// same socket, and whatever the target sends back goes to the client that
// sent last (so a client that reconnects from a new port is followed).
#include <array>
#include <asio.hpp>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <vector>

namespace zebtest {

struct Impairment {
    double drop = 0.0;       // probability that a datagram is lost
    double duplicate = 0.0;  // probability that it is sent twice
    double reorder = 0.0;    // probability that it is held back by reorderDelay, so later ones pass it
    std::chrono::milliseconds delay{0};   // added to every datagram
    std::chrono::milliseconds jitter{0};  // plus a uniform 0..jitter
    std::chrono::milliseconds reorderDelay{30};
};

class LossyRelay {
  public:
    enum class Direction { kToTarget = 0, kToClient = 1 };

    struct Counters {
        std::uint64_t received = 0;  // datagrams that arrived and were handled
        std::uint64_t receivedBytes = 0;
        std::uint64_t forwarded = 0;  // copies handed to the socket, duplicates included
        std::uint64_t forwardedBytes = 0;
        std::uint64_t dropped = 0;  // lost on purpose, or with no client to go to
        std::uint64_t duplicated = 0;
        std::uint64_t reordered = 0;
        std::uint64_t sendErrors = 0;
    };

    explicit LossyRelay(asio::ip::udp::endpoint target, Impairment both = {}, std::uint32_t seed = 1);
    ~LossyRelay();

    LossyRelay(const LossyRelay&) = delete;
    LossyRelay& operator=(const LossyRelay&) = delete;

    // Binds 127.0.0.1 on a port the system chooses and starts the thread.
    // Throws asio::system_error if the socket cannot be set up.
    void Start();
    // Stops the thread; datagrams still waiting out a delay are discarded.
    // Safe to call twice; the destructor calls it.
    void Stop();

    asio::ip::udp::endpoint Endpoint() const { return endpoint_; }
    std::uint16_t Port() const { return endpoint_.port(); }

    // Applies to datagrams that arrive from now on.
    void SetImpairment(Direction direction, Impairment impairment);
    Counters Stats(Direction direction) const;
    // Waits until `count` datagrams have been handled in `direction`;
    // false if `timeout` passed first.
    bool WaitReceived(Direction direction, std::uint64_t count, std::chrono::milliseconds timeout) const;

  private:
    struct Side {
        Impairment impairment;  // guarded by mutex_
        std::atomic<std::uint64_t> received{0}, receivedBytes{0}, forwarded{0}, forwardedBytes{0};
        std::atomic<std::uint64_t> dropped{0}, duplicated{0}, reordered{0}, sendErrors{0};
    };
    // The random draws for one datagram, always four of them.
    struct Fate {
        bool drop = false;
        bool duplicate = false;
        bool reorder = false;
        std::chrono::milliseconds wait{0};
    };

    void Receive();
    void Handle(std::size_t size);
    Fate Decide(const Impairment& impairment);
    void Forward(Side& side, std::shared_ptr<std::vector<std::uint8_t>> data, asio::ip::udp::endpoint to,
                 std::chrono::milliseconds wait);
    void SendNow(Side& side, const std::vector<std::uint8_t>& data, const asio::ip::udp::endpoint& to);
    void MarkHandled(Side& side);

    asio::io_context io_;
    asio::ip::udp::socket socket_;
    asio::ip::udp::endpoint target_;
    asio::ip::udp::endpoint endpoint_;
    asio::ip::udp::endpoint sender_;
    std::optional<asio::ip::udp::endpoint> client_;
    std::array<std::uint8_t, 65536> incoming_{};
    std::mt19937 random_;
    std::array<Side, 2> sides_;
    mutable std::mutex mutex_;
    mutable std::condition_variable handled_;
    std::thread thread_;
};

}  // namespace zebtest
