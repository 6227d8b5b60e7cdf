// `zeb bots N [CONTENT]`: N clients of the content in one process, each with
// its own context (world, Lua state, connections), stepped by a pool of
// threads at the game's frame rate; a JSON report of frames, requests and
// round trips (docs/bots.md).
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/GameSettings.h"
#include "cli/RunSupport.h"
#include "core/Histogram.h"
#include "core/MultiThreadManager.h"
#include "net/NetConditioner.h"
#include "net/NetStats.h"
#include "platform/core/Context.h"
#include "platform/core/Debug.h"
#include "platform/core/World.h"
#include "platform/system/Application.h"
#include "platform/system/PlayerPrefs.h"
#include "startup/Boot.h"
#include "startup/GameManager.h"

namespace fs = std::filesystem;
using json = nlohmann::json;
using ZebFramework::Histogram;
using ZebFramework::NetProtocol;

namespace zeb::cli {

namespace {

using Clock = std::chrono::steady_clock;

struct BotsOptions {
    int count = 0;
    std::string content;
    double seconds = 10;
    float fps = 30;
    int threads = 0;
    std::string server, kcp, net;
    std::string report;
    std::string shard;
    std::string dataDir;
    std::string logLevel = "error";
    long long seed = -1;
    bool tolerateErrors = false;
};

// "I/K" with 0 <= I < K; throws std::invalid_argument.
std::pair<int, int> ParseShard(const std::string& text) {
    auto slash = text.find('/');
    std::size_t usedI = 0, usedK = 0;
    int i = -1, k = 0;
    try {
        if (slash == std::string::npos) throw std::invalid_argument("");
        i = std::stoi(text.substr(0, slash), &usedI);
        k = std::stoi(text.substr(slash + 1), &usedK);
    } catch (const std::exception&) {
        i = -1;
    }
    if (i < 0 || k < 1 || i >= k || usedI != slash || usedK != text.size() - slash - 1)
        throw std::invalid_argument("--shard wants I/K with 0 <= I < K, got \"" + text + "\"");
    return {i, k};
}

struct Bot {
    int index = 0;
    std::unique_ptr<engine::Context> context;
    std::unique_ptr<ErrorTally> errors;
    Histogram frameUs;
    std::atomic<std::uint64_t> frames{0};  // read by the progress line
    bool done = false;
    std::array<ZebFramework::ProtocolStats, 3> net;
};

double RssMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

json HistogramJson(const Histogram& h) {
    json buckets = json::object();
    for (auto [index, count] : h.Buckets()) buckets[std::to_string(index)] = count;
    return {{"unit", "us"}, {"growth", Histogram::kGrowth}, {"max", h.Max()}, {"buckets", buckets}};
}

json Millis(const Histogram& h, std::initializer_list<std::pair<const char*, double>> quantiles) {
    json out = json::object();
    for (auto [name, q] : quantiles) out[name] = h.Quantile(q) / 1000.0;
    out["max"] = h.Max() / 1000.0;
    return out;
}

// Makes the bot's context and starts its content, in that context.
void StartBot(Bot& bot, const engine::ApplicationSettings& base, const fs::path& dataRoot,
              const BotsOptions& o, std::optional<int> logLevel) {
    bot.context = std::make_unique<engine::Context>();
    engine::Context::Scope in(*bot.context);
    engine::ApplicationSettings settings = base;
    settings.launchOptions["bot"] = std::to_string(bot.index);
    settings.persistentDataPath = (dataRoot / ("bot-" + std::to_string(bot.index))).string();
    std::error_code ec;
    fs::create_directories(settings.persistentDataPath, ec);
    engine::Application::Configure(settings);
    engine::LogStream::Instance().SetConsoleMinimum(ConsoleMinimum(logLevel));
    if (logLevel) ApplyLogLevelAtStartUp(*logLevel);
    bot.errors = std::make_unique<ErrorTally>();
    engine::World& world = engine::World::Instance();
    if (o.seed >= 0) world.Seed(static_cast<std::uint32_t>(o.seed + bot.index));
    world.SetClock({o.fps});
    world.scenes().AddBuildScene("Main", ScriptKit::BuildStartScene);
    world.scenes().LoadScene("Main");
}

void StepBot(Bot& bot) {
    if (bot.done) return;
    engine::Context::Scope in(*bot.context);
    auto start = Clock::now();
    engine::World::Instance().Frame();
    bot.frameUs.Add(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    ++bot.frames;
    using ScriptKit::StartUpOutcome;
    if (engine::Application::isQuitRequested() ||
        ScriptKit::GameManager::startUpOutcome == StartUpOutcome::ScriptFailed ||
        ScriptKit::GameManager::startUpOutcome == StartUpOutcome::ContentMissing)
        bot.done = true;
}

std::uint64_t Unanswered(const Bot& bot) {
    std::uint64_t n = 0;
    for (const auto& p : bot.net) n += p.Unanswered();
    return n;
}

// Copies the bot's request figures out of its context.
void Collect(Bot& bot) {
    engine::Context::Scope in(*bot.context);
    auto& stats = ZebFramework::NetStats::Current();
    for (int p = 0; p < 3; ++p) bot.net[p] = stats.Of(static_cast<NetProtocol>(p));
}

void StopBot(Bot& bot) {
    {
        engine::Context::Scope in(*bot.context);
        engine::World& world = engine::World::Instance();
        world.SendApplicationQuit();
        world.Reset();
        ZebFramework::MultiThreadManager::WaitForTasks(std::chrono::seconds(2));
        bot.errors.reset();
    }
    bot.context.reset();
}

// Steps the bots of each thread t (every T-th from t) at the frame rate
// until until(t) says stop; until(t) may look at thread t's bots only.
template <class Until>
void StepAll(std::vector<Bot>& bots, int threads, float fps, Until until) {
    std::vector<std::thread> pool;
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            auto next = Clock::now();
            while (!until(t)) {
                for (std::size_t i = static_cast<std::size_t>(t); i < bots.size(); i += threads)
                    StepBot(bots[i]);
                next += period;
                auto now = Clock::now();
                if (next < now) next = now;  // behind: run on at once rather than catch up
                std::this_thread::sleep_until(next);
            }
        });
    for (auto& thread : pool) thread.join();
}

int RunBots(const BotsOptions& o) {
    int first = 0, last = o.count;
    std::pair<int, int> shard{0, 1};
    if (!o.shard.empty()) {
        shard = ParseShard(o.shard);  // checked by the option
        first = static_cast<int>(static_cast<long long>(o.count) * shard.first / shard.second);
        last = static_cast<int>(static_cast<long long>(o.count) * (shard.first + 1) / shard.second);
    }
    std::error_code ec;
    fs::path content = fs::absolute(o.content.empty() ? DefaultContentFolder() : o.content, ec);
    if (!fs::is_directory(content, ec)) {
        std::cerr << "zeb bots: no content folder at " << content.string() << "\n";
        return 2;
    }
    engine::ApplicationSettings settings;
    settings.platform = engine::RuntimePlatform::LinuxPlayer;
    settings.identifier = engine::Application::FolderIdentifier(content.string());
    if (auto error = ApplyGameSettings(content, settings)) {
        std::cerr << "zeb bots: " << *error << "\n";
        return 2;
    }
    settings.dataPath = content.string();
    settings.streamingAssetsPath = (content / "StreamingAssets").string();
    fs::path dataRoot = o.dataDir.empty()
                            ? fs::path(engine::Application::GameDataPath(settings.identifier)) / "bots"
                            : fs::absolute(o.dataDir, ec);
    settings.persistentDataPath = dataRoot.string();
    if (!o.server.empty()) settings.launchOptions["server"] = o.server;
    if (!o.kcp.empty()) settings.launchOptions["kcp"] = o.kcp;
    engine::Application::Configure(settings);
    fs::create_directories(dataRoot, ec);
    engine::PlayerPrefs::Open(engine::PlayerPrefs::DefaultPath());
    ZebFramework::NetConditioner::SetDefaultSpec(ZebFramework::NetSpec::Parse(o.net));
    std::optional<int> logLevel = ParseLogLevel(o.logLevel);
    engine::LogStream::Instance().SetConsoleMinimum(ConsoleMinimum(logLevel));
    ScriptKit::InstallFramework();

    // Some script-host state (the script reader's search paths and path cache)
    // is still one per process, so clients are stepped on one thread for now.
    const int threads = 1;
    if (o.threads > 1)
        std::cerr << "zeb bots: --threads above 1 is not supported yet; stepping on one thread\n";
    std::vector<Bot> bots(static_cast<std::size_t>(last - first));
    for (std::size_t i = 0; i < bots.size(); ++i) {
        bots[i].index = first + static_cast<int>(i);
        StartBot(bots[i], settings, dataRoot, o, logLevel);
    }

    const bool terminal = ::isatty(STDOUT_FILENO) == 1;
    const auto started = Clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - started).count(); };
    std::atomic<bool> running{true};
    std::thread progress;
    if (terminal)
        progress = std::thread([&] {
            while (running) {
                std::uint64_t frames = 0;
                for (const Bot& b : bots) frames += b.frames;  // a rough figure: read while stepped
                std::printf("\rzeb bots: %zu clients, %.0f s, %llu frames ", bots.size(), elapsed(),
                            static_cast<unsigned long long>(frames));
                std::fflush(stdout);
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            }
            std::printf("\r\033[K");
        });
    StepAll(bots, threads, o.fps, [&](int) { return elapsed() >= o.seconds; });
    const double seconds = elapsed();
    // Time is up: scripts stop starting requests; those under way may finish.
    for (Bot& b : bots) {
        engine::Context::Scope in(*b.context);
        engine::Application::SetLaunchOption("bots-stop", "1");
    }
    const auto drainEnd = Clock::now() + std::chrono::seconds(5);
    std::vector<int> rounds(static_cast<std::size_t>(threads), 0);
    StepAll(bots, threads, o.fps, [&](int t) {
        if (Clock::now() >= drainEnd) return true;
        if (rounds[static_cast<std::size_t>(t)]++ % 5 != 0) return false;  // look now and then
        std::uint64_t open = 0;
        for (std::size_t i = static_cast<std::size_t>(t); i < bots.size(); i += threads) {
            Collect(bots[i]);
            open += Unanswered(bots[i]);
        }
        return open == 0;
    });
    running = false;
    if (progress.joinable()) progress.join();

    Histogram frameUs;
    std::uint64_t frames = 0, requests = 0, replies = 0, errors = 0, scriptErrors = 0, unanswered = 0;
    std::array<ZebFramework::ProtocolStats, 3> net;
    std::uint64_t notStarted = 0;
    for (Bot& b : bots) {
        Collect(b);
        {
            engine::Context::Scope in(*b.context);
            if (ScriptKit::GameManager::startUpOutcome != ScriptKit::StartUpOutcome::Started) ++notStarted;
        }
        frameUs.Merge(b.frameUs);
        frames += b.frames;
        scriptErrors += static_cast<std::uint64_t>(b.errors->count());
        for (int p = 0; p < 3; ++p) {
            net[p].requests += b.net[p].requests;
            net[p].replies += b.net[p].replies;
            net[p].errors += b.net[p].errors;
            net[p].rtt.Merge(b.net[p].rtt);
            unanswered += b.net[p].Unanswered();
        }
    }
    const double rss = RssMiB();
    for (Bot& b : bots) StopBot(b);
    json rtt = json::object(), histograms = json::object();
    histograms["frame_us"] = HistogramJson(frameUs);
    for (int p = 0; p < 3; ++p) {
        requests += net[p].requests;
        replies += net[p].replies;
        errors += net[p].errors;
        if (net[p].requests == 0) continue;
        const char* name = ZebFramework::kNetProtocolNames[p];
        rtt[name] = Millis(net[p].rtt, {{"p50", 0.5}, {"p90", 0.9}, {"p99", 0.99}});
        rtt[name]["requests"] = net[p].requests;
        rtt[name]["replies"] = net[p].replies;
        rtt[name]["errors"] = net[p].errors;
        histograms[std::string(name) + "_rtt_us"] = HistogramJson(net[p].rtt);
    }
    errors += unanswered;
    json report = {{"clients", bots.size()},
                   {"threads", threads},
                   {"seconds", seconds},
                   {"frames", frames},
                   {"frame_ms", Millis(frameUs, {{"p50", 0.5}, {"p99", 0.99}})},
                   {"requests", requests},
                   {"replies", replies},
                   {"unanswered", unanswered},
                   {"errors", errors},
                   {"script_errors", scriptErrors},
                   {"clients_not_started", notStarted},
                   {"rtt_ms", rtt},
                   {"rss_mib", rss},
                   {"shard", {{"index", shard.first}, {"count", shard.second}, {"first_client", first}}},
                   {"histograms", histograms}};
    if (!o.report.empty()) {
        std::ofstream out(o.report, std::ios::binary | std::ios::trunc);
        out << report.dump(2) << "\n";
        if (!out) {
            std::cerr << "zeb bots: cannot write " << o.report << "\n";
            return 1;
        }
    }
    std::printf(
        "zeb bots: %zu clients, %d threads, %.1f s, %llu frames (p99 %.2f ms), %llu requests, %llu replies, "
        "%llu errors, %llu script errors, %.0f MiB\n",
        bots.size(), threads, seconds, static_cast<unsigned long long>(frames),
        frameUs.Quantile(0.99) / 1000.0, static_cast<unsigned long long>(requests),
        static_cast<unsigned long long>(replies), static_cast<unsigned long long>(errors),
        static_cast<unsigned long long>(scriptErrors), rss);
    engine::PlayerPrefs::Close();
    if (notStarted > 0) std::cerr << "zeb bots: " << notStarted << " clients never started their scripts\n";
    return (errors > 0 || scriptErrors > 0 || notStarted > 0) && !o.tolerateErrors ? 1 : 0;
}

}  // namespace

void AddBotsCommand(CLI::App& app, int& exitCode) {
    auto o = std::make_shared<BotsOptions>();
    auto* bots =
        app.add_subcommand("bots", "Run N clients of the content in one process and report (load test)");
    bots->add_option("count", o->count, "How many clients")->required()->check(CLI::Range(1, 1000000));
    bots->add_option("content", o->content, "Content folder (default: the sample game)");
    bots->add_option("--seconds", o->seconds, "Run this long (real time), then let requests finish")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);
    bots->add_option("--fps", o->fps, "Frames per second of each client")
        ->capture_default_str()
        ->check(CLI::Range(1, 1000));
    bots->add_option("--threads", o->threads, "Threads stepping the clients (one for now: see docs/bots.md)")
        ->check(CLI::Range(1, 4096));
    bots->add_option("--server", o->server, "HOST:PORT of a game server (TCP)");
    bots->add_option("--kcp", o->kcp, "HOST:PORT of a game server (KCP)");
    bots->add_option("--net", o->net, "Simulate a network on every connection (docs/network-conditioner.md)")
        ->check(NetSpecCheck());
    bots->add_option("--report", o->report, "Write the JSON report here");
    bots->add_option("--shard", o->shard, "I/K: run the I-th of K equal parts of the N clients")
        ->check(ParserCheck([](const std::string& t) { ParseShard(t); }, "I/K"));
    bots->add_option("--data-dir", o->dataDir, "Folder of the clients' data folders (one each)");
    bots->add_option("--log-level", o->logLevel, "Lowest log facade level of each client (default error)")
        ->check(
            [](const std::string& t) { return ParseLogLevel(t) ? "" : "debug, info, warn, error or fatal"; });
    bots->add_option("--seed", o->seed, "Seed of the clients' random sources (client i gets seed + i)");
    bots->add_flag("--tolerate-errors", o->tolerateErrors, "Exit 0 even when a client hit an error");
    bots->callback([o, &exitCode] { exitCode = RunBots(*o); });
}

}  // namespace zeb::cli
