// `zeb bots` measured as a load test runs it: the sample game's bot script
// in N clients of one process, the process pinned to as many cores as it has
// stepping threads, its JSON report read back.
//
// BM_BotsOffline/N: the bot script without a server (its scripts and the
// engine's frame, no connections), one thread on one core, unpaced:
//   mib_per_client         RSS growth over a one-client run, per client (goal <= 2)
//   us_per_client_frame    mean time of one client's frame
//   frames_per_s_per_core  client frames a core steps in a second
//   cost_vs_100_clients    us_per_client_frame over that of 100 clients (goal <= 1.2)
// BM_BotsOnline/N/T: against a local zeb-server over TCP and KCP (login,
// an echo every 10 frames), T threads on T cores at 30 frames per second:
//   mib_per_client         as above (goal <= 2)
//   fps_per_client         frames each client stepped per second of the run
//                          (goal: 1,000 clients keep 30 on 2 cores)
// BM_BotsAtTenFps/10000/T: 10,000 offline clients at 10 frames per second on
// T cores of this machine (goal: they keep 10).
//
// A run whose `zeb bots` fails counts run_failed = 1 (and 0 frames per
// second where that is the goal); the first lines of its output go to stderr.
// A run that would not leave the machine's other users room (0.8 MiB per
// client, as measured, and 6 GiB to spare) is not started; its counter
// skipped_low_memory_mib says so.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/ServerProcess.h"

namespace {

namespace fs = std::filesystem;

struct Report {
    bool ok = false;
    double rssMiB = 0, seconds = 0, frameMeanMs = 0;
    double clients = 0, runFrames = 0;
};

double AvailableMiB() {
    std::ifstream in("/proc/meminfo");
    std::string key;
    double kib = 0;
    std::string unit;
    while (in >> key >> kib >> unit)
        if (key == "MemAvailable:") return kib / 1024;
    return 0;
}

// The first `cores` CPUs this process may run on.
cpu_set_t FirstCores(int cores) {
    cpu_set_t allowed, chosen;
    CPU_ZERO(&chosen);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return chosen;
    for (int cpu = 0, n = 0; cpu < CPU_SETSIZE && n < cores; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &chosen);
            ++n;
        }
    return chosen;
}

// Runs `zeb bots` with the arguments on `cores` cores; its report, or !ok.
Report RunBots(const std::vector<std::string>& args, int cores) {
    // The reports and the clients' data folders; removed at exit.
    static const struct Scratch {
        fs::path dir = fs::temp_directory_path() / ("zeb-bots-bench-" + std::to_string(::getpid()));
        Scratch() { fs::create_directories(dir); }
        ~Scratch() {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    } scratch;
    const fs::path report = scratch.dir / "report.json", log = scratch.dir / "bots.log";
    fs::remove(report);
    std::vector<std::string> words{ZEB_CLI_PATH, "bots"};
    words.insert(words.end(), args.begin(), args.end());
    words.insert(words.end(), {"--report", report.string(), "--data-dir", (scratch.dir / "data").string()});
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const cpu_set_t set = FirstCores(cores);
    pid_t pid = ::fork();
    if (pid == 0) {
        sched_setaffinity(0, sizeof set, &set);
        FILE* out = std::fopen(log.c_str(), "w");
        if (out) {
            ::dup2(fileno(out), STDOUT_FILENO);
            ::dup2(fileno(out), STDERR_FILENO);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::ifstream out(log);
        std::string line;
        for (int n = 0; n < 5 && std::getline(out, line); ++n)
            std::fprintf(stderr, "zeb bots: %s\n", line.c_str());
        return {};
    }
    std::ifstream in(report);
    auto j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded()) return {};
    Report r;
    r.ok = true;
    r.rssMiB = j["rss_mib"].get<double>();
    r.seconds = j["seconds"].get<double>();
    r.frameMeanMs = j["run_frame_ms"].get<double>();
    r.clients = j["clients"].get<double>();
    r.runFrames = j["run_frames"].get<double>();
    return r;
}

// The RSS of one client: what N clients add to it is theirs.
double OneClientMiB(const std::vector<std::string>& args) {
    static std::map<std::vector<std::string>, double> known;
    auto& mib = known[args];
    if (mib == 0) {
        std::vector<std::string> one{"1"};
        one.insert(one.end(), args.begin(), args.end());
        mib = RunBots(one, 1).rssMiB;
    }
    return mib;
}

bool Fits(benchmark::State& state, int clients) {
    if (AvailableMiB() >= clients * 0.8 + 6 * 1024) return true;
    state.counters["skipped_low_memory_mib"] = AvailableMiB();
    for (auto _ : state) state.SetIterationTime(0);
    return false;
}

zeb::test::ServerProcess& Server(int* tcp, int* kcp) {
    static zeb::test::ServerProcess server(ZEB_SERVER_PATH, {"--tcp", "0", "--kcp", "0"});
    static int t = server.WaitReady("tcp"), k = server.WaitReady("kcp");
    *tcp = t;
    *kcp = k;
    return server;
}

// One run of `zeb bots` with N clients and the options, as the benchmark's
// iteration. A failed run is not an error of the program but a figure of
// the goal (this machine's limits, such as open files or memory mappings,
// can stop a big run): run_failed = 1, and the report is !ok.
Report Measure(benchmark::State& state, int clients, const std::vector<std::string>& run, int cores) {
    Report r;
    for (auto _ : state) {
        std::vector<std::string> args{std::to_string(clients)};
        args.insert(args.end(), run.begin(), run.end());
        r = RunBots(args, cores);
        state.SetIterationTime(r.ok ? r.seconds : 0);
    }
    if (!r.ok) state.counters["run_failed"] = 1;
    return r;
}

std::map<int, double> g_offlineCost;  // clients -> us per client frame

void BM_BotsOffline(benchmark::State& state) {
    const int clients = static_cast<int>(state.range(0));
    if (!Fits(state, clients)) return;
    // Enough frames for a steady figure; the clients' start is not in it.
    const std::string frames = std::to_string(std::max(20, 2'000'000 / clients / 10));
    const std::vector<std::string> run{"--frames", frames, "--fps", "1000", "--threads", "1"};
    const Report r = Measure(state, clients, run, 1);
    if (!r.ok) return;
    const double us = r.frameMeanMs * 1000;
    g_offlineCost[clients] = us;
    state.counters["mib_per_client"] = (r.rssMiB - OneClientMiB(run)) / (clients - 1);
    state.counters["us_per_client_frame"] = us;
    state.counters["frames_per_s_per_core"] = 1e6 / us;
    if (clients != 100 && g_offlineCost.count(100))
        state.counters["cost_vs_100_clients"] = us / g_offlineCost[100];
}
BENCHMARK(BM_BotsOffline)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_BotsOnline(benchmark::State& state) {
    const int clients = static_cast<int>(state.range(0)), threads = static_cast<int>(state.range(1));
    if (!Fits(state, clients)) return;
    int tcp = 0, kcp = 0;
    Server(&tcp, &kcp);
    if (tcp <= 0 || kcp <= 0) {
        state.SkipWithError("zeb-server did not start");
        return;
    }
    const std::vector<std::string> run{"--seconds", "5",
                                       "--fps",     "30",
                                       "--threads", std::to_string(threads),
                                       "--server",  "127.0.0.1:" + std::to_string(tcp),
                                       "--kcp",     "127.0.0.1:" + std::to_string(kcp)};
    const Report r = Measure(state, clients, run, threads);
    if (!r.ok) return;
    state.counters["mib_per_client"] = (r.rssMiB - OneClientMiB(run)) / (clients - 1);
    state.counters["fps_per_client"] = r.runFrames / r.seconds / r.clients;
    state.counters["us_per_client_frame"] = r.frameMeanMs * 1000;
}
BENCHMARK(BM_BotsOnline)
    ->Args({100, 2})
    ->Args({1000, 2})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_BotsAtTenFps(benchmark::State& state) {
    const int clients = static_cast<int>(state.range(0)), threads = static_cast<int>(state.range(1));
    if (!Fits(state, clients)) return;
    const Report r = Measure(
        state, clients, {"--seconds", "5", "--fps", "10", "--threads", std::to_string(threads)}, threads);
    if (!r.ok) {
        state.counters["fps_per_client"] = 0;
        return;
    }
    state.counters["fps_per_client"] = r.runFrames / r.seconds / r.clients;
    state.counters["us_per_client_frame"] = r.frameMeanMs * 1000;
}
BENCHMARK(BM_BotsAtTenFps)->Args({10000, 4})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
