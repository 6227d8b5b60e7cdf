/*
 * Performs one HTTP exchange over TLS, with asynchronous operations driven as if they were
 * blocking. Perform sets up the TLS context and stream, then resolves, connects, shakes hands,
 * writes the request and reads until the response reader is satisfied or the stream ends. Each
 * step starts one operation and passes its result variable to Await, which runs the io_context on
 * the calling thread. Abort only sets a flag and posts work to that context, so the socket is
 * closed by the thread that runs it.
 */
#include "net/http/TlsProxyExchange.h"

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <array>
#include <chrono>
#include <stdexcept>
#include <system_error>

#include "net/http/ProxyResponseReader.h"

namespace ZebFramework::http {

namespace {

constexpr std::size_t kBlockBytes = 2048;

[[noreturn]] void Fail(const asio::error_code& ec, const std::string& what) {
    throw std::system_error(ec, what);
}

// A peer may close the TCP connection without the TLS closing message, which shows up as
// stream_truncated; both forms end the read loop without throwing.
bool IsStreamEnd(const asio::error_code& ec) {
    return ec == asio::error::eof || ec == asio::ssl::error::stream_truncated;
}

// Server name indication and the name the certificate must match: a DNS
// name, or an IP address (which takes no SNI).
void ExpectPeerName(SSL* ssl, const std::string& host) {
    asio::error_code notAnAddress;
    // Parsed only to tell the two kinds of name apart: an error here means that `host` is a DNS
    // name.
    asio::ip::make_address(host, notAnAddress);
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
    bool ok;
    if (notAnAddress) {
        // Refuses certificate names with a wildcard inside a label, such as "w*.example.com"; a
        // whole-label "*.example.com" can still match.
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        ok = SSL_set_tlsext_host_name(ssl, host.c_str()) == 1 &&
             X509_VERIFY_PARAM_set1_host(param, host.c_str(), 0) == 1;
    } else {
        ok = X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) == 1;
    }
    if (!ok) throw std::runtime_error("cannot check the server's certificate against \"" + host + "\"");
}

}  // namespace

TlsProxyExchange::TlsProxyExchange() = default;

TlsProxyExchange::~TlsProxyExchange() {
    CloseConnection();
}

HTTPResponse TlsProxyExchange::Perform(const ProxyOptions& options) {
    if (performed_) throw std::logic_error("the proxy exchange was already performed");
    performed_ = true;
    // Closes the connection on return and on every exception thrown below, while the exchange
    // object itself lives on.
    struct CloseOnExit {
        TlsProxyExchange* self;
        ~CloseOnExit() { self->CloseConnection(); }
    } closeOnExit{this};
    tls_ = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_client);
    tls_->set_default_verify_paths();
    if (!options.extraCaFile.empty()) tls_->load_verify_file(options.extraCaFile);
    tls_->set_verify_mode(asio::ssl::verify_peer);
    // The stream keeps a reference to the context, so tls_ has to exist first and outlive it.
    stream_ = std::make_unique<Stream>(io_, *tls_);
    Connect(options);
    Handshake(options);
    // would_block stands for "not finished yet": the handler overwrites it, and Await takes an
    // unchanged value as a timeout.
    asio::error_code result = asio::error::would_block;
    asio::async_write(*stream_, asio::buffer(options.requestText),
                      [&](const asio::error_code& ec, std::size_t) { result = ec; });
    if (auto ec = Await(result, options.timeoutMs)) Fail(ec, "sending the request to the proxy");
    return ReadResponse(options);
}

void TlsProxyExchange::Connect(const ProxyOptions& options) {
    asio::ip::tcp::resolver resolver(io_);
    asio::ip::tcp::resolver::results_type endpoints;
    asio::error_code result = asio::error::would_block;
    resolver.async_resolve(options.proxyHost, std::to_string(kPort),
                           [&](const asio::error_code& ec, asio::ip::tcp::resolver::results_type found) {
                               result = ec;
                               endpoints = std::move(found);
                           });
    if (auto ec = Await(result, options.timeoutMs)) Fail(ec, "resolving the proxy host " + options.proxyHost);
    result = asio::error::would_block;
    asio::async_connect(stream_->lowest_layer(), endpoints,
                        [&](const asio::error_code& ec, const asio::ip::tcp::endpoint&) { result = ec; });
    if (auto ec = Await(result, options.timeoutMs))
        Fail(ec, "connecting to the proxy " + options.proxyHost + ":" + std::to_string(kPort));
}

void TlsProxyExchange::Handshake(const ProxyOptions& options) {
    // OpenSSL treats an empty expected name as no name check at all, so it is refused before the
    // handshake.
    if (options.urlHost.empty())
        throw std::invalid_argument("the URL has no host to authenticate the server as");
    // Set before the handshake starts, because the server name travels in the first TLS message
    // and the certificate is checked during the handshake.
    ExpectPeerName(stream_->native_handle(), options.urlHost);
    asio::error_code result = asio::error::would_block;
    stream_->async_handshake(asio::ssl::stream_base::client,
                             [&](const asio::error_code& ec) { result = ec; });
    if (auto ec = Await(result, options.timeoutMs))
        Fail(ec, "TLS handshake with the proxy as " + options.urlHost);
}

HTTPResponse TlsProxyExchange::ReadResponse(const ProxyOptions& options) {
    ProxyResponseReader reader(options.expectBody, options.maxResponseBytes);
    std::array<char, kBlockBytes> block;
    for (;;) {
        asio::error_code result = asio::error::would_block;
        std::size_t got = 0;
        stream_->async_read_some(asio::buffer(block), [&](const asio::error_code& ec, std::size_t n) {
            result = ec;
            got = n;
        });
        asio::error_code ec = Await(result, options.timeoutMs);
        // The bytes are used before the error is looked at, so data that arrives with an end of
        // stream still reaches the reader. A true result from Add ends the loop without waiting
        // for the peer to close.
        if (got > 0 && reader.Add(std::string_view(block.data(), got))) break;
        if (IsStreamEnd(ec)) break;
        if (ec) Fail(ec, "reading the response from the proxy");
    }
    return reader.Finish();
}

asio::error_code TlsProxyExchange::Await(asio::error_code& result, int timeoutMs) {
    if (!aborted_) {
        // An io_context that ran out of work stays stopped; without restart the next run would
        // return at once.
        io_.restart();
        if (timeoutMs > 0)
            io_.run_for(std::chrono::milliseconds(timeoutMs));
        else
            io_.run();
    }
    if (aborted_ || result == asio::error::would_block) {
        const bool timedOut = !aborted_;
        // Closing the socket makes the pending operation finish (aborted).
        CloseConnection();
        // Runs until the cancelled operation's handler has been called. Handlers refer to local
        // variables of the callers, which must not go out of scope before that.
        io_.restart();
        io_.run();
        return timedOut ? asio::error::timed_out : asio::error::operation_aborted;
    }
    return result;
}

void TlsProxyExchange::Abort() {
    // Set before the post, so that an Await that starts later does not wait on the network, and
    // one that is running reports an abort.
    aborted_ = true;
    // The socket belongs to the exchange's thread: close it there.
    asio::post(io_, [this] { CloseConnection(); });
}

void TlsProxyExchange::CloseConnection() {
    // There is no stream before Perform creates it. Repeated calls do no harm, since an error from
    // closing again is ignored.
    if (!stream_) return;
    asio::error_code ignored;
    stream_->lowest_layer().close(ignored);
}

}  // namespace ZebFramework::http
