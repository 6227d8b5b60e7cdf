// zeb bots against a local zeb-server: every request of every client gets
// its own reply (also through the conditioner's loss), the report has its
// fields, shard reports merge into the report of one run, and bad shard or
// network profiles are usage errors.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/Histogram.h"
#include "support/ServerProcess.h"
#include "support/ShellCommand.h"

namespace {

namespace fs = std::filesystem;

using Outcome = zebtest::CommandResult;

// `limits` are prlimit options set on the run ("--nofile=30:30").
Outcome Zeb(const std::string& args, const std::string& limits = "") {
    return zebtest::RunShell((limits.empty() ? "" : "prlimit " + limits + " ") + std::string(ZEB_CLI_PATH) +
                             " " + args);
}

TEST(BotsTest, EveryRequestOfEveryClientIsAnsweredAndReported) {
    zeb::test::ServerProcess server(ZEB_SERVER_PATH, {"--tcp", "0", "--kcp", "0"});
    int tcp = server.WaitReady("tcp"), kcp = server.WaitReady("kcp");
    ASSERT_GT(tcp, 0);
    ASSERT_GT(kcp, 0);
    fs::path dir = fs::temp_directory_path() / ("zeb-bots-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string report = (dir / "report.json").string();
    // Four threads take the clients in turn, so a client's frames run on
    // different threads; its replies still reach its scripts.
    Outcome run = Zeb("bots 200 --seconds 2 --threads 4 --server 127.0.0.1:" + std::to_string(tcp) +
                      " --kcp 127.0.0.1:" + std::to_string(kcp) + " --net loss=20% --report " + report +
                      " --data-dir " + (dir / "data").string());
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_NE(run.out.find("zeb bots: 200 clients"), std::string::npos) << run.out;
    // Nothing logged an error: replies reached their script functions, on the client's own thread.
    EXPECT_EQ(run.out.find("[Error]"), std::string::npos) << run.out;
    std::ifstream in(report);
    ASSERT_TRUE(in) << run.out;
    auto r = nlohmann::json::parse(in);
    EXPECT_EQ(r["clients"], 200);
    EXPECT_EQ(r["threads"], 4);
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
    EXPECT_GT(r["run_frames"].get<long>(), 0);
    EXPECT_LT(r["run_frames"].get<long>(), r["frames"].get<long>()) << "not the first frames nor the drain";
    EXPECT_GT(r["run_frame_ms"].get<double>(), 0);
    EXPECT_GT(r["rss_mib"].get<double>(), 0);
    fs::remove_all(dir);
}

fs::path TempDir(const std::string& name) {
    fs::path dir = fs::temp_directory_path() / ("zeb-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

nlohmann::json ReadJson(const fs::path& file) {
    std::ifstream in(file);
    return nlohmann::json::parse(in);
}

TEST(BotsTest, ShardsOfARunMergeIntoTheReportOfTheWholeRun) {
    zeb::test::ServerProcess server(ZEB_SERVER_PATH, {"--tcp", "0", "--kcp", "0"});
    int tcp = server.WaitReady("tcp"), kcp = server.WaitReady("kcp");
    ASSERT_GT(tcp, 0);
    ASSERT_GT(kcp, 0);
    fs::path dir = TempDir("bots-merge");
    // A fixed number of frames makes the request counts the same in every run.
    std::string common = "bots 6 --frames 35 --server 127.0.0.1:" + std::to_string(tcp) +
                         " --kcp 127.0.0.1:" + std::to_string(kcp) + " --data-dir " + (dir / "data").string();
    // The whole run steps its clients on a thread per core (no more than
    // there are clients), the shards on one each.
    Outcome whole = Zeb(common + " --report " + (dir / "whole.json").string());
    ASSERT_EQ(whole.code, 0) << whole.out;
    EXPECT_EQ(whole.out.find("[Error]"), std::string::npos) << whole.out;
    for (const char* shard : {"0/2", "1/2"}) {
        Outcome run =
            Zeb(common + " --threads 1 --shard " + shard + " --report " + (dir / "shards").string() + "/");
        ASSERT_EQ(run.code, 0) << run.out;
    }
    Outcome merge =
        Zeb("bots merge " + (dir / "shards").string() + " --report " + (dir / "merged.json").string());
    ASSERT_EQ(merge.code, 0) << merge.out;
    EXPECT_NE(merge.out.find("zeb bots merge: 6 clients"), std::string::npos) << merge.out;
    auto one = ReadJson(dir / "whole.json"), merged = ReadJson(dir / "merged.json");
    cpu_set_t cores;  // the run inherits this process's cores
    ASSERT_EQ(::sched_getaffinity(0, sizeof cores, &cores), 0);
    EXPECT_EQ(one["threads"], std::clamp(CPU_COUNT(&cores), 1, 6));
    for (const char* field : {"clients", "frames", "requests", "replies", "unanswered", "errors"})
        EXPECT_EQ(merged[field], one[field]) << field;
    EXPECT_EQ(merged["requests"], 6 * 2 * (1 + 3));  // a login and an echo every 10 frames, TCP and KCP
    EXPECT_EQ(merged["merged"]["shards"], nlohmann::json::array({0, 1}));
    EXPECT_EQ(merged["merged"]["missing"], nlohmann::json::array());
    fs::remove_all(dir);
}

// A shard report whose frame times are the given samples (microseconds).
nlohmann::json ShardReport(int index, int count, int clients, const std::vector<double>& samples) {
    ZebFramework::Histogram h;
    double mean = 0;
    for (double v : samples) {
        h.Add(v);
        mean += v / static_cast<double>(samples.size());
    }
    nlohmann::json buckets = nlohmann::json::object();
    for (auto [i, n] : h.Buckets()) buckets[std::to_string(i)] = n;
    return {{"clients", clients},
            {"threads", 1},
            {"seconds", 2.0},
            {"frames", samples.size()},
            {"run_frames", samples.size()},
            {"run_frame_ms", mean / 1000.0},
            {"script_errors", 0},
            {"clients_not_started", 0},
            {"rss_mib", 10.0},
            {"rtt_ms", nlohmann::json::object()},
            {"shard", {{"index", index}, {"count", count}}},
            {"histograms",
             {{"frame_us",
               {{"unit", "us"},
                {"growth", ZebFramework::Histogram::kGrowth},
                {"max", h.Max()},
                {"buckets", buckets}}}}}};
}

TEST(BotsTest, MergedPercentilesComeFromCountsAndBadShardsAreNamed) {
    fs::path dir = TempDir("bots-merge-fixture");
    // Shard 0 is fast and busy, shard 1 slow and quiet: an average of their
    // percentiles would put the median near 50 ms, the counts put it at 1 ms.
    std::vector<double> fast(90, 1000.0), slow(10, 100000.0), all = fast;
    all.insert(all.end(), slow.begin(), slow.end());
    std::ofstream(dir / "shard-0.json") << ShardReport(0, 2, 9, fast).dump();
    std::ofstream(dir / "shard-1.json") << ShardReport(1, 2, 1, slow).dump();
    Outcome merge = Zeb("bots merge " + dir.string() + " --report " + (dir / "merged.json").string());
    ASSERT_EQ(merge.code, 0) << merge.out;
    ZebFramework::Histogram pooled;
    for (double v : all) pooled.Add(v);
    auto r = ReadJson(dir / "merged.json");
    EXPECT_EQ(r["clients"], 10);
    EXPECT_EQ(r["frames"], 100);
    EXPECT_EQ(r["seconds"], 2.0);  // side by side, not one after the other
    EXPECT_NEAR(r["frame_ms"]["p50"].get<double>(), 1.0, 0.01);
    EXPECT_NEAR(r["frame_ms"]["p99"].get<double>(), 100.0, 1.0);
    EXPECT_DOUBLE_EQ(r["frame_ms"]["p50"].get<double>(), pooled.Quantile(0.5) / 1000.0);
    EXPECT_EQ(r["run_frames"], 100);
    EXPECT_NEAR(r["run_frame_ms"].get<double>(), 10.9, 1e-9) << "weighted by frames, not a mean of means";

    // A broken shard, one of another run and a missing one are named; the rest is still merged.
    std::ofstream(dir / "shard-1.json") << "{\"clients\": 1, \"shard\"";
    std::ofstream(dir / "shard-x.json") << ShardReport(0, 3, 5, fast).dump();
    std::ofstream(dir / "shard-y.json") << ShardReport(0, 2, 5, fast).dump();
    merge = Zeb("bots merge " + dir.string() + " --report " + (dir / "merged.json").string());
    EXPECT_EQ(merge.code, 1) << merge.out;
    for (const char* named : {"shard 1/2 has no report", "shard-1.json:", "shard-x.json: shard of 3",
                              "shard-y.json: shard 0 again"})
        EXPECT_NE(merge.out.find(named), std::string::npos) << named << "\n" << merge.out;
    r = ReadJson(dir / "merged.json");
    EXPECT_EQ(r["clients"], 9);
    EXPECT_EQ(r["merged"]["missing"], nlohmann::json::array({1}));
    EXPECT_EQ(r["merged"]["broken"].size(), 3u);

    // A bucket no frame time can fall in (one past the largest double's, or
    // below zero) is refused, not made room for.
    for (const char* bucket : {"71400", "2000000000", "-3"}) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / "shard-0.json") << ShardReport(0, 2, 9, fast).dump();
        nlohmann::json bad = ShardReport(1, 2, 1, slow);
        bad["histograms"]["frame_us"]["buckets"][bucket] = 1;
        std::ofstream(dir / "shard-1.json") << bad.dump();
        merge = Zeb("bots merge " + dir.string() + " --report " + (dir / "merged.json").string());
        EXPECT_EQ(merge.code, 1) << merge.out;
        EXPECT_NE(merge.out.find(std::string("bad bucket ") + bucket), std::string::npos) << merge.out;
        EXPECT_EQ(ReadJson(dir / "merged.json")["clients"], 9);
    }

    EXPECT_EQ(Zeb("bots merge " + (dir / "nothing").string()).code, 2);
    fs::remove_all(dir);
}

// Sanitizers reserve terabytes of shadow memory: an address-space limit
// stops them before the program starts. The ASan build also checks types
// (UBSan), and that check probes memory through a pipe of its own: with no
// descriptor left it reports every object as invalid.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kChecksTypes = true;
#else
constexpr bool kChecksTypes = false;
#endif

// Clients that run out of files or threads do not start, each with the
// system's reason; the others run and the process ends normally with 1.
// An idle client holds no file, so files run out through the connections
// of the clients that started. Root is not held by a process-count limit,
// so threads run out the way a full address space makes them: 1 GiB
// stacks. The content threads are the process's: with room for a dozen
// threads every client starts, and with room for none no client can load
// its scripts.
TEST(BotsTest, ClientsOutOfFilesOrThreadsStopWithTheReasonAndTheOthersRun) {
    zeb::test::ServerProcess server(ZEB_SERVER_PATH, {"--tcp", "0", "--kcp", "0"});
    const int tcp = server.WaitReady("tcp"), kcp = server.WaitReady("kcp");
    ASSERT_GT(tcp, 0);
    ASSERT_GT(kcp, 0);
    const std::string online =
        " --server 127.0.0.1:" + std::to_string(tcp) + " --kcp 127.0.0.1:" + std::to_string(kcp);
    struct Case {
        const char* limits;
        const char* reason;
        int exitCode;
        bool online;
        bool someStart = true;
    } cases[] = {
        {"--nofile=30:30", "Too many open files", 1, true},
        {"--stack=1073741824 --as=2147483648", "cannot start a content worker thread", 1, false, false},
        {"--stack=1073741824 --as=17179869184", nullptr, 0, false},
        // A low soft limit is raised to the hard one: every client starts.
        {"--nofile=30:400", nullptr, 0, true},
    };
    fs::path dir = fs::temp_directory_path() / ("zeb-bots-limits-" + std::to_string(::getpid()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limits);
        if (kSanitized && std::string(c.limits).find("--as=") != std::string::npos) continue;
        if (kChecksTypes && std::string(c.limits) == "--nofile=30:30") continue;
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::string report = (dir / "report.json").string();
        Outcome run = Zeb("bots 20 --frames 5 --threads 2 --report " + report + " --data-dir " +
                              (dir / "data").string() + (c.online ? online : ""),
                          c.limits);
        EXPECT_EQ(run.code, c.exitCode) << run.out;
        EXPECT_EQ(run.out.find("is not in the content"), std::string::npos) << run.out;
        std::ifstream in(report);
        ASSERT_TRUE(in) << run.out;
        auto r = nlohmann::json::parse(in);
        const int notStarted = r["clients_not_started"].get<int>();
        if (!c.reason) {
            EXPECT_EQ(notStarted, 0) << run.out;
            continue;
        }
        EXPECT_GT(notStarted, 0) << run.out;
        if (c.someStart) {
            EXPECT_LT(notStarted, 20) << "the first clients start: " << run.out;
        }
        int withReason = 0;
        for (const auto& [why, n] : r["not_started_because"].items())
            if (why.find(c.reason) != std::string::npos) withReason += n.get<int>();
        EXPECT_EQ(withReason, notStarted) << r["not_started_because"].dump();
        EXPECT_NE(run.out.find(c.reason), std::string::npos) << run.out;
    }
    // Said once, before the clients start.
    Outcome warned = Zeb("bots 20 --frames 2 --data-dir " + (dir / "data").string(), "--nofile=30:30");
    auto at = warned.out.find("open files, but this process may open 30");
    EXPECT_NE(at, std::string::npos) << warned.out;
    EXPECT_EQ(warned.out.find("open files, but", at + 1), std::string::npos);
    fs::remove_all(dir);
}

// The clients interpret their scripts unless --jit on asks LuaJIT to
// compile them.
TEST(BotsTest, ScriptsRunInterpretedUnlessTheJitIsAskedFor) {
    fs::path dir = TempDir("bots-jit");
    fs::create_directories(dir / "game" / "Assets" / "Lua");
    std::ofstream(dir / "game" / "Assets" / "Lua" / "Main.lua")
        << "error(jit.status() and 'the JIT compiles' or 'the interpreter runs')\n";
    const std::string common = " --frames 2 --data-dir " + (dir / "data").string() + " ";
    for (const auto& [option, said] : {std::pair{"", "the interpreter runs"},
                                       {"--jit off", "the interpreter runs"},
                                       {"--jit on", "the JIT compiles"}}) {
        SCOPED_TRACE(option);
        Outcome run = Zeb("bots 2 " + (dir / "game").string() + common + option);
        EXPECT_EQ(run.code, 1) << run.out;
        EXPECT_NE(run.out.find(said), std::string::npos) << run.out;
    }
    EXPECT_EQ(Zeb("bots 2 --jit fast").code, 2);
    fs::remove_all(dir);
}

TEST(BotsTest, BadShardsAndNetworkProfilesAreUsageErrors) {
    for (const char* args : {"bots 4 --shard 2/2", "bots 4 --shard x", "bots 4 --shard 1/0",
                             "bots 4 --net loss=3", "bots 0", "bots", "bots merge"}) {
        SCOPED_TRACE(args);
        Outcome run = Zeb(args);
        EXPECT_EQ(run.code, 2) << run.out;
        EXPECT_NE(run.out.find("Usage"), std::string::npos) << run.out;
    }
}

}  // namespace
