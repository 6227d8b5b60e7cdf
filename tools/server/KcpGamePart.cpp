// The KCP game endpoint: one KCP session per client address and conversation
// id on one UDP socket. Each message is one request; each reply (GameProtocol)
// is one message. Sessions run in the client's fast mode and flush as soon
// as a datagram has been handled, so acks and replies leave at once; a timer
// set for the earliest resend due (at most 10 ms away) drives retransmissions
// and forgets idle sessions.
#include <algorithm>
#include <chrono>
#include <deque>
#include <iostream>
#include <map>
#include <memory>
#include <span>
#include <utility>

#include "Faults.h"
#include "GameProtocol.h"
#include "ServerPart.h"
#include "net/kcp/Kcp.h"

namespace zebserver {
namespace {

using asio::ip::udp;

constexpr auto kTick = std::chrono::milliseconds(10);
// The client's least retransmission timeout (docs/kcp-client.md).
constexpr std::uint32_t kMinRtoMs = 10;
// More sessions than this and new clients are turned away: spoofed sources
// must not grow the table without bound.
constexpr std::size_t kMaxSessions = 4096;

struct KcpOptions {
    int port = -1;
    std::string bind = "127.0.0.1";
    int idleSeconds = 120;  // a session that hears nothing this long is forgotten
};

std::uint32_t NowMs() {
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

class KcpGameSession : public std::enable_shared_from_this<KcpGameSession> {
  public:
    KcpGameSession(std::uint32_t conv, udp::endpoint peer, udp::socket& socket, const std::string& gameHost)
        : socket_(socket),
          peer_(std::move(peer)),
          kcp_(conv, [this](std::span<const std::uint8_t> datagram) { SendDatagram(datagram); }),
          pauseTimer_(socket.get_executor()),
          game_(SharedReplyFormat(), gameHost) {
        kcp_.SetNodelay(1, static_cast<int>(kTick.count()), 2, 1);
        kcp_.SetWindowSize(128, 128);
        kcp_.SetMinRto(kMinRtoMs);
        kcp_.Update(NowMs());
    }

    // False when the session refuses the datagram (nothing was applied).
    bool Input(std::span<const std::uint8_t> datagram) {
        // The clock first, so that round-trip samples and the replies' stamps are not a tick old.
        kcp_.Update(NowMs());
        if (kcp_.Input(datagram) < 0) return false;
        lastHeard_ = std::chrono::steady_clock::now();
        return true;
    }

    // Answers every complete request, then sends what is due.
    void Serve() {
        for (int size = kcp_.PeekSize(); size >= 0; size = kcp_.PeekSize()) {
            message_.resize(static_cast<std::size_t>(size));
            kcp_.Recv(
                std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(message_.data()), message_.size()));
            if (!dropping_) Enqueue(game_.Answer(message_));
        }
        Pump();
        kcp_.Flush();
    }

    // Runs what is due and returns when the session next wants a tick.
    std::uint32_t Tick(std::uint32_t now) {
        kcp_.Update(now);
        // Update flushes every 10 ms only; a resend due in between goes out now.
        if (kcp_.Check(now) == now) kcp_.Flush();
        return kcp_.Check(now);
    }

    // Idle too long, or dropped on request and everything sent was acknowledged.
    bool Finished(std::chrono::steady_clock::time_point now, std::chrono::seconds idle) const {
        return now - lastHeard_ > idle || (dropping_ && queue_.empty() && kcp_.WaitSnd() == 0);
    }

    void Close() { pauseTimer_.cancel(); }

  private:
    struct Pending {
        Write write;
        bool drop = false;
    };

    static const ReplyFormat& Format() { return SharedReplyFormat(); }

    void Enqueue(Outcome outcome) {
        FaultPlan& faults = Faults();
        for (Write& w : outcome.writes) {
            if (faults.Roll(Fault::Stall, "kcp")) w.pause += faults.Duration(Fault::Stall);
            if (w.bytes.size() > 1 && faults.Roll(Fault::Corrupt, "kcp"))
                w.bytes[faults.Position(w.bytes.size() / 2, w.bytes.size())] ^= 0x20;
            queue_.push_back({std::move(w)});
        }
        if (outcome.drop) queue_.push_back({{}, true});
    }

    // Messages go to the session in order, each after its pause.
    void Pump() {
        while (!waiting_ && !queue_.empty()) {
            Pending& front = queue_.front();
            if (front.write.pause.count() > 0 && !paused_) return WaitPause(front.write.pause);
            paused_ = false;
            if (front.drop)
                dropping_ = true;
            else
                SendMessage(front.write.bytes);
            queue_.pop_front();
        }
    }

    void WaitPause(std::chrono::milliseconds pause) {
        waiting_ = true;
        pauseTimer_.expires_after(pause);
        pauseTimer_.async_wait([weak = weak_from_this()](std::error_code ec) {
            auto self = weak.lock();
            if (ec || !self) return;
            self->waiting_ = false;
            self->paused_ = true;
            self->Pump();
            self->kcp_.Flush();
        });
    }

    void SendMessage(const std::string& bytes) {
        if (kcp_.Send(bytes) >= 0) return;
        // Too large for one message (127 fragments): say so instead of losing the reply.
        kcp_.Send(
            FrameReply(ReplyJson("null", std::nullopt, "the reply does not fit one KCP message"), Format()));
    }

    void SendDatagram(std::span<const std::uint8_t> datagram) {
        if (Faults().Roll(Fault::Drop, "kcp")) return;
        int copies = Faults().Roll(Fault::Dup, "kcp") ? 2 : 1;
        std::error_code ignored;  // a datagram the socket refuses is lost, and resent by KCP
        for (int i = 0; i < copies; ++i)
            socket_.send_to(asio::buffer(datagram.data(), datagram.size()), peer_, 0, ignored);
    }

    udp::socket& socket_;
    udp::endpoint peer_;
    kcp::Kcp kcp_;
    asio::steady_timer pauseTimer_;
    GameSession game_;
    std::string message_;
    std::deque<Pending> queue_;
    bool waiting_ = false, paused_ = false, dropping_ = false;
    std::chrono::steady_clock::time_point lastHeard_ = std::chrono::steady_clock::now();
};

class KcpGamePart : public ServerPart {
  public:
    void AddOptions(CLI::App& app) override {
        app.add_option("--kcp", options_.port, "KCP game endpoint port (0: system-chosen)");
        app.add_option("--kcp-bind", options_.bind, "Address the KCP endpoint listens on")
            ->capture_default_str();
        app.add_option("--kcp-idle", options_.idleSeconds,
                       "Forget a KCP session that is silent this many seconds")
            ->capture_default_str();
        AddReplyFormatOptions(app);
    }
    bool Enabled() const override { return options_.port >= 0; }

    bool Start(asio::io_context& io) override {
        try {
            udp::endpoint endpoint(asio::ip::make_address(options_.bind),
                                   static_cast<unsigned short>(options_.port));
            socket_ = std::make_unique<udp::socket>(io, endpoint);
            socket_->non_blocking(true);  // a full send buffer drops, never stalls the loop
        } catch (const std::exception& e) {
            std::cerr << "zeb-server: --kcp: " << e.what() << "\n";
            return false;
        }
        ticker_ = std::make_unique<asio::steady_timer>(io);
        Receive();
        ScheduleTick();
        AnnounceReady("kcp", socket_->local_endpoint().port());
        return true;
    }

    void Stop() override {
        std::error_code ignored;
        if (ticker_) ticker_->cancel();
        for (auto& [key, session] : sessions_) session->Close();
        sessions_.clear();
        if (socket_) socket_->close(ignored);
    }

  private:
    using Key = std::pair<udp::endpoint, std::uint32_t>;

    void Receive() {
        socket_->async_receive_from(asio::buffer(incoming_), sender_,
                                    [this](std::error_code ec, std::size_t n) {
                                        if (ec == asio::error::operation_aborted || !socket_->is_open())
                                            return;
                                        if (!ec)
                                            OnDatagram(std::span<const std::uint8_t>(incoming_.data(), n));
                                        Receive();
                                    });
    }

    void OnDatagram(std::span<const std::uint8_t> datagram) {
        std::optional<std::uint32_t> conv = kcp::ReadConv(datagram);
        if (!conv) return;
        Key key{sender_, *conv};
        auto found = sessions_.find(key);
        if (found != sessions_.end()) {
            if (found->second->Input(datagram)) found->second->Serve();
            return;
        }
        if (sessions_.size() >= kMaxSessions) return;
        auto session = std::make_shared<KcpGameSession>(*conv, sender_, *socket_, options_.bind);
        if (!session->Input(datagram)) return;  // not KCP: no session for it
        sessions_.emplace(key, session);
        session->Serve();
    }

    void ScheduleTick(std::chrono::milliseconds wait = kTick) {
        ticker_->expires_after(wait);
        ticker_->async_wait([this](std::error_code ec) {
            if (ec) return;
            ScheduleTick(Tick());
        });
    }

    // The wait until the earliest session wants its next tick, 1..10 ms.
    std::chrono::milliseconds Tick() {
        std::uint32_t now = NowMs();
        auto clock = std::chrono::steady_clock::now();
        std::uint32_t wait = static_cast<std::uint32_t>(kTick.count());
        for (auto it = sessions_.begin(); it != sessions_.end();) {
            if (it->second->Finished(clock, std::chrono::seconds(options_.idleSeconds))) {
                it->second->Close();
                it = sessions_.erase(it);
                continue;
            }
            wait = std::min(wait, it->second->Tick(now) - now);
            ++it;
        }
        return std::chrono::milliseconds(std::max<std::uint32_t>(wait, 1));
    }

    KcpOptions options_;
    std::unique_ptr<udp::socket> socket_;
    std::unique_ptr<asio::steady_timer> ticker_;
    std::array<std::uint8_t, 65536> incoming_{};
    udp::endpoint sender_;
    std::map<Key, std::shared_ptr<KcpGameSession>> sessions_;
};

}  // namespace

std::unique_ptr<ServerPart> MakeKcpGamePart() {
    return std::make_unique<KcpGamePart>();
}

}  // namespace zebserver
