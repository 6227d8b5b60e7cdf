/*
 * Each datagram passes through one chain on the relay thread: Receive hands it to Handle, Decide
 * draws its fate, Forward sends it now or arms a timer, and MarkHandled wakes waiting callers.
 * Other threads reach in only through the impairments, guarded by the mutex, and the atomic
 * counters.
 */
#include "support/LossyRelay.h"

namespace zebtest {
namespace {

// A draw from [0, 1) built from one raw engine value: portable, where the
// standard distributions may differ between libraries.
double Unit(std::uint32_t raw) {
    // The divisor is 2^32, so the largest raw value still gives less than 1. With the strict
    // comparisons in Decide, probability 0 never triggers and probability 1 does every time.
    return raw / 4294967296.0;
}

}  // namespace

LossyRelay::LossyRelay(asio::ip::udp::endpoint target, Impairment both, std::uint32_t seed)
    : socket_(io_), target_(std::move(target)), random_(seed) {
    for (Side& side : sides_) side.impairment = both;
}

LossyRelay::~LossyRelay() {
    Stop();
}

void LossyRelay::Start() {
    socket_.open(asio::ip::udp::v4());
    socket_.bind({asio::ip::address_v4::loopback(), 0});
    endpoint_ = socket_.local_endpoint();
    // Queued before the thread starts, because run() returns at once when it has no work.
    Receive();
    thread_ = std::thread([this] { io_.run(); });
}

void LossyRelay::Stop() {
    if (!thread_.joinable()) return;
    io_.stop();
    thread_.join();
    asio::error_code ignored;
    // Closed only after the join, when the relay thread can no longer be using the socket.
    socket_.close(ignored);
}

void LossyRelay::SetImpairment(Direction direction, Impairment impairment) {
    std::lock_guard lock(mutex_);
    sides_[static_cast<int>(direction)].impairment = impairment;
}

// The counters are read one by one without the lock, so under traffic they need not belong to the
// same instant.
LossyRelay::Counters LossyRelay::Stats(Direction direction) const {
    const Side& s = sides_[static_cast<int>(direction)];
    return {s.received, s.receivedBytes, s.forwarded, s.forwardedBytes,
            s.dropped,  s.duplicated,    s.reordered, s.sendErrors};
}

bool LossyRelay::WaitReceived(Direction direction, std::uint64_t count,
                              std::chrono::milliseconds timeout) const {
    const Side& side = sides_[static_cast<int>(direction)];
    std::unique_lock lock(mutex_);
    // The count is cumulative since construction, not since this call, so a number already reached
    // returns immediately.
    return handled_.wait_for(lock, timeout, [&] { return side.received >= count; });
}

void LossyRelay::Receive() {
    socket_.async_receive_from(asio::buffer(incoming_), sender_,
                               [this](const asio::error_code& ec, std::size_t size) {
                                   if (ec == asio::error::operation_aborted) return;
                                   // Other errors (an ICMP report of an earlier send) leave the socket
                                   // usable.
                                   if (!ec) Handle(size);
                                   // Re-armed only after Handle returns, since the next receive
                                   // overwrites incoming_ and sender_.
                                   Receive();
                               });
}

void LossyRelay::Handle(std::size_t size) {
    const bool fromTarget = sender_ == target_;
    // Remembered before the fate is drawn, so even a dropped datagram makes its sender the client
    // for replies.
    if (!fromTarget) client_ = sender_;
    Side& side = sides_[static_cast<int>(fromTarget ? Direction::kToClient : Direction::kToTarget)];
    side.receivedBytes += size;

    Impairment impairment;
    {
        std::lock_guard lock(mutex_);
        impairment = side.impairment;
    }
    const Fate fate = Decide(impairment);
    if (fate.drop || !client_) {
        ++side.dropped;
        return MarkHandled(side);
    }
    // Delayed sends outlive this call while incoming_ is reused, so they need their own copy;
    // duplicates share it.
    auto data = std::make_shared<std::vector<std::uint8_t>>(incoming_.begin(), incoming_.begin() + size);
    const asio::ip::udp::endpoint to = fromTarget ? *client_ : target_;
    side.duplicated += fate.duplicate ? 1 : 0;
    side.reordered += fate.reorder ? 1 : 0;
    for (int copy = fate.duplicate ? 2 : 1; copy > 0; --copy) Forward(side, data, to, fate.wait);
    MarkHandled(side);
}

LossyRelay::Fate LossyRelay::Decide(const Impairment& impairment) {
    // All four draws happen even for a datagram that will be dropped, so changing a probability
    // does not shift the random sequence for later ones. Both directions share this generator.
    const std::uint32_t drop = random_(), duplicate = random_(), reorder = random_(), jitter = random_();
    Fate fate;
    fate.drop = Unit(drop) < impairment.drop;
    fate.duplicate = Unit(duplicate) < impairment.duplicate;
    fate.reorder = Unit(reorder) < impairment.reorder;
    fate.wait = impairment.delay;
    if (impairment.jitter.count() > 0) {
        // The modulus is jitter + 1 to include the upper bound. With delay 20, jitter 10 and a raw
        // draw of 25, 25 % 11 = 3 gives a 23 ms wait; a reorder with the default 30 makes it 53.
        fate.wait +=
            std::chrono::milliseconds(jitter % (static_cast<std::uint64_t>(impairment.jitter.count()) + 1));
    }
    if (fate.reorder) fate.wait += impairment.reorderDelay;
    return fate;
}

void LossyRelay::Forward(Side& side, std::shared_ptr<std::vector<std::uint8_t>> data,
                         asio::ip::udp::endpoint to, std::chrono::milliseconds wait) {
    if (wait.count() <= 0) return SendNow(side, *data, to);
    auto timer = std::make_shared<asio::steady_timer>(io_, wait);
    // The handler holds the timer's own shared pointer; without it the timer would be destroyed on
    // return and the wait cancelled.
    timer->async_wait([this, &side, timer, data = std::move(data), to](const asio::error_code& ec) {
        if (!ec) SendNow(side, *data, to);
    });
}

// Counted before the send, so a peer that has the datagram also sees it in
// the counters.
void LossyRelay::SendNow(Side& side, const std::vector<std::uint8_t>& data,
                         const asio::ip::udp::endpoint& to) {
    ++side.forwarded;
    side.forwardedBytes += data.size();
    asio::error_code ec;
    // The error_code overload keeps a failed send from throwing out of the relay thread; it is
    // counted instead, and still included in forwarded.
    socket_.send_to(asio::buffer(data), to, 0, ec);
    if (ec) ++side.sendErrors;
}

void LossyRelay::MarkHandled(Side& side) {
    {
        std::lock_guard lock(mutex_);
        // Incremented last and under the mutex: a waiter cannot miss the wake-up, and once it sees
        // the count, the drop, duplicate and reorder counters include this datagram. Delayed sends
        // may still be pending.
        ++side.received;
    }
    handled_.notify_all();
}

}  // namespace zebtest
