// `zeb bots N [CONTENT]`: N clients of the content in one process, each with
// its own context (world, Lua state, connections), stepped by a pool of
// threads at the game's frame rate; a JSON report of frames, requests and
// round trips (docs/bots.md).
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/GameSettings.h"
#include "cli/RunSupport.h"
#include "core/Histogram.h"
#include "log/RollingFileAppender.h"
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
    long long frames = 0;      // > 0: run this many frames per client instead of --seconds
    double replyTimeout = 15;  // seconds a request may wait for its reply after it was sent
    float fps = 30;
    int threads = 0;
    std::string server, kcp, net;
    std::string report;
    std::string shard;
    std::string dataDir;
    std::string logLevel = "error";
    long long seed = -1;
    bool tolerateErrors = false;
    // Thousands of states each compiling the same traces cost more than the
    // traces save: off by default (docs/bots.md).
    std::string jit = "off";
    int slurm = 0;  // > 0: submit this many shards as a Slurm job array
    std::vector<std::string> slurmArgs;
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
    double allUs = 0;                      // time of every frame so far
    // The frames stepped while the run's clock ran, and their time (the
    // first frame, which starts the scripts, and the stop's drain are not in it).
    std::uint64_t runFrames = 0;
    double runUs = 0;
    bool done = false;
    bool started = false;  // its scripts started
    std::string failure;   // why it stopped: what its start or a frame threw
    std::uint64_t scriptErrors = 0;
    std::array<ZebFramework::ProtocolStats, 3> net;
};

// The cores this process may run on (as nproc counts them: a CPU set or
// taskset narrows them), else the machine's.
int CoreCount() {
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
    return static_cast<int>(std::thread::hardware_concurrency());
}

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

// Throws std::runtime_error naming what is wrong.
Histogram HistogramFromJson(const json& j, const std::string& name) {
    if (!j.is_object() || !j.contains("buckets") || !j["buckets"].is_object())
        throw std::runtime_error("histogram " + name + " has no buckets");
    if (j.value("growth", 0.0) != Histogram::kGrowth)
        throw std::runtime_error("histogram " + name + " has other buckets (growth " +
                                 j.value("growth", json()).dump() + ")");
    Histogram h;
    for (const auto& [index, count] : j["buckets"].items()) {
        std::size_t used = 0;
        int i = std::stoi(index, &used);
        if (used != index.size() || !count.is_number_unsigned() ||
            !h.SetBucket(i, count.get<std::uint64_t>()))
            throw std::runtime_error("histogram " + name + " has a bad bucket " + index);
    }
    h.SetMax(j.at("max").get<double>());
    return h;
}

json Millis(const Histogram& h, std::initializer_list<std::pair<const char*, double>> quantiles) {
    json out = json::object();
    for (auto [name, q] : quantiles) out[name] = h.Quantile(q) / 1000.0;
    out["max"] = h.Max() / 1000.0;
    return out;
}

// What a run (or a merge of runs) counted; merging sums the counts and the
// histograms, so percentiles always come from counts.
struct Totals {
    std::uint64_t clients = 0, threads = 0, frames = 0, runFrames = 0, scriptErrors = 0, notStarted = 0;
    double seconds = 0, rssMiB = 0, runUs = 0;
    Histogram frameUs;
    struct Protocol {
        std::uint64_t requests = 0, replies = 0, errors = 0, unanswered = 0;
        Histogram rtt;
    };
    std::array<Protocol, 3> net;

    void Merge(const Totals& o) {
        clients += o.clients;
        threads += o.threads;
        frames += o.frames;
        runFrames += o.runFrames;
        runUs += o.runUs;
        scriptErrors += o.scriptErrors;
        notStarted += o.notStarted;
        seconds = std::max(seconds, o.seconds);  // shards run side by side
        rssMiB += o.rssMiB;
        frameUs.Merge(o.frameUs);
        for (int p = 0; p < 3; ++p) {
            net[p].requests += o.net[p].requests;
            net[p].replies += o.net[p].replies;
            net[p].errors += o.net[p].errors;
            net[p].unanswered += o.net[p].unanswered;
            net[p].rtt.Merge(o.net[p].rtt);
        }
    }
    std::uint64_t Sum(std::uint64_t Protocol::*field) const {
        std::uint64_t n = 0;
        for (const auto& p : net) n += p.*field;
        return n;
    }
    // Failed requests and those that never got their reply.
    std::uint64_t Errors() const { return Sum(&Protocol::errors) + Sum(&Protocol::unanswered); }
    bool Failed() const { return Errors() > 0 || scriptErrors > 0 || notStarted > 0; }
};

json ReportJson(const Totals& t) {
    json rtt = json::object(), histograms = json::object();
    histograms["frame_us"] = HistogramJson(t.frameUs);
    for (int p = 0; p < 3; ++p) {
        const auto& n = t.net[p];
        if (n.requests == 0) continue;
        const char* name = ZebFramework::kNetProtocolNames[p];
        rtt[name] = Millis(n.rtt, {{"p50", 0.5}, {"p90", 0.9}, {"p99", 0.99}});
        rtt[name]["requests"] = n.requests;
        rtt[name]["replies"] = n.replies;
        rtt[name]["errors"] = n.errors;
        rtt[name]["unanswered"] = n.unanswered;
        histograms[std::string(name) + "_rtt_us"] = HistogramJson(n.rtt);
    }
    return {{"clients", t.clients},
            {"threads", t.threads},
            {"seconds", t.seconds},
            {"frames", t.frames},
            {"frame_ms", Millis(t.frameUs, {{"p50", 0.5}, {"p99", 0.99}})},
            {"run_frames", t.runFrames},
            {"run_frame_ms", t.runFrames ? t.runUs / 1000.0 / static_cast<double>(t.runFrames) : 0.0},
            {"requests", t.Sum(&Totals::Protocol::requests)},
            {"replies", t.Sum(&Totals::Protocol::replies)},
            {"unanswered", t.Sum(&Totals::Protocol::unanswered)},
            {"errors", t.Errors()},
            {"script_errors", t.scriptErrors},
            {"clients_not_started", t.notStarted},
            {"rtt_ms", rtt},
            {"rss_mib", t.rssMiB},
            {"histograms", histograms}};
}

// The totals of a report; throws std::exception naming what is missing.
Totals TotalsFromReport(const json& r) {
    Totals t;
    t.clients = r.at("clients").get<std::uint64_t>();
    t.threads = r.at("threads").get<std::uint64_t>();
    t.frames = r.at("frames").get<std::uint64_t>();
    t.runFrames = r.value("run_frames", std::uint64_t{0});
    t.runUs = r.value("run_frame_ms", 0.0) * 1000.0 * static_cast<double>(t.runFrames);
    t.scriptErrors = r.at("script_errors").get<std::uint64_t>();
    t.notStarted = r.at("clients_not_started").get<std::uint64_t>();
    t.seconds = r.at("seconds").get<double>();
    t.rssMiB = r.at("rss_mib").get<double>();
    const json& h = r.at("histograms");
    t.frameUs = HistogramFromJson(h.at("frame_us"), "frame_us");
    for (int p = 0; p < 3; ++p) {
        const char* name = ZebFramework::kNetProtocolNames[p];
        if (!r.at("rtt_ms").contains(name)) continue;
        const json& n = r["rtt_ms"][name];
        t.net[p].requests = n.at("requests").get<std::uint64_t>();
        t.net[p].replies = n.at("replies").get<std::uint64_t>();
        t.net[p].errors = n.at("errors").get<std::uint64_t>();
        t.net[p].unanswered = n.at("unanswered").get<std::uint64_t>();
        std::string key = std::string(name) + "_rtt_us";
        t.net[p].rtt = HistogramFromJson(h.at(key), key);
    }
    return t;
}

bool WriteReport(const std::string& path, const json& report) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << report.dump(2) << "\n";
    if (out) return true;
    std::cerr << "zeb bots: cannot write " << path << "\n";
    return false;
}

void PrintSummary(const char* what, const Totals& t) {
    std::printf(
        "zeb bots%s: %llu clients, %llu threads, %.1f s, %llu frames (p99 %.2f ms), %llu requests, %llu "
        "replies, %llu errors, %llu script errors, %.0f MiB\n",
        what, static_cast<unsigned long long>(t.clients), static_cast<unsigned long long>(t.threads),
        t.seconds, static_cast<unsigned long long>(t.frames), t.frameUs.Quantile(0.99) / 1000.0,
        static_cast<unsigned long long>(t.Sum(&Totals::Protocol::requests)),
        static_cast<unsigned long long>(t.Sum(&Totals::Protocol::replies)),
        static_cast<unsigned long long>(t.Errors()), static_cast<unsigned long long>(t.scriptErrors),
        t.rssMiB);
}

// Files a running client keeps open: a socket per server connection. Its
// log file and preferences database are open only while written, within the
// process's caps (log files; databases of three files each), and a client
// that is starting holds up to four of them for a moment.
constexpr long long kFilesPerConnection = 1;
constexpr long long kFilesPerStartingClient = 4;
constexpr long long kFilesOfTheRuntime = 64;  // standard streams, the content, the runtime

long long FilesOfTheProcess() {
    return kFilesOfTheRuntime +
           static_cast<long long>(ZebFramework::RollingFileAppender::maxOpenFiles.load()) +
           3 * static_cast<long long>(engine::PlayerPrefs::MaxOpenDatabases());
}

// Raises the soft open-file limit to the hard one, as load tools do, and
// says once when the clients would need more than that.
void RaiseFileLimit(long long clients, int connections, int threads) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    const long long need =
        clients * kFilesPerConnection * connections + threads * kFilesPerStartingClient + FilesOfTheProcess();
    if (limit.rlim_cur != RLIM_INFINITY && static_cast<long long>(limit.rlim_cur) < need)
        std::cerr << "zeb bots: " << clients << " clients need about " << need
                  << " open files, but this process may open " << limit.rlim_cur
                  << "; clients past that do not start (raise the hard limit: ulimit -Hn, "
                     "or run fewer clients per shard)\n";
}

// Makes the bot's context and starts its content, in that context.
void StartBot(Bot& bot, const engine::ApplicationSettings& base, const fs::path& dataRoot,
              const BotsOptions& o, std::optional<int> logLevel) {
    bot.context = std::make_unique<engine::Context>();
    engine::Context::Stepping in(*bot.context);
    engine::ApplicationSettings settings = base;
    settings.launchOptions["bot"] = std::to_string(bot.index);
    settings.scriptJit = o.jit == "on";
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
    if (bot.done || !bot.context) return;
    engine::Context::Stepping in(*bot.context);
    auto start = Clock::now();
    engine::World::Instance().Frame();
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    bot.frameUs.Add(us);
    bot.allUs += us;
    ++bot.frames;
    using ScriptKit::StartUpOutcome;
    if (engine::Application::isQuitRequested() ||
        ScriptKit::GameManager::startUpOutcome == StartUpOutcome::ScriptFailed ||
        ScriptKit::GameManager::startUpOutcome == StartUpOutcome::ContentMissing)
        bot.done = true;
}

// The bot's requests still waiting for their reply, and when the newest of
// them was sent (from its last Collect).
std::uint64_t Unanswered(const Bot& bot, Clock::time_point* newest = nullptr) {
    std::uint64_t n = 0;
    for (const auto& p : bot.net) {
        n += p.Unanswered();
        if (newest)
            for (const auto& [id, times] : p.waiting)
                if (!times.empty()) *newest = std::max(*newest, times.back());
    }
    return n;
}

// Copies the bot's request figures out of its context.
void Collect(Bot& bot) {
    if (!bot.context) return;
    engine::Context::Scope in(*bot.context);
    auto& stats = ZebFramework::NetStats::Current();
    for (int p = 0; p < 3; ++p) bot.net[p] = stats.Of(static_cast<NetProtocol>(p));
}

// The context's end resets the world and awaits the client's task threads.
void StopBot(Bot& bot) {
    if (!bot.context) return;
    {
        engine::Context::Stepping in(*bot.context);
        engine::World::Instance().SendApplicationQuit();
        bot.errors.reset();
    }
    bot.context.reset();
}

struct MergeOptions {
    std::string dir, report;
    bool tolerateErrors = false;
};
int MergeReports(const MergeOptions& o);

// A word for a POSIX shell, quoted so that nothing in it is interpreted.
std::string ShellQuoted(const std::string& word) {
    std::string out = "'";
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The shortest text that reads back as the same number ("30", not "30.000000").
std::string Number(double value) {
    char text[32];
    auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

// Runs argv[0] (found on PATH) with the arguments, no shell; its exit code, or -1.
int Spawn(const std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (int err = ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ); err != 0) {
        std::cerr << "zeb bots: cannot run " << words[0] << ": " << std::strerror(err) << "\n";
        return -1;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// `--slurm K`: the K shards as one Slurm job array; each task runs this
// executable with the same options and its own --shard, writing its report
// into the shards folder (which every node must see), and the reports are
// merged once the array is over (sbatch --wait).
int SubmitSlurm(const BotsOptions& o) {
    std::error_code ec;
    fs::path report = fs::absolute(o.report, ec);
    const bool folder = o.report.back() == '/' || fs::is_directory(report, ec);
    fs::path shards = folder ? report : report.parent_path() / (report.stem().string() + "-shards");
    fs::path merged = folder ? report / "merged.json" : report;
    fs::create_directories(shards, ec);
    if (ec) {
        std::cerr << "zeb bots: cannot make " << shards.string() << ": " << ec.message() << "\n";
        return 1;
    }
    // Reports of an earlier run in the folder would be merged into this one.
    for (const auto& entry : fs::directory_iterator(shards, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("shard-", 0) == 0 || name.rfind("slurm-", 0) == 0) fs::remove(entry.path(), ec);
    }
    char self[4096];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        std::cerr << "zeb bots: cannot find this executable\n";
        return 1;
    }
    std::vector<std::string> words = {std::string(self, static_cast<std::size_t>(n)), "bots",
                                      std::to_string(o.count)};
    if (!o.content.empty()) words.push_back(fs::absolute(o.content, ec).string());
    auto add = [&](const char* name, const std::string& value) {
        words.push_back(name);
        words.push_back(value);
    };
    if (o.frames > 0)
        add("--frames", std::to_string(o.frames));
    else
        add("--seconds", Number(o.seconds));
    add("--fps", Number(o.fps));
    add("--reply-timeout", Number(o.replyTimeout));
    if (o.threads > 0) add("--threads", std::to_string(o.threads));
    if (!o.server.empty()) add("--server", o.server);
    if (!o.kcp.empty()) add("--kcp", o.kcp);
    if (!o.net.empty()) add("--net", o.net);
    if (!o.dataDir.empty()) add("--data-dir", fs::absolute(o.dataDir, ec).string());
    add("--log-level", o.logLevel);
    if (o.seed >= 0) add("--seed", std::to_string(o.seed));
    add("--jit", o.jit);
    std::string script = "#!/bin/sh\n# zeb bots: one shard per task of the array\nexec";
    for (const std::string& w : words) script += " " + ShellQuoted(w);
    script += " --shard \"$SLURM_ARRAY_TASK_ID/" + std::to_string(o.slurm) + "\" --report " +
              ShellQuoted(shards.string() + "/") + "\n";
    fs::path scriptFile = shards / "bots.sh";
    {
        std::ofstream out(scriptFile, std::ios::binary | std::ios::trunc);
        out << script;
        if (!out) {
            std::cerr << "zeb bots: cannot write " << scriptFile.string() << "\n";
            return 1;
        }
    }
    std::vector<std::string> sbatch = {"sbatch",
                                       "--wait",
                                       "--parsable",
                                       "--job-name=zeb-bots",
                                       "--array=0-" + std::to_string(o.slurm - 1),
                                       "--output=" + (shards / "slurm-%a.log").string()};
    sbatch.insert(sbatch.end(), o.slurmArgs.begin(), o.slurmArgs.end());
    sbatch.push_back(scriptFile.string());
    std::cout << "zeb bots: " << o.slurm << " shards submitted to Slurm; reports in " << shards.string()
              << std::endl;
    int code = Spawn(sbatch);
    if (code < 0) return 1;
    // A failed task leaves no report or a failing one: the merge names it.
    if (code != 0) std::cerr << "zeb bots: the job array ended with exit code " << code << "\n";
    return MergeReports({shards.string(), merged.string(), o.tolerateErrors});
}

int RunBots(const BotsOptions& o) {
    if (o.slurm > 0) return SubmitSlurm(o);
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
    ZebFramework::NetConditioner::SetDefaultProfile(ZebFramework::NetProfile::Parse(o.net));
    std::optional<int> logLevel = ParseLogLevel(o.logLevel);
    engine::LogStream::Instance().SetConsoleMinimum(ConsoleMinimum(logLevel));
    ScriptKit::InstallFramework();

    // By default a thread per core, no more than there are clients.
    const int threads = o.threads > 0 ? o.threads : std::clamp(CoreCount(), 1, std::max(1, last - first));
    RaiseFileLimit(last - first, (o.server.empty() ? 0 : 1) + (o.kcp.empty() ? 0 : 1), threads);
    std::vector<Bot> bots(static_cast<std::size_t>(last - first));
    for (std::size_t i = 0; i < bots.size(); ++i) bots[i].index = first + static_cast<int>(i);

    const bool terminal = ::isatty(STDOUT_FILENO) == 1;
    const auto shown = Clock::now();
    std::atomic<bool> running{true};
    std::thread progress;
    if (terminal) try {
            progress = std::thread([&] {
                while (running) {
                    std::uint64_t frames = 0;
                    for (const Bot& b : bots) frames += b.frames;  // a rough figure: read while stepped
                    std::printf("\rzeb bots: %zu clients, %.0f s, %llu frames ", bots.size(),
                                std::chrono::duration<double>(Clock::now() - shown).count(),
                                static_cast<unsigned long long>(frames));
                    std::fflush(stdout);
                    std::this_thread::sleep_for(std::chrono::milliseconds(500));
                }
                std::printf("\r\033[K");
            });
        } catch (const std::system_error&) {
            // No progress line without a thread for it; the run itself goes on.
        }

    // The threads step the clients in rounds, a frame each: in a round each
    // thread takes the next client nobody has taken yet, so a client is
    // stepped by one thread at a time, not always the same one (its scripts'
    // state belongs to its context: Context::Stepping). Between rounds the
    // threads meet, and the last to arrive decides what the next round does
    // and waits for its frame time. The run's clock starts after every
    // client's first frame (the one that starts its scripts; under load the
    // starts of many clients take longer than a short run), and the memory is
    // read when every client has been counted, before any is stopped.
    enum class Phase { Start, Run, Drain, Count, Stop, Done };
    Phase phase = Phase::Start;
    Clock::time_point started{}, runEnd{}, drainEnd{}, next{};
    long long drainRound = 0;
    double rss = 0;
    const auto period =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / o.fps));
    const auto timeout =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.replyTimeout));
    auto runOver = [&](Clock::time_point now) {
        if (o.frames <= 0) return now - started >= std::chrono::duration<double>(o.seconds);
        return std::all_of(bots.begin(), bots.end(), [&](const Bot& b) {
            return b.done || b.frames >= static_cast<std::uint64_t>(o.frames);
        });
    };
    // Time is up: scripts stop starting requests; those under way may finish.
    // Each request gets its full reply timeout from when it was sent (a login
    // that lost its datagrams to the conditioner may still be resending), and
    // none waits past the stop's own timeout.
    auto drainOver = [&](Clock::time_point now) {
        if (now >= drainEnd) return true;
        if (drainRound % 5 != 0) return false;  // the figures were collected in this round
        std::uint64_t open = 0;
        Clock::time_point newest{};
        for (const Bot& b : bots)
            if (!b.done) open += Unanswered(b, &newest);  // a stopped client's replies never arrive
        return open == 0 || now >= newest + timeout;
    };
    auto work = [&](Bot& b) {
        // A client that runs out of threads, files or memory stops with the
        // reason; the others go on.
        try {
            switch (phase) {
                case Phase::Start:
                    StartBot(b, settings, dataRoot, o, logLevel);
                    StepBot(b);
                    break;
                case Phase::Run:
                    StepBot(b);
                    break;
                case Phase::Drain:
                    if (drainRound == 0 && !b.done) {
                        engine::Context::Stepping in(*b.context);
                        engine::Application::SetLaunchOption("bots-stop", "1");
                    }
                    StepBot(b);
                    if (drainRound % 5 == 0) Collect(b);  // look now and then
                    break;
                case Phase::Count: {
                    Collect(b);
                    engine::Context::Stepping in(*b.context);
                    b.started = b.failure.empty() &&
                                ScriptKit::GameManager::startUpOutcome == ScriptKit::StartUpOutcome::Started;
                    if (!b.started && b.failure.empty() && b.errors) b.failure = b.errors->first();
                    if (b.errors) b.scriptErrors = static_cast<std::uint64_t>(b.errors->count());
                    break;
                }
                case Phase::Stop:
                    StopBot(b);
                    break;
                case Phase::Done:
                    break;
            }
        } catch (const std::exception& e) {
            b.done = true;
            if (b.failure.empty()) b.failure = e.what();
        }
    };
    std::atomic<std::size_t> taken{0};
    auto pace = [&] {
        next += period;
        auto now = Clock::now();
        if (next < now) next = now;  // behind: run on at once rather than catch up
        std::this_thread::sleep_until(next);
    };
    std::barrier meet(threads, [&]() noexcept {
        taken = 0;
        const auto now = Clock::now();
        switch (phase) {
            case Phase::Start:
                started = next = now;
                for (Bot& b : bots) {  // the run's own frames, not the start's
                    b.runFrames = b.frames;
                    b.runUs = b.allUs;
                }
                phase = Phase::Run;
                break;
            case Phase::Run:
                if (!runOver(now)) return pace();
                for (Bot& b : bots) {
                    b.runFrames = b.frames - b.runFrames;
                    b.runUs = b.allUs - b.runUs;
                }
                runEnd = now;
                drainEnd = now + timeout;
                phase = Phase::Drain;
                break;
            case Phase::Drain:
                if (drainOver(now)) {
                    phase = Phase::Count;
                    break;
                }
                ++drainRound;
                return pace();
            case Phase::Count:
                rss = RssMiB();
                phase = Phase::Stop;
                break;
            case Phase::Stop:
            case Phase::Done:
                phase = Phase::Done;
                break;
        }
    });
    auto stepper = [&] {
        while (phase != Phase::Done) {  // written only between rounds
            for (std::size_t i; (i = taken.fetch_add(1)) < bots.size();) work(bots[i]);
            meet.arrive_and_wait();
        }
    };
    // This thread is one of the steppers; a stepper that cannot be made
    // leaves the barrier for good, so the others still meet.
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) {
        try {
            pool.emplace_back(stepper);
        } catch (const std::system_error& e) {
            std::cerr << "zeb bots: cannot start stepping thread " << t + 1 << " of " << threads << ": "
                      << e.what() << "; going on with " << pool.size() + 1 << "\n";
            for (int rest = t; rest < threads; ++rest) meet.arrive_and_drop();
            break;
        }
    }
    const int steppers = static_cast<int>(pool.size()) + 1;
    stepper();
    for (auto& thread : pool) thread.join();
    running = false;
    if (progress.joinable()) progress.join();
    const double seconds = std::chrono::duration<double>(runEnd - started).count();

    Totals totals;
    totals.clients = bots.size();
    totals.threads = static_cast<std::uint64_t>(steppers);
    totals.seconds = seconds;
    std::map<std::string, int> whyNotStarted;
    for (Bot& b : bots) {
        if (!b.started) {
            ++totals.notStarted;
            ++whyNotStarted[b.failure.empty() ? std::string("no reason was logged") : b.failure];
        }
        totals.frameUs.Merge(b.frameUs);
        totals.frames += b.frames;
        totals.runFrames += b.runFrames;
        totals.runUs += b.runUs;
        totals.scriptErrors += b.scriptErrors;
        for (int p = 0; p < 3; ++p) {
            auto& n = totals.net[p];
            n.requests += b.net[p].requests;
            n.replies += b.net[p].replies;
            n.errors += b.net[p].errors;
            n.rtt.Merge(b.net[p].rtt);
            n.unanswered += b.net[p].Unanswered();
        }
    }
    totals.rssMiB = rss;
    json report = ReportJson(totals);
    report["shard"] = {{"index", shard.first}, {"count", shard.second}, {"first_client", first}};
    json reasons = json::object();
    for (const auto& [why, n] : whyNotStarted) reasons[why] = n;
    report["not_started_because"] = reasons;
    std::string reportPath = o.report;
    if (!reportPath.empty() && (reportPath.back() == '/' || fs::is_directory(reportPath, ec))) {
        fs::create_directories(reportPath, ec);
        reportPath = (fs::path(reportPath) / ("shard-" + std::to_string(shard.first) + ".json")).string();
    }
    if (!reportPath.empty() && !WriteReport(reportPath, report)) return 1;
    PrintSummary("", totals);
    if (totals.notStarted > 0) {
        std::cerr << "zeb bots: " << totals.notStarted << " clients never started their scripts\n";
        int shownReasons = 0;
        for (const auto& [why, n] : whyNotStarted)
            if (shownReasons++ < 5) std::cerr << "zeb bots:   " << n << " x " << why << "\n";
    }
    return totals.Failed() && !o.tolerateErrors ? 1 : 0;
}

// Merges the shard reports of a folder (every *.json but merged ones): the
// counts and histograms are summed, shards that are missing or whose report
// is broken are named, and the others are still reported.
int MergeReports(const MergeOptions& o) {
    std::error_code ec;
    if (!fs::is_directory(o.dir, ec)) {
        std::cerr << "zeb bots merge: no folder at " << o.dir << "\n";
        return 2;
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(o.dir, ec))
        if (entry.path().extension() == ".json" && entry.is_regular_file(ec)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    struct Shard {
        fs::path file;
        int index = 0, count = 0;
        Totals totals;
    };
    std::vector<Shard> shards;
    json broken = json::array();
    for (const fs::path& file : files) {
        if (!o.report.empty() && fs::equivalent(file, o.report, ec)) continue;
        try {
            std::ifstream in(file, std::ios::binary);
            json r = json::parse(in);
            if (r.contains("merged")) continue;  // an earlier merge's output
            Shard s{file, r.at("shard").at("index").get<int>(), r.at("shard").at("count").get<int>(),
                    TotalsFromReport(r)};
            if (s.count < 1 || s.index < 0 || s.index >= s.count)
                throw std::runtime_error("shard " + std::to_string(s.index) + "/" + std::to_string(s.count) +
                                         " is out of range");
            shards.push_back(std::move(s));
        } catch (const std::exception& e) {
            broken.push_back({{"file", file.filename().string()}, {"why", e.what()}});
        }
    }
    // The shard count most reports agree on; the others do not belong here.
    std::map<int, int> votes;
    for (const Shard& s : shards) ++votes[s.count];
    int count = 0;
    for (auto [k, n] : votes)
        if (count == 0 || n > votes[count]) count = k;
    Totals totals;
    std::map<int, std::string> seen;
    json merged = json::array();
    for (const Shard& s : shards) {
        std::string name = s.file.filename().string();
        if (s.count != count) {
            broken.push_back({{"file", name},
                              {"why", "shard of " + std::to_string(s.count) + ", the others are of " +
                                          std::to_string(count)}});
        } else if (seen.count(s.index)) {
            broken.push_back(
                {{"file", name},
                 {"why", "shard " + std::to_string(s.index) + " again (first in " + seen[s.index] + ")"}});
        } else {
            seen[s.index] = name;
            totals.Merge(s.totals);
            merged.push_back(s.index);
        }
    }
    json missing = json::array();
    for (int i = 0; i < count; ++i)
        if (!seen.count(i)) missing.push_back(i);
    json report = ReportJson(totals);
    report["merged"] = {{"count", count}, {"shards", merged}, {"missing", missing}, {"broken", broken}};
    for (const json& m : missing)
        std::cerr << "zeb bots merge: shard " << m.get<int>() << "/" << count << " has no report\n";
    for (const json& b : broken)
        std::cerr << "zeb bots merge: " << b["file"].get<std::string>() << ": " << b["why"].get<std::string>()
                  << "\n";
    if (merged.empty()) {
        std::cerr << "zeb bots merge: no shard report in " << o.dir << "\n";
        return 1;
    }
    if (!o.report.empty() && !WriteReport(o.report, report)) return 1;
    PrintSummary(" merge", totals);
    if (!missing.empty() || !broken.empty()) return 1;
    return totals.Failed() && !o.tolerateErrors ? 1 : 0;
}

}  // namespace

void AddBotsCommand(CLI::App& app, int& exitCode) {
    auto o = std::make_shared<BotsOptions>();
    auto* bots =
        app.add_subcommand("bots", "Run N clients of the content in one process and report (load test)");
    bots->add_option("count", o->count, "How many clients")->check(CLI::Range(1, 1000000));
    bots->add_option("content", o->content, "Content folder (default: the sample game)");
    bots->add_option("--seconds", o->seconds, "Run this long (real time), then let requests finish")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);
    bots->add_option("--fps", o->fps, "Frames per second of each client")
        ->capture_default_str()
        ->check(CLI::Range(1, 1000));
    bots->add_option("--threads", o->threads, "Threads stepping the clients (default: one per core)")
        ->check(CLI::Range(1, 4096));
    bots->add_option("--server", o->server, "HOST:PORT of a game server (TCP)");
    bots->add_option("--kcp", o->kcp, "HOST:PORT of a game server (KCP)");
    bots->add_option("--net", o->net, "Simulate a network on every connection (docs/network-conditioner.md)")
        ->check(NetProfileCheck());
    bots->add_option("--report", o->report, "Write the JSON report here");
    bots->add_option("--shard", o->shard, "I/K: run the I-th of K equal parts of the N clients")
        ->check(ParserCheck([](const std::string& t) { ParseShard(t); }, "I/K"));
    bots->add_option("--data-dir", o->dataDir, "Folder of the clients' data folders (one each)");
    bots->add_option("--log-level", o->logLevel, "Lowest log facade level of each client (default error)")
        ->check(
            [](const std::string& t) { return ParseLogLevel(t) ? "" : "debug, info, warn, error or fatal"; });
    bots->add_option("--seed", o->seed, "Seed of the clients' random sources (client i gets seed + i)");
    bots->add_option("--frames", o->frames, "Run this many frames per client instead of --seconds")
        ->check(CLI::Range(1LL, 1LL << 40));
    bots->add_option("--reply-timeout", o->replyTimeout,
                     "Seconds a request may wait for its reply once the run is over")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);
    bots->add_flag("--tolerate-errors", o->tolerateErrors, "Exit 0 even when a client hit an error");
    bots->add_option("--jit", o->jit, "on: LuaJIT compiles the clients' hot script code")
        ->capture_default_str()
        ->check(CLI::IsMember({"on", "off"}));

    bots->add_option("--slurm", o->slurm, "Submit K shards as a Slurm job array and merge their reports")
        ->check(CLI::Range(1, 100000));
    bots->add_option("--slurm-arg", o->slurmArgs,
                     "An option for sbatch (repeatable), as --slurm-arg=--partition=p")
        ->allow_extra_args(false);

    auto m = std::make_shared<MergeOptions>();
    auto* merge = bots->add_subcommand("merge", "Merge the shard reports of a folder into one report");
    merge->add_option("dir", m->dir, "The folder of shard reports")->required();
    merge->add_option("--report", m->report, "Write the merged JSON report here");
    merge->add_flag("--tolerate-errors", m->tolerateErrors, "Exit 0 even when a client hit an error");
    merge->callback([m, &exitCode] { exitCode = MergeReports(*m); });
    bots->callback([bots, merge, o, &exitCode] {
        if (bots->got_subcommand(merge)) return;
        if (o->count == 0) throw CLI::RequiredError("count");
        if (o->slurm > 0 && o->report.empty()) throw CLI::RequiresError("--slurm", "--report");
        if (o->slurm > 0 && !o->shard.empty()) throw CLI::ExcludesError("--slurm", "--shard");
        exitCode = RunBots(*o);
    });
}

}  // namespace zeb::cli
