// The proxy mode: "https" URLs with a proxy set go as HTTP/1.1 text over TLS
// to the proxy host on port 443, the server authenticated as the URL's host.
// Port 443 needs root; the tests skip with a message otherwise.
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <system_error>

#include "HttpClientFixture.h"
#include "LocalServers.h"
#include "net/http/HttpSettings.h"
#include "platform/system/NetworkSettings.h"
#include "support/TestEnvironment.h"

namespace {

using ZebFramework::HTTPRequest;
using zebtest::ReplyEnd;
using zebtest::ScriptedReply;
using zebtest::ScriptedServer;

// Appears in URLs and in the certificate, while the connection itself goes to the proxy address
// 127.0.0.1.
constexpr const char* kHost = "zeb.test";

class ProxyMode : public zebtest::HttpClientTest {
  protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp, so the world isn't built and the test body doesn't run;
        // TearDown still does.
        if (geteuid() != 0) GTEST_SKIP() << "the proxy mode connects to port 443, which only root may serve";
        HttpClientTest::SetUp();
        cert_.emplace(kHost, zebtest::TempDir("proxy-mode") + "/zeb-test-ca.pem");
        // Makes the client trust the test certificate as its own CA. The base TearDown clears the
        // path again.
        engine::NetworkSettings::caFile = cert_->pemPath();
    }

    // The TLS server on 127.0.0.1:443; false (reason in serveError_) when the port is taken.
    bool Serve(ScriptedReply reply) {
        try {
            // The constructor binds and listens before it returns, so a request may start as soon
            // as Serve gives true. The exception is turned into a result here because GTEST_SKIP
            // has to run in the test body itself.
            server_.emplace(static_cast<unsigned short>(443), &*cert_, std::move(reply));
            return true;
        } catch (const std::system_error& e) {
            serveError_ = std::string("cannot listen on 127.0.0.1:443: ") + e.what();
            return false;
        }
    }

    std::shared_ptr<HTTPRequest> MakeProxied(const std::string& url, const std::string& method,
                                             int timeout = 5000) {
        auto request = Make(url, method, timeout);
        request->SetProxy("127.0.0.1", 8888);  // the port is not used in this mode
        return request;
    }

    std::optional<zebtest::TestCertificate> cert_;
    std::optional<ScriptedServer> server_;
    std::string serveError_;
};

// In this mode the body text arrives in `error`, even for status 200, and responseBytes stays
// empty. Each row scripts one reply and states the code and text that must come of it.
TEST_F(ProxyMode, ResponsesAsTheResultsTableSays) {
    struct Case {
        const char* name;
        ScriptedReply reply;
        int code;
        std::optional<std::string> error;  // exact, or a part of the message when `partial`
        bool partial = false;
        int timeout = 5000;
    };
    // The first row splits a header name, the blank line and a two-byte character across pieces;
    // its length 8 is six bytes of "hello " plus two for the character. The 404 row has an empty
    // body, so the text is the first word of the reason, "Not". A stream that ends within the
    // headers gives -1 with no error text, whereas one that ends within the body reports how far
    // it got. The last row sends nothing and holds the connection, so the client's own timeout has
    // to end it.
    const Case cases[] = {
        {"header block over several reads",
         {{"HTTP/1.1 200 OK\r\nCont", "ent-Length: 8\r\n\r", "\nhello \xC3", "\xA9"}, ReplyEnd::Hold},
         200,
         "hello \xC3\xA9"},
        {"other status",
         {{"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"}, ReplyEnd::Hold},
         404,
         "Not"},
        {"no Content-Length",
         {{"HTTP/1.1 200 OK\r\nServer: x\r\n\r\nbody"}, ReplyEnd::Close},
         -1,
         "\"Content-Length:\"",
         true},
        {"garbage", {{"garbage\r\n\r\n"}, ReplyEnd::Close}, -1, "status line", true},
        {"stream ended before the headers", {{"HTTP/1.1 200 OK\r\n"}, ReplyEnd::Close}, -1, std::nullopt},
        {"body cut short",
         {{"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"}, ReplyEnd::Close},
         -1,
         "closed after 3 of 10",
         true},
        {"no answer in time", {{}, ReplyEnd::Hold}, -1, "timed out", true, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!Serve(c.reply)) GTEST_SKIP() << serveError_;
        auto request = MakeProxied(std::string("https://") + kHost + "/api?x=1", "GET", c.timeout);
        const auto& out = StartAndFinish(request);
        ASSERT_NE(out.response, nullptr);
        EXPECT_TRUE(request->HttpsProxyMode());
        // The request line carries the full URL. Lines end in a bare line feed, but the closing
        // blank line is CR LF, which the server recognises as "\n\r\n".
        EXPECT_EQ(server_->Request(), "GET https://zeb.test/api?x=1 HTTP/1.1\nHost: zeb.test\n\r\n");
        EXPECT_EQ(out.response->statusCode, c.code);
        EXPECT_FALSE(out.response->responseBytes.has_value());
        EXPECT_EQ(out.response->GetResponseText(), std::nullopt);
        if (c.partial) {
            // Asserted, not merely expected, because the next line dereferences the error.
            ASSERT_TRUE(out.response->error.has_value());
            EXPECT_NE(out.response->error->find(*c.error), std::string::npos) << *out.response->error;
        } else {
            EXPECT_EQ(out.response->error, c.error);
        }
        // Request() has to be read before this point. Stopping the server also frees port 443 for
        // the next row.
        server_.reset();
    }
}

TEST_F(ProxyMode, PostSendsTheFormAsItsOwnRequestText) {
    if (!Serve({{"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\ndone"}, ReplyEnd::Hold}))
        GTEST_SKIP() << serveError_;
    auto request = MakeProxied(std::string("https://") + kHost + "/form", "post");
    // "k=" is two bytes and the character's two bytes become "%c3%a9", six more, hence
    // Content-Length 8 below. The server needs that header to wait for the body before it replies.
    request->AddPostData("k", "\xC3\xA9");
    const auto& out = StartAndFinish(request);
    ASSERT_NE(out.response, nullptr);
    EXPECT_EQ(out.response->statusCode, 200);
    EXPECT_EQ(out.response->error, "done");
    EXPECT_EQ(
        server_->Request(),
        "POST https://zeb.test/form HTTP/1.1\nHost: zeb.test\n"
        "Content-Type: application/x-www-form-urlencoded; charset=UTF-8\nContent-Length: 8\n\nk=%c3%a9");
}

// The first row trusts the CA but asks for a name the certificate lacks; the second asks for the
// right name without trusting the CA. Each must fail on its own, so both the name check and the
// chain check are covered.
TEST_F(ProxyMode, ServerMustProveTheUrlsHost) {
    struct Case {
        const char* name;
        std::string url;
        bool trustTestCa;
    };
    const Case cases[] = {
        {"certificate for another host", "https://other.test/", true},
        {"certificate nobody vouches for", std::string("https://") + kHost + "/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cleared path isn't restored within the loop, so a row that needs the CA must come
        // before this one.
        if (!c.trustTestCa) engine::NetworkSettings::caFile.clear();
        if (!Serve({{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}, ReplyEnd::Close}))
            GTEST_SKIP() << serveError_;
        auto request = MakeProxied(c.url, "GET");
        const auto& out = StartAndFinish(request);
        ASSERT_NE(out.response, nullptr);
        EXPECT_EQ(out.response->statusCode, -1);
        ASSERT_TRUE(out.response->error.has_value());
        EXPECT_NE(out.response->error->find("certificate verify failed"), std::string::npos)
            << *out.response->error;
        EXPECT_EQ(server_->Request(), "");  // nothing was sent to an unproven server
        server_.reset();
    }
}

TEST_F(ProxyMode, AnAddressAsTheUrlsHostIsCheckedAsAnAddress) {
    zebtest::TestCertificate byAddress("127.0.0.1", zebtest::TempDir("proxy-mode-ip") + "/ip.pem");
    // Replaces the CA file from SetUp, whose certificate names kHost and couldn't vouch for an
    // address.
    engine::NetworkSettings::caFile = byAddress.pemPath();
    try {
        // Built directly because Serve presents cert_. The TLS context takes its own references to
        // the certificate and key, so the server may outlive the local `byAddress`.
        server_.emplace(static_cast<unsigned short>(443), &byAddress,
                        ScriptedReply{{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}, ReplyEnd::Hold});
    } catch (const std::system_error& e) {
        GTEST_SKIP() << "cannot listen on 127.0.0.1:443: " << e.what();
    }
    auto request = MakeProxied("https://127.0.0.1/ip", "GET");
    const auto& out = StartAndFinish(request);
    ASSERT_NE(out.response, nullptr);
    EXPECT_EQ(out.response->statusCode, 200);
    EXPECT_EQ(out.response->error, "ok");
    EXPECT_EQ(server_->Request(), "GET https://127.0.0.1/ip HTTP/1.1\nHost: 127.0.0.1\n\r\n");
}

TEST_F(ProxyMode, CloseAbortsARunningExchange) {
    if (!Serve({{}, ReplyEnd::Hold})) GTEST_SKIP() << serveError_;
    auto request = MakeProxied(std::string("https://") + kHost + "/slow", "GET", 0);
    request->Start();
    // Waits until request bytes have reached the server, so Close hits an exchange in progress and
    // not one still connecting.
    ASSERT_TRUE(PumpUntil([&] { return !server_->Request().empty(); }));
    request->Close();
    // Closing still has to deliver one completion, on the main thread, which Finish checks. The
    // wording of the error is left open.
    const auto& out = Finish(*request);
    ASSERT_NE(out.response, nullptr);
    EXPECT_EQ(out.response->statusCode, -1);
    EXPECT_TRUE(out.response->error.has_value());
}

}  // namespace
