// The TCP game endpoint: requests written back to back, each answered with a
// framed reply (GameProtocol), plus optional periodic pushes.
#include <array>
#include <deque>
#include <iostream>
#include <memory>

#include "Faults.h"
#include "GameProtocol.h"
#include "ServerPart.h"

namespace zebserver {
namespace {

using asio::ip::tcp;

struct TcpOptions {
    int port = -1;
    std::string bind = "127.0.0.1";
    int pushEveryMs = 0;  // 0: no periodic pushes
};

// No container owns a session: the shared pointers captured by its pending reads, writes and
// timers keep it alive. Replies and pushes pass through Enqueue into queue_, which Pump and
// WriteFront drain in order.
class TcpGameSession : public std::enable_shared_from_this<TcpGameSession> {
  public:
    TcpGameSession(tcp::socket socket, const TcpOptions& options)
        : socket_(std::move(socket)),
          pauseTimer_(socket_.get_executor()),
          pushTimer_(socket_.get_executor()),
          game_(SharedReplyFormat(), options.bind),
          pushEvery_(options.pushEveryMs) {}

    void Start() {
        socket_.set_option(tcp::no_delay(true));  // each write leaves as written
        // Rolled once per connection, so resetAfter_ is a byte budget for the whole session's
        // output; zero means no reset.
        if (Faults().Enabled(Fault::Reset) && Faults().Roll(Fault::Reset, "tcp"))
            resetAfter_ = Faults().Bytes(Fault::Reset);
        ReadMore();
        if (pushEvery_.count() > 0) SchedulePush();
    }

  private:
    // An entry with drop set carries no bytes. It marks the point in the queue where the
    // connection closes, after the writes ahead of it.
    struct Pending {
        Write write;
        bool drop = false;
    };

    // One read is outstanding at a time because they share buffer_; OnBytes starts the next after
    // feeding these bytes to the splitter.
    void ReadMore() {
        socket_.async_read_some(asio::buffer(buffer_),
                                [self = shared_from_this()](std::error_code ec, std::size_t n) {
                                    if (ec) return self->Close();
                                    self->OnBytes(std::string_view(self->buffer_.data(), n));
                                });
    }

    void OnBytes(std::string_view bytes) {
        std::vector<std::string> requests;
        // One read can yield several requests or none. Those handed over are answered even when
        // Feed also reports bad input.
        bool intact = splitter_.Feed(bytes, requests);
        for (const std::string& text : requests)
            if (!dropping_) Enqueue(game_.Answer(text));
        if (!intact) {
            std::cerr << "zeb-server: tcp: a client wrote something other than request objects; closing\n";
            // Returning without ReadMore stops further input, while replies already queued still
            // go out ahead of the drop marker.
            return Enqueue(Outcome{{}, true});
        }
        if (!dropping_) ReadMore();
    }

    void Enqueue(Outcome outcome) {
        for (Write& w : outcome.writes) Faulted(std::move(w));
        if (outcome.drop) {
            // Set before the marker's turn comes, so later requests and periodic pushes are
            // refused at once although queued replies are still leaving.
            dropping_ = true;
            queue_.push_back({{}, true});
        }
        Pump();
    }

    // A reply as --faults has it: stalled, with a byte flipped in its body,
    // or cut into pieces that leave separately.
    void Faulted(Write w) {
        FaultPlan& faults = Faults();
        if (faults.Roll(Fault::Stall, "tcp")) w.pause += faults.Duration(Fault::Stall);
        if (w.bytes.size() > 1 && faults.Roll(Fault::Corrupt, "tcp"))
            w.bytes[faults.Position(w.bytes.size() / 2, w.bytes.size())] ^= 0x20;
        // The size test comes first because a cut needs at least one byte on either side.
        if (w.bytes.size() < 2 || !faults.Roll(Fault::Split, "tcp")) return queue_.push_back({std::move(w)});
        std::size_t a = faults.Position(1, w.bytes.size()), b = faults.Position(1, w.bytes.size());
        if (a > b) std::swap(a, b);
        // With 10 bytes, a = 3 and b = 7, the pieces hold bytes 0-2, 3-6 and 7-9. If a equals b
        // the middle piece is empty and is skipped.
        std::size_t cuts[] = {0, a, b, w.bytes.size()};
        for (int i = 0; i < 3; ++i) {
            if (cuts[i + 1] == cuts[i]) continue;
            // The first piece keeps the reply's own pause; the short gap before later ones helps
            // them leave separately.
            auto pause = i == 0 ? w.pause : std::chrono::milliseconds(5);
            queue_.push_back({Write{w.bytes.substr(cuts[i], cuts[i + 1] - cuts[i]), pause}});
        }
    }

    // One write at a time, in order, each after its pause.
    void Pump() {
        if (writing_ || queue_.empty()) return;
        // Covers the pause as well as the write, so an Enqueue during either only adds to the
        // queue and cannot overtake the front entry.
        writing_ = true;
        if (queue_.front().write.pause.count() == 0) return WriteFront();
        pauseTimer_.expires_after(queue_.front().write.pause);
        pauseTimer_.async_wait([self = shared_from_this()](std::error_code ec) {
            if (ec) return;
            self->WriteFront();
        });
    }

    void WriteFront() {
        if (queue_.front().drop) return Close();
        // The write uses this string in place, so the entry stays at the front until the handler
        // pops it. Appending to a deque leaves references to its elements valid.
        std::string& bytes = queue_.front().write.bytes;
        // With resetAfter_ = 100 and 80 bytes written, a 50-byte write is cut to 20 and the reset
        // follows it. No write starts after that, so written_ stays below resetAfter_ here and the
        // subtraction cannot wrap.
        bool reset = resetAfter_ > 0 && written_ + bytes.size() >= resetAfter_;
        if (reset) bytes.resize(resetAfter_ - written_);
        written_ += bytes.size();
        asio::async_write(socket_, asio::buffer(bytes),
                          [self = shared_from_this(), reset](std::error_code ec, std::size_t) {
                              if (ec) return self->Close();
                              if (reset) return self->Reset();
                              self->queue_.pop_front();
                              self->writing_ = false;
                              self->Pump();
                          });
    }

    void SchedulePush() {
        pushTimer_.expires_after(pushEvery_);
        pushTimer_.async_wait([self = shared_from_this()](std::error_code ec) {
            // A wait that had already expired when the session closed can still arrive without an
            // error, hence the socket check.
            if (ec || !self->socket_.is_open()) return;
            if (self->game_.LoggedIn() && !self->dropping_)
                self->Enqueue(Outcome{{Write{self->game_.Push(
                    0, "{\"event\":\"tick\",\"n\":" + std::to_string(++self->pushes_) + "}")}}});
            // Rearmed even when nothing was pushed, so ticks begin once the client logs in. The
            // pushes_ counter advances only for ticks actually queued.
            self->SchedulePush();
        });
    }

    // An abortive close: the client sees a reset, not an orderly end.
    void Reset() {
        std::error_code ignored;
        // With a zero linger time, close discards unsent data and resets the connection. A
        // shutdown first, as in Close, would start an orderly end.
        socket_.set_option(asio::socket_base::linger(true, 0), ignored);
        socket_.close(ignored);
        pauseTimer_.cancel();
        pushTimer_.cancel();
    }

    // Can run more than once: closing aborts a pending read, whose handler calls Close again, so
    // socket errors are ignored. Cancelling the timers releases the references their handlers
    // hold.
    void Close() {
        std::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
        pauseTimer_.cancel();
        pushTimer_.cancel();
    }

    tcp::socket socket_;
    asio::steady_timer pauseTimer_, pushTimer_;
    std::array<char, 8192> buffer_{};
    RequestSplitter splitter_;
    GameSession game_;
    std::deque<Pending> queue_;
    bool writing_ = false, dropping_ = false;
    std::chrono::milliseconds pushEvery_;
    int pushes_ = 0;
    std::size_t resetAfter_ = 0, written_ = 0;  // --faults reset=N
};

class TcpGamePart : public ServerPart {
  public:
    void AddOptions(CLI::App& app) override {
        app.add_option("--tcp", options_.port, "TCP game endpoint port (0: system-chosen)");
        app.add_option("--tcp-bind", options_.bind, "Address the TCP endpoint listens on")
            ->capture_default_str();
        app.add_option("--push-every", options_.pushEveryMs,
                       "Push a tick message to logged-in TCP clients every MS ms");
        AddReplyFormatOptions(app);
    }
    bool Enabled() const override { return options_.port >= 0; }

    bool Start(asio::io_context& io) override {
        try {
            tcp::endpoint endpoint(asio::ip::make_address(options_.bind),
                                   static_cast<unsigned short>(options_.port));
            acceptor_ = AcceptConnections(io, endpoint, [this](tcp::socket socket) {
                // The session must be made as a shared pointer, since Start already calls
                // shared_from_this.
                std::make_shared<TcpGameSession>(std::move(socket), options_)->Start();
            });
        } catch (const std::exception& e) {
            // Reached for an address that does not parse as well as for a failed listen.
            std::cerr << "zeb-server: --tcp: " << e.what() << "\n";
            return false;
        }
        // Asks the socket for its port, because the option may be 0.
        AnnounceReady("tcp", acceptor_->local_endpoint().port());
        return true;
    }

    // Ends accepting only; sessions already running continue on their own handlers. The acceptor
    // is null if Start did not succeed.
    void Stop() override {
        std::error_code ignored;
        if (acceptor_) acceptor_->close(ignored);
    }

  private:
    TcpOptions options_;
    std::unique_ptr<tcp::acceptor> acceptor_;
};

}  // namespace

std::unique_ptr<ServerPart> MakeTcpGamePart() {
    return std::make_unique<TcpGamePart>();
}

}  // namespace zebserver
