// HTTP content hosting: serves a built content folder (zeb content build) as
// a remote content folder, catalogs and bundles side by side, the way a CDN
// folder holds them: "/catalog_2.json" is DIR/catalog_2.json and a bundle
// "/<name>.bundle" is DIR/<name>.bundle or DIR/Android/<name>.bundle. GET and
// HEAD, one request per connection, exact Content-Length. For tests, faults
// can be injected per path suffix: --fault-drop closes the connection after
// half the body, --fault-corrupt flips one byte of it. A connection has
// --http-timeout seconds to send its request head and as long again to take
// the response, so slow clients cannot hold connections open.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Faults.h"
#include "ServerPart.h"

namespace fs = std::filesystem;

namespace zebserver {
namespace {

struct PathFaults {
    std::vector<std::string> drop;
    std::vector<std::string> corrupt;
    static bool Matches(const std::vector<std::string>& suffixes, const std::string& path) {
        for (auto& s : suffixes)
            if (path.size() >= s.size() && path.compare(path.size() - s.size(), s.size(), s) == 0)
                return true;
        return false;
    }
};

struct Response {
    int status = 200;
    std::string reason = "OK";
    std::string body;
    std::size_t sendBytes = 0;  // how much of the body goes out (less when dropping)
};

Response Plain(int status, std::string reason, std::string body) {
    std::size_t size = body.size();
    return Response{status, std::move(reason), std::move(body), size};
}

std::string Decode(const std::string& raw) {
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '%' && i + 2 < raw.size() && std::isxdigit(static_cast<unsigned char>(raw[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(raw[i + 2]))) {
            out += static_cast<char>(std::stoi(raw.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += raw[i];
        }
    }
    return out;
}

// The file a request path names inside the root, or empty. Paths that
// would leave the root are refused before the file system is asked.
fs::path Locate(const fs::path& root, std::string target) {
    target = Decode(target.substr(0, target.find('?')));
    if (target.empty() || target.front() != '/' || target.find('\0') != std::string::npos) return {};
    fs::path relative = fs::path(target.substr(1)).lexically_normal();
    if (relative.empty() || relative.is_absolute() || *relative.begin() == "..") return {};
    std::error_code ec;
    for (const fs::path& candidate : {root / relative, root / "Android" / relative})
        if (fs::is_regular_file(candidate, ec)) return candidate;
    return {};
}

Response Answer(const fs::path& root, const PathFaults& faults, const std::string& method,
                const std::string& target) {
    if (method != "GET" && method != "HEAD") return Plain(405, "Method Not Allowed", "method not allowed\n");
    fs::path file = Locate(root, target);
    std::ifstream in(file, std::ios::binary);
    if (file.empty() || !in) return Plain(404, "Not Found", "not found\n");
    std::ostringstream body;
    body << in.rdbuf();
    Response r = Plain(200, "OK", std::move(body).str());
    if (PathFaults::Matches(faults.corrupt, target) && !r.body.empty()) r.body[r.body.size() / 2] ^= 0x5A;
    if (PathFaults::Matches(faults.drop, target)) r.sendBytes = r.body.size() / 2;
    if (method == "HEAD") r.sendBytes = 0;
    return r;
}

class Connection : public std::enable_shared_from_this<Connection> {
  public:
    Connection(asio::ip::tcp::socket socket, const fs::path& root, const PathFaults& faults,
               std::chrono::milliseconds timeout)
        : socket_(std::move(socket)),
          deadline_(socket_.get_executor()),
          pauseTimer_(socket_.get_executor()),
          root_(root),
          faults_(faults),
          timeout_(timeout),
          request_(16 * 1024) {}

    void Start() {
        auto self = shared_from_this();
        Arm();
        asio::async_read_until(socket_, request_, "\r\n\r\n", [self](const std::error_code& ec, std::size_t) {
            if (!ec) self->Respond();
        });
    }

  private:
    // The whole head (or the whole response) within one timeout: a timer
    // per phase, not per read, so a byte now and then does not extend it.
    void Arm() {
        deadline_.expires_after(timeout_);
        std::weak_ptr<Connection> weak = shared_from_this();
        deadline_.async_wait([weak](const std::error_code& ec) {
            auto self = weak.lock();
            if (ec || !self) return;
            std::error_code ignored;
            self->socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
            self->socket_.close(ignored);
        });
    }

    void Respond() {
        std::istream in(&request_);
        std::string method, target, version;
        in >> method >> target >> version;
        Response r = Answer(root_, faults_, method, target);
        FaultPlan& faults = Faults();
        std::size_t announced = r.body.size();
        if (!r.body.empty() && faults.Roll(Fault::Corrupt, "http"))
            r.body[faults.Position(0, r.body.size())] ^= 0x20;
        if (r.sendBytes > 0 && faults.Roll(Fault::CutBody, "http")) r.sendBytes = r.body.size() / 2;
        if (faults.Roll(Fault::WrongLength, "http")) announced += 100;
        out_ = "HTTP/1.1 " + std::to_string(r.status) + " " + r.reason +
               "\r\nContent-Length: " + std::to_string(announced) +
               "\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n" +
               r.body.substr(0, r.sendBytes);
        Arm();
        piece_ = faults.Roll(Fault::Slow, "http") ? 64 : out_.size();
        std::chrono::milliseconds stall{0};
        if (faults.Roll(Fault::Stall, "http")) stall = faults.Duration(Fault::Stall);
        WriteAfter(stall);
    }

    // The response from sent_ on, piece_ bytes at a time (--faults slow=D
    // pauses between them); closing after the last ends it: early, when dropping.
    void WriteAfter(std::chrono::milliseconds pause) {
        auto self = shared_from_this();
        if (pause.count() > 0) {
            pauseTimer_.expires_after(pause);
            pauseTimer_.async_wait([self](const std::error_code& ec) {
                if (!ec) self->WriteAfter(std::chrono::milliseconds(0));
            });
            return;
        }
        std::size_t n = std::min(piece_, out_.size() - sent_);
        asio::async_write(socket_, asio::buffer(out_.data() + sent_, n),
                          [self, n](const std::error_code& ec, std::size_t) {
                              self->sent_ += n;
                              if (!ec && self->sent_ < self->out_.size())
                                  return self->WriteAfter(Faults().Duration(Fault::Slow));
                              self->deadline_.cancel();
                              std::error_code ignored;
                              self->socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
                              self->socket_.close(ignored);
                          });
    }

    asio::ip::tcp::socket socket_;
    asio::steady_timer deadline_, pauseTimer_;
    const fs::path& root_;
    const PathFaults& faults_;
    std::chrono::milliseconds timeout_;
    asio::streambuf request_;
    std::string out_;
    std::size_t sent_ = 0, piece_ = 0;
};

class HttpContentPart : public ServerPart {
  public:
    void AddOptions(CLI::App& app) override {
        app.add_option("--http", port_, "HTTP content hosting on this port (0: system-chosen)");
        app.add_option("--http-host", host_, "Address the HTTP content hosting listens on");
        app.add_option("--content", root_, "Built content folder served over HTTP");
        app.add_option("--fault-drop", faults_.drop,
                       "Close the connection after half the body for paths ending so");
        app.add_option("--fault-corrupt", faults_.corrupt, "Flip one byte of the body for paths ending so");
        app.add_option("--http-timeout", timeoutSeconds_,
                       "Seconds a connection has to send its request head, and again to take the response")
            ->check(CLI::PositiveNumber);
    }
    bool Enabled() const override { return port_ >= 0; }

    bool Start(asio::io_context& io) override {
        std::error_code ec;
        if (root_.empty() || !fs::is_directory(root_, ec)) {
            std::cerr << "zeb-server: --http needs --content DIR, a folder (got \"" << root_.string()
                      << "\")\n";
            return false;
        }
        root_ = fs::canonical(root_, ec);
        asio::ip::tcp::endpoint endpoint(asio::ip::make_address(host_, ec),
                                         static_cast<unsigned short>(port_));
        if (ec) {
            std::cerr << "zeb-server: bad --http-host \"" << host_ << "\"\n";
            return false;
        }
        try {
            acceptor_ = AcceptConnections(io, endpoint, [this](asio::ip::tcp::socket socket) {
                auto timeout = std::chrono::milliseconds(static_cast<long long>(timeoutSeconds_ * 1000));
                std::make_shared<Connection>(std::move(socket), root_, faults_, timeout)->Start();
            });
        } catch (const std::system_error& e) {
            std::cerr << "zeb-server: cannot listen for HTTP on " << host_ << ":" << port_ << ": "
                      << e.code().message() << "\n";
            return false;
        }
        AnnounceReady("http", acceptor_->local_endpoint().port());
        return true;
    }

    void Stop() override {
        std::error_code ignored;
        if (acceptor_) acceptor_->close(ignored);
    }

  private:
    int port_ = -1;
    std::string host_ = "127.0.0.1";
    fs::path root_;
    PathFaults faults_;
    double timeoutSeconds_ = 10;
    std::unique_ptr<asio::ip::tcp::acceptor> acceptor_;
};

}  // namespace

std::unique_ptr<ServerPart> MakeHttpContentPart() {
    return std::make_unique<HttpContentPart>();
}
}  // namespace zebserver
