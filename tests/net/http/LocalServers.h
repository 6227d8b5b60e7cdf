#pragma once
// Servers on 127.0.0.1 for the HTTP client tests: a cpp-httplib server on a
// port the system chooses, and a scripted raw server (plain TCP or TLS) that
// answers one connection with exact bytes and ends it as told. A test
// certificate is made with the OpenSSL API.
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <asio.hpp>
#include <asio/ssl.hpp>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace zebtest {

// A self-signed certificate (it is its own CA) for one DNS name or IP
// address, with its key, and the PEM file that lets a client trust it.
class TestCertificate {
  public:
    TestCertificate(const std::string& hostName, const std::string& pemPath);
    ~TestCertificate();
    TestCertificate(const TestCertificate&) = delete;
    TestCertificate& operator=(const TestCertificate&) = delete;

    X509* cert() const { return cert_; }
    EVP_PKEY* key() const { return key_; }
    const std::string& pemPath() const { return pemPath_; }

  private:
    EVP_PKEY* key_ = nullptr;
    X509* cert_ = nullptr;
    std::string pemPath_;
};

// cpp-httplib on 127.0.0.1; routes are added by `routes` before it listens.
class LocalHttpServer {
  public:
    explicit LocalHttpServer(const std::function<void(httplib::Server&)>& routes);
    ~LocalHttpServer();
    int port() const { return port_; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
};

// How the scripted server ends the connection after its reply.
enum class ReplyEnd {
    Close,  // a plain close (for TLS: no close_notify, the stream just ends)
    Reset,  // an abortive close: the client sees a connection reset
    Hold,   // keeps it open, answering nothing more, until the client leaves
};

struct ScriptedReply {
    std::vector<std::string> pieces;  // each written on its own (one TLS record each)
    ReplyEnd end = ReplyEnd::Close;
};

// Accepts one connection, reads one request (through its header end and
// Content-Length body), writes the reply and ends as told. Runs on its own
// thread until destroyed. Throws std::system_error when the port is taken.
class ScriptedServer {
  public:
    ScriptedServer(unsigned short port, const TestCertificate* tls, ScriptedReply reply);
    ~ScriptedServer();
    unsigned short port() const { return port_; }
    // The request bytes received so far.
    std::string Request() const;

  private:
    asio::awaitable<void> Serve();
    template <class Stream>
    asio::awaitable<void> Converse(Stream& stream, asio::ip::tcp::socket& socket);
    template <class Stream>
    asio::awaitable<void> ReadRequest(Stream& stream);

    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_;
    std::unique_ptr<asio::ssl::context> tls_;
    ScriptedReply reply_;
    unsigned short port_ = 0;
    mutable std::mutex mutex_;
    std::string request_;
    std::thread thread_;
};

// A port on 127.0.0.1 that refuses connections (bound once, then released).
unsigned short RefusedPort();

}  // namespace zebtest
