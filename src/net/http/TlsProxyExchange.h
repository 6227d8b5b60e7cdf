#pragma once
// The proxy mode's exchange: HTTP/1.1 spoken by hand over TLS to the proxy
// host on port 443. The server is authenticated as the URL's host (server
// name indication and certificate check against that name, trust from the
// system's store plus an optional extra CA file). Every step (resolve,
// connect, handshake, write, each read) has the request's timeout.
#include <asio.hpp>
#include <asio/ssl.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "net/HTTPResponse.h"

namespace ZebFramework::http {

struct ProxyOptions {
    std::string proxyHost;
    std::string urlHost;      // the name the certificate must carry (IPv6 without brackets)
    std::string requestText;  // sent as is
    bool expectBody = true;   // false for HEAD
    int timeoutMs = 0;        // <= 0: no limit
    std::string extraCaFile;
    std::int64_t maxResponseBytes = 0;
};

class TlsProxyExchange {
  public:
    static constexpr unsigned short kPort = 443;

    TlsProxyExchange();
    ~TlsProxyExchange();

    // Runs the exchange (once) and tells its outcome. Throws std::exception
    // with the reason for any failure; the connection is closed either way.
    HTTPResponse Perform(const ProxyOptions& options);
    // Ends a running Perform with an "operation aborted" error. Any thread.
    void Abort();

  private:
    using Stream = asio::ssl::stream<asio::ip::tcp::socket>;

    void Connect(const ProxyOptions& options);
    void Handshake(const ProxyOptions& options);
    HTTPResponse ReadResponse(const ProxyOptions& options);
    // Runs the started operation until it completes, the timeout passes
    // (asio::error::timed_out) or Abort is called.
    asio::error_code Await(asio::error_code& result, int timeoutMs);
    void CloseConnection();

    asio::io_context io_;
    std::unique_ptr<asio::ssl::context> tls_;
    std::unique_ptr<Stream> stream_;
    std::atomic<bool> aborted_{false};
    bool performed_ = false;
};

}  // namespace ZebFramework::http
