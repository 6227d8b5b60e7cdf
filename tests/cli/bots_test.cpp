// zeb bots against a local zeb-server: every request of every client gets
// its own reply (also through the conditioner's loss), the report has its
// fields, and bad shard or network specs are usage errors.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/ServerProcess.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int code = -1;
    std::string output;
};

Outcome Zeb(const std::string& args) {
    std::string command = std::string(ZEB_CLI_PATH) + " " + args + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    Outcome out;
    if (!pipe) return out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.output.append(buffer, n);
    int status = ::pclose(pipe);
    out.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

TEST(BotsTest, EveryRequestOfEveryClientIsAnsweredAndReported) {
    zeb::test::ServerProcess server(ZEB_SERVER_PATH, {"--tcp", "0", "--kcp", "0"});
    int tcp = server.WaitReady("tcp"), kcp = server.WaitReady("kcp");
    ASSERT_GT(tcp, 0);
    ASSERT_GT(kcp, 0);
    fs::path dir = fs::temp_directory_path() / ("zeb-bots-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string report = (dir / "report.json").string();
    Outcome run = Zeb("bots 200 --seconds 2 --server 127.0.0.1:" + std::to_string(tcp) +
                      " --kcp 127.0.0.1:" + std::to_string(kcp) + " --net loss=20% --report " + report +
                      " --data-dir " + (dir / "data").string());
    EXPECT_EQ(run.code, 0) << run.output;
    EXPECT_NE(run.output.find("zeb bots: 200 clients"), std::string::npos) << run.output;
    std::ifstream in(report);
    ASSERT_TRUE(in) << run.output;
    auto r = nlohmann::json::parse(in);
    EXPECT_EQ(r["clients"], 200);
    EXPECT_EQ(r["clients_not_started"], 0);
    EXPECT_GE(r["requests"].get<long>(), 400);  // a TCP and a KCP login each, then echoes
    EXPECT_EQ(r["replies"], r["requests"]);
    EXPECT_EQ(r["unanswered"], 0);
    EXPECT_EQ(r["errors"], 0);
    EXPECT_EQ(r["script_errors"], 0);
    for (const char* p : {"tcp", "kcp"}) {
        EXPECT_GT(r["rtt_ms"][p]["replies"].get<long>(), 0) << p;
        EXPECT_GE(r["rtt_ms"][p]["p99"].get<double>(), r["rtt_ms"][p]["p50"].get<double>()) << p;
    }
    EXPECT_TRUE(r["histograms"].contains("frame_us"));
    EXPECT_GT(r["rss_mib"].get<double>(), 0);
    fs::remove_all(dir);
}

TEST(BotsTest, BadShardsAndNetworkSpecsAreUsageErrors) {
    for (const char* args :
         {"bots 4 --shard 2/2", "bots 4 --shard x", "bots 4 --shard 1/0", "bots 4 --net loss=3", "bots 0"}) {
        SCOPED_TRACE(args);
        Outcome run = Zeb(args);
        EXPECT_EQ(run.code, 2) << run.output;
        EXPECT_NE(run.output.find("Usage"), std::string::npos) << run.output;
    }
}

}  // namespace
