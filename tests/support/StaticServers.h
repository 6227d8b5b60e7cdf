#pragma once
// Third-party servers a test starts on free local ports and stops: nginx
// serving a folder as it is (plain or TLS), tinyproxy as a forward proxy,
// and a private CA with a server certificate made by the openssl command.
// Each is skipped with a clear message when its program is absent
// (scripts/bootstrap installs them).
//
//   zeb::test::Nginx nginx(folder);
//   if (!nginx.Ok()) GTEST_SKIP() << nginx.Problem();
//   std::string url = nginx.Url();   // "http://127.0.0.1:<port>/"
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ServerProcess.h"

namespace zeb::test {

// A CA and a certificate for `names` (DNS names and IP addresses) signed
// by it, written below `folder`.
class PrivateCa {
  public:
    PrivateCa(const std::filesystem::path& folder, const std::vector<std::string>& names);
    bool Ok() const { return problem_.empty(); }
    const std::string& Problem() const { return problem_; }
    std::string caFile() const { return (folder_ / "ca.pem").string(); }
    std::string certFile() const { return (folder_ / "server.pem").string(); }
    std::string keyFile() const { return (folder_ / "server.key").string(); }

  private:
    std::filesystem::path folder_;
    std::string problem_;
};

class Nginx {
  public:
    // Serves `root` at "/"; with a certificate and key, over TLS.
    explicit Nginx(const std::filesystem::path& root, const std::string& certFile = {},
                   const std::string& keyFile = {});
    ~Nginx();
    bool Ok() const { return problem_.empty(); }
    const std::string& Problem() const { return problem_; }
    int port() const { return port_; }
    // "http(s)://127.0.0.1:<port>/"
    std::string Url(const std::string& host = "127.0.0.1") const;
    // One line per request: "<request line> <status> range=<Range> if-range=<If-Range> bytes=<n>".
    std::string AccessLog() const;

  private:
    std::filesystem::path dir_;
    std::unique_ptr<ServerProcess> process_;
    int port_ = 0;
    bool tls_ = false;
    std::string problem_;
};

class TinyProxy {
  public:
    TinyProxy();
    ~TinyProxy();
    bool Ok() const { return problem_.empty(); }
    const std::string& Problem() const { return problem_; }
    int port() const { return port_; }
    std::string Log() const;

  private:
    std::filesystem::path dir_;
    std::unique_ptr<ServerProcess> process_;
    int port_ = 0;
    std::string problem_;
};

// A port free a moment ago on 127.0.0.1.
int FreeLocalPort();
// True once something accepts on 127.0.0.1:port, false when `running`
// turns false or the deadline passes.
bool AwaitListening(int port, ServerProcess& process);
// A fresh folder for one server's files.
std::filesystem::path ServerFolder(const std::string& name);

}  // namespace zeb::test
