/*
 * Provides the peers that the HTTP client tests talk to, each running on a thread of its own that
 * its destructor stops and joins. ScriptedServer is a coroutine chain: Serve accepts a connection
 * and, if a certificate was given, does the TLS handshake; Converse then reads the request, writes
 * the reply pieces and ends the connection. ReadRequest publishes the received bytes under a
 * mutex, because the test thread reads them through Request while the exchange runs.
 * TestCertificate supplies the key pair for TLS and writes the PEM file for the client.
 */
#include "LocalServers.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include "Httplib.h"

#include <stdexcept>
#include <utility>

namespace zebtest {

namespace {

void AddExtension(X509* cert, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is passed as both issuer and subject, because it signs itself.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (!ext || X509_add_ext(cert, ext, -1) != 1)
        throw std::runtime_error("cannot add a certificate extension");
    // X509_add_ext stores a copy, so this one is still ours to free.
    X509_EXTENSION_free(ext);
}

// Position of the end of the request's header block (after the blank line);
// the proxy mode ends its lines in a bare line feed.
std::size_t HeaderEnd(const std::string& text) {
    // npos is the largest size_t, so std::min takes the first match found and then keeps the
    // earliest end. For "A\r\n\r\n", the first two marks match at 1 and 2, and both give 5.
    std::size_t best = std::string::npos;
    for (const char* mark : {"\r\n\r\n", "\n\r\n", "\n\n"}) {
        std::size_t at = text.find(mark);
        if (at != std::string::npos) best = std::min(best, at + std::char_traits<char>::length(mark));
    }
    return best;
}

std::size_t ContentLength(const std::string& headers) {
    // The lowered copy serves the search alone. Its offsets equal those of the original, and 15 is
    // the length of "content-length:"; stoul skips the space that follows.
    std::string lower = headers;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::size_t at = lower.find("content-length:");
    if (at == std::string::npos) return 0;
    return std::stoul(headers.substr(at + 15));
}

}  // namespace

TestCertificate::TestCertificate(const std::string& hostName, const std::string& pemPath)
    : pemPath_(pemPath) {
    key_ = EVP_EC_gen("P-256");
    cert_ = X509_new();
    if (!key_ || !cert_) throw std::runtime_error("cannot make a test key");
    // The version field counts from zero, so 2 means X.509 v3, which extensions require.
    X509_set_version(cert_, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert_), 1);
    // Starting an hour in the past tolerates small clock differences.
    X509_gmtime_adj(X509_getm_notBefore(cert_), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert_), 24 * 3600);
    X509_set_pubkey(cert_, key_);
    X509_NAME* name = X509_get_subject_name(cert_);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(hostName.c_str()), -1, -1, 0);
    X509_set_issuer_name(cert_, name);
    AddExtension(cert_, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert_, NID_key_usage, "critical,digitalSignature,keyCertSign");
    asio::error_code notAnAddress;
    asio::ip::make_address(hostName, notAnAddress);
    AddExtension(cert_, NID_subject_alt_name, (notAnAddress ? "DNS:" : "IP:") + hostName);
    // The signature covers the names, dates, key and extensions, so signing comes after all of
    // them are set.
    if (X509_sign(cert_, key_, EVP_sha256()) == 0)
        throw std::runtime_error("cannot sign the test certificate");
    BIO* out = BIO_new_file(pemPath.c_str(), "w");
    if (!out || PEM_write_bio_X509(out, cert_) != 1) throw std::runtime_error("cannot write " + pemPath);
    BIO_free(out);
}

TestCertificate::~TestCertificate() {
    X509_free(cert_);
    EVP_PKEY_free(key_);
}

LocalHttpServer::LocalHttpServer(const std::function<void(httplib::Server&)>& routes)
    : server_(std::make_unique<httplib::Server>()) {
    routes(*server_);
    // Bound and listening from here on: connections wait in the backlog.
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("cannot bind a test HTTP server");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
}

LocalHttpServer::~LocalHttpServer() {
    server_->stop();
    // The thread uses server_, so it must end before the members are destroyed; destroying a
    // joinable std::thread would also terminate the process.
    thread_.join();
}

ScriptedServer::ScriptedServer(unsigned short port, const TestCertificate* tls, ScriptedReply reply)
    : acceptor_(io_), reply_(std::move(reply)) {
    asio::ip::tcp::endpoint at(asio::ip::make_address("127.0.0.1"), port);
    acceptor_.open(at.protocol());
    // Lets a fixed port be bound again while connections of an earlier server linger in TIME_WAIT.
    acceptor_.set_option(asio::socket_base::reuse_address(true));
    acceptor_.bind(at);
    acceptor_.listen();
    // Read back from the socket, because a requested port of 0 makes the system choose one.
    port_ = acceptor_.local_endpoint().port();
    if (tls) {
        tls_ = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
        SSL_CTX_use_certificate(tls_->native_handle(), tls->cert());
        SSL_CTX_use_PrivateKey(tls_->native_handle(), tls->key());
    }
    // The handler drops the exception, so a client that fails the handshake or leaves early ends
    // the coroutine quietly. Spawning before the thread starts gives run() work to wait for; with
    // none it would return at once.
    asio::co_spawn(io_, Serve(), [](std::exception_ptr) {});
    thread_ = std::thread([this] { io_.run(); });
}

ScriptedServer::~ScriptedServer() {
    // stop() makes run() return even while an accept or a held read is pending.
    io_.stop();
    thread_.join();
}

std::string ScriptedServer::Request() const {
    std::lock_guard lock(mutex_);
    return request_;
}

asio::awaitable<void> ScriptedServer::Serve() {
    asio::ip::tcp::socket socket = co_await acceptor_.async_accept(asio::use_awaitable);
    if (!tls_) {
        co_await Converse(socket, socket);
        co_return;
    }
    // The stream borrows the socket, so Converse can close the TCP connection beneath TLS without
    // a TLS shutdown.
    asio::ssl::stream<asio::ip::tcp::socket&> stream(socket, *tls_);
    co_await stream.async_handshake(asio::ssl::stream_base::server, asio::use_awaitable);
    co_await Converse(stream, socket);
}

template <class Stream>
asio::awaitable<void> ScriptedServer::Converse(Stream& stream, asio::ip::tcp::socket& socket) {
    co_await ReadRequest(stream);
    for (const std::string& piece : reply_.pieces)
        co_await asio::async_write(stream, asio::buffer(piece), asio::use_awaitable);
    if (reply_.end == ReplyEnd::Hold) {
        char sink[256];
        asio::error_code ec;
        while (!ec)
            co_await stream.async_read_some(asio::buffer(sink),
                                            asio::redirect_error(asio::use_awaitable, ec));
    }
    // Lingering for zero seconds makes close() send a reset instead of an orderly end.
    if (reply_.end == ReplyEnd::Reset) socket.set_option(asio::socket_base::linger(true, 0));
    socket.close();
}

template <class Stream>
asio::awaitable<void> ScriptedServer::ReadRequest(Stream& stream) {
    std::string text;
    char block[4096];
    std::size_t end = std::string::npos;
    for (;;) {
        std::size_t n = co_await stream.async_read_some(asio::buffer(block), asio::use_awaitable);
        text.append(block, n);
        {
            std::lock_guard lock(mutex_);
            // Published after each read, before the completeness check, so a test can see a
            // request that is still arriving.
            request_ = text;
        }
        if (end == std::string::npos) end = HeaderEnd(text);
        // With a 100-byte header block and Content-Length 8, reading ends once 108 bytes have
        // arrived.
        if (end != std::string::npos && text.size() >= end + ContentLength(text.substr(0, end))) co_return;
    }
}

unsigned short RefusedPort() {
    asio::io_context io;
    asio::ip::tcp::acceptor probe(io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    return probe.local_endpoint().port();
}

}  // namespace zebtest
