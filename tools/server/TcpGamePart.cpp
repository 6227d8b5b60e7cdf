// The TCP game endpoint: requests written back to back, each answered with a
// framed reply (GameProtocol), plus optional periodic pushes.
#include <array>
#include <deque>
#include <iostream>
#include <memory>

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
        ReadMore();
        if (pushEvery_.count() > 0) SchedulePush();
    }

  private:
    struct Pending {
        Write write;
        bool drop = false;
    };

    void ReadMore() {
        socket_.async_read_some(asio::buffer(buffer_),
                                [self = shared_from_this()](std::error_code ec, std::size_t n) {
                                    if (ec) return self->Close();
                                    self->OnBytes(std::string_view(self->buffer_.data(), n));
                                });
    }

    void OnBytes(std::string_view bytes) {
        std::vector<std::string> requests;
        bool intact = splitter_.Feed(bytes, requests);
        for (const std::string& text : requests)
            if (!dropping_) Enqueue(game_.Answer(text));
        if (!intact) {
            std::cerr << "zeb-server: tcp: a client wrote something other than request objects; closing\n";
            return Enqueue(Outcome{{}, true});
        }
        if (!dropping_) ReadMore();
    }

    void Enqueue(Outcome outcome) {
        for (Write& w : outcome.writes) queue_.push_back({std::move(w)});
        if (outcome.drop) {
            dropping_ = true;
            queue_.push_back({{}, true});
        }
        Pump();
    }

    // One write at a time, in order, each after its pause.
    void Pump() {
        if (writing_ || queue_.empty()) return;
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
        asio::async_write(socket_, asio::buffer(queue_.front().write.bytes),
                          [self = shared_from_this()](std::error_code ec, std::size_t) {
                              if (ec) return self->Close();
                              self->queue_.pop_front();
                              self->writing_ = false;
                              self->Pump();
                          });
    }

    void SchedulePush() {
        pushTimer_.expires_after(pushEvery_);
        pushTimer_.async_wait([self = shared_from_this()](std::error_code ec) {
            if (ec || !self->socket_.is_open()) return;
            if (self->game_.LoggedIn() && !self->dropping_)
                self->Enqueue(Outcome{{Write{self->game_.Push(
                    0, "{\"event\":\"tick\",\"n\":" + std::to_string(++self->pushes_) + "}")}}});
            self->SchedulePush();
        });
    }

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
                std::make_shared<TcpGameSession>(std::move(socket), options_)->Start();
            });
        } catch (const std::exception& e) {
            std::cerr << "zeb-server: --tcp: " << e.what() << "\n";
            return false;
        }
        AnnounceReady("tcp", acceptor_->local_endpoint().port());
        return true;
    }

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
