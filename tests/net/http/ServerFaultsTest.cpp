// The HTTP client against zeb-server's content hosting with --faults: cut
// bodies and wrong lengths end as "ConnectionClosed", slow bytes still
// arrive whole, and the server counts each fault.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>
#include "HttpClientFixture.h"
#include "support/Await.h"
#include "support/ServerProcess.h"

namespace {

namespace fs = std::filesystem;

class ServerFaults : public zebtest::HttpClientTest {
  protected:
    // The base fixture is set up first and torn down last. The process id in the path keeps test
    // processes running side by side out of each other's files.
    void SetUp() override {
        HttpClientTest::SetUp();
        root = fs::temp_directory_path() / ("zeb-http-faults-" + std::to_string(::getpid()));
        fs::create_directories(root);
        // The temporary stream closes at the end of this statement, so the 1000 bytes are written
        // out before a server starts.
        std::ofstream(root / "catalog_1.json", std::ios::binary) << std::string(1000, 'c');
    }
    void TearDown() override {
        fs::remove_all(root);
        HttpClientTest::TearDown();
    }

    fs::path root;
};

TEST_F(ServerFaults, EachFaultEndsAsDocumented) {
    struct Case {
        const char* faults;
        int status;
        const char* error;  // nullptr: the whole body
    } cases[] = {
        {"cut-body", -1, "ConnectionClosed"},
        {"wrong-length", -1, "ConnectionClosed"},
        {"slow=2ms,stall=20ms", 200, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        // Each case gets a new server, so its fault count starts afresh and the check below can
        // ask for exactly 1.
        zeb::test::ServerProcess server(ZEB_SERVER_PATH,
                                        {"--http", "0", "--content", root.string(), "--faults", c.faults});
        int port = server.WaitReady("http");
        ASSERT_GT(port, 0);
        auto request = Make("http://127.0.0.1:" + std::to_string(port) + "/catalog_1.json", "GET");
        const auto& done = StartAndFinish(request);
        ASSERT_EQ(done.calls, 1);
        EXPECT_EQ(done.response->statusCode, c.status);
        if (c.error) {
            EXPECT_EQ(done.response->error, c.error);
        } else {
            ASSERT_TRUE(done.response->responseBytes);
            EXPECT_EQ(done.response->responseBytes->size(), 1000u);
        }
        // Keeps the name of the first fault: slow=2ms,stall=20ms gives slow. cut-body has neither
        // mark, so find_first_of returns npos and substr keeps it whole.
        std::string first = std::string(c.faults).substr(0, std::string(c.faults).find_first_of("=,"));
        // The server is another process, so its output may trail the response. The newline in the
        // pattern keeps a count of 10 from passing as 1.
        EXPECT_TRUE(zeb::test::Await([&] {
            return server.Output().find("FAULT " + first + " http 1\n") != std::string::npos;
        })) << server.Output();
    }
}

}  // namespace
