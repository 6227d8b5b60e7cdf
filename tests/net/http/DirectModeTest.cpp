// The direct mode against local servers: statuses, HEAD, bodies as the
// server receives them, an HTTP proxy, and every fault completing once.
#include <gtest/gtest.h>
#include "Httplib.h"
#include "platform/system/NetworkSettings.h"

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "HttpClientFixture.h"
#include "LocalServers.h"
#include "core/MultiThreadManager.h"
#include "net/http/HttpSettings.h"
#include "support/TestEnvironment.h"

namespace {

using ZebFramework::HTTPRequest;
using zebtest::ReplyEnd;
using zebtest::ScriptedReply;
using zebtest::ScriptedServer;
using Bytes = std::vector<std::uint8_t>;

// Byte i is i * 7 cut to eight bits: i = 36 gives 252, and i = 37 gives 259, stored as 3. The
// pattern repeats every 256 bytes, so a lost block of 2048 shows in the length rather than in the
// values.
Bytes Payload(std::size_t n) {
    Bytes out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(i * 7);  // zeros and high bytes too
    return out;
}

// Built from the iterator range, so zero bytes are kept and do not end the text.
std::string AsText(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// The Content-Length tells the client where the reply ends, so it need not wait for the connection
// to close.
const std::string kOk = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";

class DirectMode : public zebtest::HttpClientTest {};

TEST_F(DirectMode, StatusesBodiesAndHead) {
    const Bytes payload = Payload(5000);  // several 2048-byte blocks
    zebtest::LocalHttpServer server([&](httplib::Server& s) {
        s.Get("/bytes", [&](const httplib::Request&, httplib::Response& r) {
            r.set_content(AsText(payload), "application/octet-stream");
        });
        s.Get("/nocontent", [](const httplib::Request&, httplib::Response& r) { r.status = 204; });
        s.Get("/missing", [](const httplib::Request&, httplib::Response& r) {
            r.status = 404;
            r.set_content("no", "text/plain");
        });
        s.Get("/boom", [](const httplib::Request&, httplib::Response& r) { r.status = 500; });
        s.Get("/moved", [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/bytes"); });
    });
    // The error field carries more than failures. A plain 200 leaves it unset, a HEAD puts the
    // content length there as text, such as "5000", and a 204 gives an empty string. The bytes
    // flag says whether a body must be handed over.
    struct Case {
        const char* method;
        const char* path;
        int code;
        std::optional<std::string> error;
        bool bytes;
    };
    const Case cases[] = {
        {"GET", "/bytes", 200, std::nullopt, true},
        {"get", "/bytes", 200, std::nullopt, true},  // the method is upper-cased
        {"GET", "/moved", 200, std::nullopt, true},
        {"HEAD", "/bytes", 200, "5000", false},
        {"GET", "/nocontent", 204, "", false},
        {"GET", "/missing", 404, "ProtocolError", false},
        {"GET", "/boom", 500, "ProtocolError", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        auto request = Make(server.Url(c.path), c.method);
        const auto& out = StartAndFinish(request);
        ASSERT_NE(out.response, nullptr);
        EXPECT_EQ(out.response->statusCode, c.code);
        EXPECT_EQ(out.response->error, c.error);
        // Bytes are withheld for an error status even when the server sent some: /missing answers
        // with the body "no", yet responseBytes stays empty.
        EXPECT_EQ(out.response->responseBytes.has_value(), c.bytes);
        if (c.bytes) {
            EXPECT_EQ(*out.response->responseBytes, payload);
        }
    }
}

TEST_F(DirectMode, PostBodiesReachTheServerByteForByte) {
    const Bytes file = {0x00, 0x01, 'a', 'b', 0xFF};
    // The expected body is a function because the multipart text contains the request's own
    // boundary, so it is worked out from the request after the run. A contentType of nullopt means
    // that the header must be absent, not merely empty.
    struct Case {
        const char* name;
        std::function<void(HTTPRequest&)> configure;
        std::function<std::string(const HTTPRequest&)> body;
        std::optional<std::string> contentType;
    };
    const Case cases[] = {
        {"form",
         [](HTTPRequest& r) {
             // Values are escaped byte by byte in lower-case hex, plain letters included: the two
             // bytes C3 A9 become %c3%a9, and "a b" becomes %61%20%62. Keys stay as they are, and
             // the raw post data follows the fields after an ampersand, unescaped.
             r.AddPostData("k", "\xC3\xA9");
             r.AddPostData("k2", "a b");
             r.SetPostData("raw=1");
         },
         [](const HTTPRequest&) { return std::string("k=%c3%a9&k2=%61%20%62&raw=1"); }, std::nullopt},
        {"multipart after a form call",
         [&](HTTPRequest& r) {
             // This raw body must not reach the server once file data is sent as multipart. The
             // empty type in the next call falls back to application/octet-stream.
             r.SetPostData("dropped=1");
             r.SetPostFileData(file, "a.bin", "");
             r.set_ContentType("multipart/form-data");
         },
         [&](const HTTPRequest& r) {
             return "--" + r.Boundary() +
                    "\r\nContent-Disposition: form-data; name=\"file\";filename=\"a.bin\"\r\n" +
                    "Content-Type:application/octet-stream\r\n\r\n" + AsText(file) + "\r\n--" + r.Boundary() +
                    "--\r\n";
         },
         "multipart/form-data;boundary="},
        {"neither", [](HTTPRequest&) {}, [](const HTTPRequest&) { return std::string(); }, std::nullopt},
        {"explicit content type",
         [](HTTPRequest& r) {
             r.SetPostData("{}");
             r.set_ContentType("application/json");
         },
         [](const HTTPRequest&) { return std::string("{}"); }, "application/json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A null certificate makes this a plain HTTP server. Each case gets its own, so the
        // request read back below belongs to that case.
        ScriptedServer server(0, nullptr, {{kOk}});
        auto request = Make("http://127.0.0.1:" + std::to_string(server.port()) + "/post", "POST");
        c.configure(*request);
        const auto& out = StartAndFinish(request);
        ASSERT_NE(out.response, nullptr);
        EXPECT_EQ(out.response->statusCode, 200);
        const std::string seen = server.Request();
        const std::string body = c.body(*request);
        auto split = seen.find("\r\n\r\n");
        ASSERT_NE(split, std::string::npos);
        // Keeps the line break of the last header, so a search for a header with its ending also
        // works for the last one. The body starts four characters after the split, behind the
        // blank line.
        const std::string headers = seen.substr(0, split + 2);
        EXPECT_EQ(seen.substr(split + 4), body);
        EXPECT_NE(headers.find("Content-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos)
            << headers;
        // A client that sends Expect may hold its body back until the server agrees, and the
        // scripted server sends nothing but its final reply.
        EXPECT_EQ(headers.find("Expect:"), std::string::npos) << headers;
        if (c.contentType) {
            std::string expected = *c.contentType;
            // The table can hold only the fixed part of the value; the boundary is added from the
            // request that was sent.
            if (expected.ends_with("boundary=")) expected += request->Boundary();
            EXPECT_NE(headers.find("Content-Type: " + expected + "\r\n"), std::string::npos) << headers;
        } else {
            EXPECT_EQ(headers.find("Content-Type"), std::string::npos) << headers;
        }
    }
}

TEST_F(DirectMode, MultipartBodyParsesAsAFormFile) {
    // Declared before the server, so these strings outlive the handler that writes to them. The
    // handler fills them before its answer goes out, so they may be read once the response is in.
    std::string seenName, seenType, seenContent;
    zebtest::LocalHttpServer server([&](httplib::Server& s) {
        s.Post("/upload", [&](const httplib::Request& req, httplib::Response& r) {
            // If the body does not parse as a form with this part, the strings stay empty and the
            // checks below fail.
            if (req.has_file("file")) {
                const auto& f = req.get_file_value("file");
                seenName = f.filename;
                seenType = f.content_type;
                seenContent = f.content;
            }
            r.set_content("stored", "text/plain");
        });
    });
    auto request = Make(server.Url("/upload"), "POST");
    request->SetPostFileData({'p', 'n', 'g'}, "shot.png", "image/png");
    request->set_ContentType("multipart/form-data");
    const auto& out = StartAndFinish(request);
    ASSERT_NE(out.response, nullptr);
    EXPECT_EQ(out.response->GetResponseText(), "stored");
    EXPECT_EQ(seenName, "shot.png");
    EXPECT_EQ(seenType, "image/png");
    EXPECT_EQ(seenContent, "png");
}

TEST_F(DirectMode, GoesThroughAnHttpProxyThatForwards) {
    zebtest::LocalHttpServer origin([](httplib::Server& s) {
        s.Get("/via", [](const httplib::Request&, httplib::Response& r) {
            r.set_content("from origin", "text/plain");
        });
    });
    std::string proxiedTarget;
    const int originPort = origin.port();
    zebtest::LocalHttpServer proxy([&](httplib::Server& s) {
        // A request sent to a proxy names the whole URL rather than just the path, so the route
        // has to match any target.
        s.Get(".*", [&](const httplib::Request& req, httplib::Response& r) {
            proxiedTarget = req.target;
            // The proxy fetches the page with a client of its own and passes on status and body.
            // If the origin gives no answer, the caller sees a 502.
            httplib::Client upstream("127.0.0.1", originPort);
            auto answer = upstream.Get("/via");
            if (!answer) return void(r.status = 502);
            r.status = answer->status;
            r.set_content(answer->body, "text/plain");
        });
    });
    auto request = Make(origin.Url("/via"), "GET");
    request->SetProxy("127.0.0.1", proxy.port());
    const auto& out = StartAndFinish(request);
    ASSERT_NE(out.response, nullptr);
    // The URL is plain http, so setting a proxy does not switch on the https proxy mode.
    EXPECT_FALSE(request->HttpsProxyMode());
    EXPECT_EQ(out.response->statusCode, 200);
    EXPECT_EQ(out.response->GetResponseText(), "from origin");
    EXPECT_EQ(proxiedTarget, origin.Url("/via"));  // the absolute form: it went through the proxy
}

TEST_F(DirectMode, FaultsCompleteOnceWithTheirKind) {
    const std::string head5000 = "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n";
    const std::string body5000(5000, 'x');
    // Either reply or host decides the target: with a reply, a scripted server is started and host
    // is ignored. A limit of 0 selects the 64 MiB set in the loop.
    struct Case {
        const char* name;
        std::optional<ScriptedReply> reply;  // none: nobody listens
        std::string host;                    // instead of the scripted server
        std::string error;
        int timeout = 5000;
        std::int64_t limit = 0;
    };
    // A label in a host name may have at most 63 characters, and this one has 70.
    const std::string unresolvable =
        std::string(70, 'a') + ".test";  // rejected by the resolver, no query sent
    // Cases that look alike differ in how the connection ends: after 10 of 5000 body bytes a reset
    // gives ReceiveFailure, but an orderly close gives ConnectionClosed. Both limit cases send
    // 5000 bytes against a limit of 1000. The first announces its size in the header; the second
    // has no Content-Length, so the excess shows only as bytes arrive.
    const Case cases[] = {
        {"refused", std::nullopt, "127.0.0.1:" + std::to_string(zebtest::RefusedPort()), "ConnectFailure"},
        {"unknown host", std::nullopt, unresolvable, "NameResolutionFailure"},
        {"no answer in time", ScriptedReply{{}, ReplyEnd::Hold}, "", "Timeout", 300},
        {"reset in the body", ScriptedReply{{head5000, "0123456789"}, ReplyEnd::Reset}, "", "ReceiveFailure"},
        {"closed in the body", ScriptedReply{{head5000, "0123456789"}, ReplyEnd::Close}, "",
         "ConnectionClosed"},
        {"closed without an answer", ScriptedReply{{}, ReplyEnd::Close}, "", "ConnectionClosed"},
        {"garbage", ScriptedReply{{"garbage\r\n\r\n"}, ReplyEnd::Close}, "", "ServerProtocolViolation"},
        {"body over the limit", ScriptedReply{{head5000, body5000}, ReplyEnd::Hold}, "",
         "MessageLengthLimitExceeded", 5000, 1000},
        {"unsized body over the limit", ScriptedReply{{"HTTP/1.1 200 OK\r\n\r\n", body5000}, ReplyEnd::Close},
         "", "MessageLengthLimitExceeded", 5000, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The limit is shared by all requests, so it is set in every round; otherwise the 1000 of
        // one case would carry over to the next.
        ZebFramework::http::HttpSettings::maxResponseBytes = c.limit > 0 ? c.limit : 64LL * 1024 * 1024;
        // Stays empty for the cases where nobody is to answer, and otherwise lives for one round.
        std::optional<ScriptedServer> server;
        std::string host = c.host;
        if (c.reply) {
            server.emplace(0, nullptr, *c.reply);
            host = "127.0.0.1:" + std::to_string(server->port());
        }
        auto request = Make("http://" + host + "/x", "GET", c.timeout);
        const auto& out = StartAndFinish(request);
        ASSERT_NE(out.response, nullptr);
        // A failed exchange still completes with a response object. The status is ERR_EXCEPTION
        // even where a 200 header had arrived, and the partial body is not handed over.
        EXPECT_EQ(out.response->statusCode, HTTPRequest::ERR_EXCEPTION);
        EXPECT_EQ(out.response->error, c.error);
        EXPECT_FALSE(out.response->responseBytes.has_value());
    }
}

TEST_F(DirectMode, HttpsTrustsTheSystemStoreAndTheExtraCaFile) {
    // The certificate names the address used in the URL, so the name matches in both rounds and
    // only the trust in its issuer changes.
    zebtest::TestCertificate cert("127.0.0.1", zebtest::TempDir("direct-https") + "/ca.pem");
    for (bool trustTestCa : {true, false}) {
        SCOPED_TRACE(trustTestCa ? "extra CA file" : "system store alone");
        // This setting is process-wide, so the second round has to clear it explicitly to fall
        // back on the system store.
        engine::NetworkSettings::caFile = trustTestCa ? cert.pemPath() : "";
        ScriptedServer server(0, &cert, {{kOk}});
        auto request = Make("https://127.0.0.1:" + std::to_string(server.port()) + "/secure", "GET");
        const auto& out = StartAndFinish(request);
        ASSERT_NE(out.response, nullptr);
        EXPECT_EQ(out.response->statusCode, trustTestCa ? 200 : -1);
        EXPECT_EQ(out.response->error,
                  trustTestCa ? std::nullopt : std::optional<std::string>("TrustFailure"));
        EXPECT_EQ(out.response->GetResponseText(),
                  trustTestCa ? std::optional<std::string>("ok") : std::nullopt);
    }
}

TEST_F(DirectMode, CloseAbortsARunningTransfer) {
    ScriptedServer server(0, nullptr, {{}, ReplyEnd::Hold});
    auto request = Make("http://127.0.0.1:" + std::to_string(server.port()) + "/slow", "GET", 0);
    request->Start();
    // Close has to hit a transfer that is under way, so the test first waits until the server has
    // seen the request. The server then holds the connection without answering.
    ASSERT_TRUE(PumpUntil([&] { return !server.Request().empty(); }));
    request->Close();
    // Close does not swallow the completion: it still arrives, with status -1 and the cancel as
    // its error.
    const auto& out = Finish(*request);
    ASSERT_NE(out.response, nullptr);
    EXPECT_EQ(out.response->statusCode, -1);
    EXPECT_EQ(out.response->error, "RequestCanceled");
}

TEST_F(DirectMode, RequestWithoutCompletionRunsSilently) {
    // Atomic because the handler runs on a server thread while the test thread reads the count.
    std::atomic<int> served{0};
    zebtest::LocalHttpServer server([&](httplib::Server& s) {
        s.Get("/quiet", [&](const httplib::Request&, httplib::Response& r) {
            ++served;
            r.set_content("x", "text/plain");
        });
    });
    // Built directly because there is no completion function to record an outcome. It is a shared
    // pointer since Start refuses a request that has no shared owner.
    auto request = std::make_shared<HTTPRequest>(server.Url("/quiet"), "GET", 5000, nullptr);
    request->Start();
    // Without a completion, the task count falling to zero is the sign that the request is over.
    EXPECT_TRUE(PumpUntil([] { return ZebFramework::MultiThreadManager::TaskCount() == 0; }));
    EXPECT_EQ(served.load(), 1);
}

TEST_F(DirectMode, StartRejectsWhatCannotBeSent) {
    const std::pair<const char*, const char*> bad[] = {
        {"ftp://127.0.0.1/file", "GET"},             // no HTTP request kind for the scheme
        {"not a url", "GET"},                        // blanks cannot go on a request line
        {"http://127.0.0.1/x", "GET\r\nX-Evil: 1"},  // nor can a header
        {"http://127.0.0.1/x", ""},
    };
    for (auto [url, method] : bad) {
        SCOPED_TRACE(std::string(url) + " " + method);
        auto request = Make(url, method);
        // The refusal comes from Start itself, on the calling thread, not later through the
        // completion. The task count below shows that no rejected request left a task behind.
        EXPECT_THROW(request->Start(), std::invalid_argument);
    }
    EXPECT_EQ(ZebFramework::MultiThreadManager::TaskCount(), 0u);

    zebtest::LocalHttpServer server([](httplib::Server& s) {
        s.Get("/once",
              [](const httplib::Request&, httplib::Response& r) { r.set_content("1", "text/plain"); });
    });
    auto once = Make(server.Url("/once"), "GET");
    StartAndFinish(once);
    // A request can be started only once, even after it has finished; a repeat needs a new object.
    EXPECT_THROW(once->Start(), std::logic_error);

    // An object on the stack has no shared owner, so Start must throw before anything is sent.
    HTTPRequest unshared(server.Url("/once"), "GET", 1000, nullptr);
    EXPECT_THROW(unshared.Start(), std::logic_error);
}

}  // namespace

namespace {

// The conditioner holds the request back on its way up and the reply on its
// way down (a lower bound: 2 x latency less the jitter); the bytes arrive
// whole. A Close during the wait ends it at once, as a cancel.
TEST_F(DirectMode, TheConditionedNetworkDelaysTheExchangeAndACloseCutsTheWait) {
    const Bytes payload = Payload(3000);
    zebtest::LocalHttpServer server([&](httplib::Server& s) {
        s.Get("/bytes", [&](const httplib::Request&, httplib::Response& r) {
            r.set_content(AsText(payload), "application/octet-stream");
        });
    });
    auto request = Make(server.Url("/bytes"), "GET");
    request->Net().Set(ZebFramework::NetProfile::Parse("latency=80ms,jitter=10ms,bandwidth=64kbit"));
    auto started = std::chrono::steady_clock::now();
    const auto& done = StartAndFinish(request);
    // Each direction waits at least 80 - 10 = 70 ms, which makes 140 ms for both. The bandwidth
    // limit can only add to that, and there is no upper bound, so a slow machine does not fail the
    // test.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2 * 70));
    ASSERT_EQ(done.calls, 1);
    EXPECT_EQ(done.response->statusCode, 200);
    // An empty optional compares unequal to the payload, so a missing body fails here as well.
    EXPECT_EQ(done.response->responseBytes, payload);

    auto slow = Make(server.Url("/bytes"), "GET");
    // With a minute of latency, the exchange cannot finish before the Close that follows at once.
    slow->Net().Set(ZebFramework::NetProfile::Parse("latency=60s"));
    slow->Start();
    slow->Close();
    const auto& cut = Finish(*slow);
    // Exactly one completion: the cancelled wait must not be followed by a second report.
    ASSERT_EQ(cut.calls, 1);
    EXPECT_EQ(cut.response->error, "RequestCanceled");
}

}  // namespace
