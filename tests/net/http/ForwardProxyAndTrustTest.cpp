// The servers studios already run, from Debian, started here on free local
// ports: nginx over TLS with a certificate of a private CA made by openssl,
// and tinyproxy as a forward proxy. One CA-file setting and one proxy
// setting serve both the content downloads and HTTPRequest; https through a
// forward proxy goes with CONNECT, the certificate checked against the
// target host, when the setting or the script chooses the tunnel.
#include <gtest/gtest.h>

#include <fstream>

#include "HttpClientFixture.h"
#include "net/HTTPRequest.h"
#include "platform/catalog/Download.h"
#include "platform/system/NetworkSettings.h"
#include "support/Await.h"
#include "support/StaticServers.h"

namespace {

using ZebFramework::HTTPRequest;
using zebtest::HttpClientTest;
namespace fs = std::filesystem;

class ForwardProxyAndTrust : public HttpClientTest {
  protected:
    fs::path root = zeb::test::ServerFolder("site");
    std::unique_ptr<zeb::test::PrivateCa> ca;
    std::unique_ptr<zeb::test::Nginx> nginx;

    void SetUp() override {
        HttpClientTest::SetUp();
        std::ofstream(root / "hello.txt") << "hello over tls";
        // The certificate names only "localhost": a check against another
        // name (the proxy's address, 127.0.0.1) must fail.
        ca = std::make_unique<zeb::test::PrivateCa>(zeb::test::ServerFolder("ca"),
                                                    std::vector<std::string>{"localhost"});
        if (!ca->Ok()) GTEST_SKIP() << ca->Problem();
        nginx = std::make_unique<zeb::test::Nginx>(root, ca->certFile(), ca->keyFile());
        if (!nginx->Ok()) GTEST_SKIP() << nginx->Problem();
    }
    void TearDown() override {
        HttpClientTest::TearDown();
        engine::NetworkSettings::proxy.clear();
        engine::NetworkSettings::proxyTunnel = false;
        nginx.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
        if (ca) fs::remove_all(fs::path(ca->caFile()).parent_path(), ec);
    }

    std::string Url(const std::string& host = "localhost") const { return nginx->Url(host) + "hello.txt"; }

    // The content path: what a catalog hash or a catalog fetch does.
    std::string Content(const std::string& url) {
        std::string error;
        auto text = engine::content::FetchText(url, &error);
        return text ? *text : "error: " + error;
    }
    // The script path, direct mode.
    std::string Script(const std::string& url, const std::function<void(HTTPRequest&)>& configure = {}) {
        auto request = Make(url, "GET", 10000);
        if (configure) configure(*request);
        const Outcome& outcome = StartAndFinish(request);
        if (!outcome.response) return "no response";
        if (outcome.response->statusCode != 200)
            return "error: " + std::to_string(outcome.response->statusCode) + " " +
                   outcome.response->error.value_or("");
        return outcome.response->GetResponseText().value_or("");
    }
};

TEST_F(ForwardProxyAndTrust, APrivateCaGivenByTheOneSettingIsTrustedByBothPaths) {
    engine::NetworkSettings::caFile.clear();
    EXPECT_NE(Content(Url()).find("certificate"), std::string::npos) << Content(Url());
    EXPECT_EQ(Script(Url()), "error: -1 TrustFailure");

    engine::NetworkSettings::caFile = ca->caFile();
    EXPECT_EQ(Content(Url()), "hello over tls");
    EXPECT_EQ(Script(Url()), "hello over tls");
    // Trust does not excuse a wrong name.
    EXPECT_NE(Content(Url("127.0.0.1")).find("127.0.0.1"), std::string::npos);
    EXPECT_EQ(Script(Url("127.0.0.1")), "error: -1 TrustFailure");
}

TEST_F(ForwardProxyAndTrust, HttpsThroughAForwardProxyTunnelsWithConnectAndChecksTheTargetsCertificate) {
    zeb::test::TinyProxy proxy;
    if (!proxy.Ok()) GTEST_SKIP() << proxy.Problem();
    engine::NetworkSettings::caFile = ca->caFile();
    const std::string target = "localhost:" + std::to_string(nginx->port());

    // The process-wide proxy: both paths, CONNECT without asking.
    engine::NetworkSettings::proxy = "127.0.0.1:" + std::to_string(proxy.port());
    EXPECT_EQ(Content(Url()), "hello over tls");
    EXPECT_EQ(Script(Url()), "hello over tls");
    engine::NetworkSettings::proxy.clear();

    // A script's own proxy with the tunnel chosen by the script, and by the setting.
    auto viaProxy = [&](HTTPRequest& r) { r.SetProxy("127.0.0.1", proxy.port()); };
    EXPECT_EQ(Script(Url(),
                     [&](HTTPRequest& r) {
                         viaProxy(r);
                         r.set_ProxyTunnel(true);
                     }),
              "hello over tls");
    engine::NetworkSettings::proxyTunnel = true;
    EXPECT_EQ(Script(Url(), viaProxy), "hello over tls");
    EXPECT_TRUE(zeb::test::Await([&] {
        const std::string log = proxy.Log();
        std::size_t n = 0;
        for (std::size_t at = 0; (at = log.find("CONNECT " + target, at)) != std::string::npos; ++at) ++n;
        return n >= 4;
    })) << proxy.Log();

    // Through the tunnel the certificate is checked against the target
    // host, not the proxy: a name the certificate lacks is refused.
    EXPECT_EQ(Script(nginx->Url("127.0.0.1") + "hello.txt", viaProxy), "error: -1 TrustFailure");

    // Without the tunnel an https URL with a proxy keeps the gateway mode.
    engine::NetworkSettings::proxyTunnel = false;
    auto gateway = Make(Url(), "GET", 2000);
    viaProxy(*gateway);
    gateway->Start();
    EXPECT_TRUE(gateway->HttpsProxyMode());
    Finish(*gateway);
}

}  // namespace
