// zeb-server against hostile clients: a request nested far too deep, and an
// HTTP client that sends its request head one byte a second.
#include <gtest/gtest.h>

#include <asio.hpp>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/ServerProcess.h"
#include "support/TestEnvironment.h"

namespace {

using asio::ip::tcp;

// One plain reply frame (eight hexadecimal digits, then the JSON; the test
// texts are ASCII, so characters are bytes).
std::string ReadFrame(tcp::socket& socket) {
    std::string header(8, '\0');
    asio::read(socket, asio::buffer(header));
    std::string body(std::stoul(header, nullptr, 16), '\0');
    asio::read(socket, asio::buffer(body));
    return body;
}

std::string Exchange(tcp::socket& socket, const std::string& request) {
    asio::write(socket, asio::buffer(request));
    return ReadFrame(socket);
}

TEST(ServerHostileInputTest, ADeepRequestGetsAnErrorAndOtherClientsAreStillServed) {
    zeb::test::ServerProcess server(ZEB_SERVER_PATH, {"--tcp", "0", "--plain"});
    const int port = server.WaitReady("tcp");
    ASSERT_NE(port, 0) << server.Output();
    asio::io_context io;
    tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port));
    tcp::socket other(io), hostile(io);
    other.connect(endpoint);
    hostile.connect(endpoint);

    const std::string deep =
        R"({"id":1,"method":"X","params":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
    const std::string reply = Exchange(hostile, deep);
    EXPECT_NE(reply.find("nests deeper than 512 levels"), std::string::npos) << reply;
    EXPECT_NE(reply.find(R"("result":null)"), std::string::npos) << reply;

    // The same connection and another one go on; a depth within the limit is answered normally.
    const std::string fine =
        R"({"id":2,"method":"X","params":)" + std::string(100, '[') + std::string(100, ']') + "}";
    EXPECT_EQ(Exchange(hostile, fine).find("nests deeper"), std::string::npos);
    const std::string hello = Exchange(other, R"({"id":3,"method":"X","params":[]})");
    EXPECT_NE(hello.find(R"("id":3)"), std::string::npos) << hello;
    EXPECT_TRUE(server.Running());
}

TEST(ServerHostileInputTest, AnHttpClientTooSlowToSendItsHeadIsDropped) {
    const std::string content = zebtest::TempDir("e2e/slow-http");
    std::filesystem::create_directories(content);
    zeb::test::ServerProcess server(ZEB_SERVER_PATH,
                                    {"--http", "0", "--content", content, "--http-timeout", "2"});
    const int port = server.WaitReady("http");
    ASSERT_NE(port, 0) << server.Output();
    asio::io_context io;
    tcp::socket slow(io);
    slow.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)));

    // One byte a second of a head that never ends; the server must hang up
    // within its two seconds, long before the 20 bytes are out.
    const std::string head = "GET /catalog.json HTTP/1.1\r\nHost: x";
    std::size_t sent = 0;
    bool dropped = false;
    for (; sent < 20 && !dropped; ++sent) {
        std::error_code ec;
        asio::write(slow, asio::buffer(&head[sent], 1), ec);
        if (!ec && slow.available(ec) == 0 && !ec) {
            // A closed peer shows as a readable end of stream.
            slow.non_blocking(true);
            char c;
            slow.read_some(asio::buffer(&c, 1), ec);
            slow.non_blocking(false);
        }
        dropped = ec && ec != asio::error::would_block;
        if (!dropped) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    EXPECT_TRUE(dropped) << "still open after " << sent << " bytes";
    EXPECT_LE(sent, 5u);
}

}  // namespace
