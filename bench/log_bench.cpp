// Records per second that the rolling file appender gets into the file, from
// 1 and from 4 producer threads, against a baseline measured in the same run:
// the same lines written by one thread with one write call per line, the
// floor that flushing every record allows.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "log/RollingFileAppender.h"
#include "platform/core/Debug.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using ZebFramework::LogData;
using ZebFramework::RollingFileAppender;

constexpr int kRecords = 40000;

// One scratch folder for the run, removed when the program ends.
fs::path BenchFolder() {
    static const struct Scratch {
        fs::path folder = fs::temp_directory_path() / ("zeb_log_bench_" + std::to_string(::getpid()));
        Scratch() { fs::create_directories(folder); }
        ~Scratch() {
            std::error_code ec;
            fs::remove_all(folder, ec);
        }
    } scratch;
    return scratch.folder;
}

// Records as the facade makes them: a stamp, a typical message, one track in 50.
const std::vector<LogData>& Records() {
    static const std::vector<LogData> records = [] {
        std::vector<LogData> out;
        for (int i = 0; i < kRecords; ++i) {
            LogData d{
                "[13:05:07.089]player " + std::to_string(i) + " moved to (12, 40, 3) in room 17", "INFO", {}};
            if (i % 50 == 0) d.Track = "  at Game.Move (Game.lua:120)\n  at Game.Tick (Game.lua:40)";
            out.push_back(std::move(d));
        }
        return out;
    }();
    return records;
}

double MeasureBaseline() {
    std::vector<std::string> lines;
    for (auto& r : Records())
        lines.push_back(RollingFileAppender::FormatRecord(std::chrono::system_clock::now(), r));
    auto path = BenchFolder() / "baseline.log";
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    auto start = Clock::now();
    for (auto& line : lines)
        if (::write(fd, line.data(), line.size()) < 0) break;
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(fd);
    return kRecords / seconds;
}

void BM_BaselineOneWritePerLine(benchmark::State& state) {
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        double rate = MeasureBaseline();
        state.SetIterationTime(kRecords / rate);
        total += rate;
        ++runs;
    }
    state.counters["records_per_s"] = total / runs;
}

// Hands every record to the appender from `producers` threads and waits
// until the writer has put them all in the file.
double MeasureAppender(int producers) {
    auto appender = RollingFileAppender::Create(ZebFramework::TextEncoding::UTF8, false,
                                                (BenchFolder() / "appender").string());
    const auto& records = Records();
    auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p)
        threads.emplace_back([&, p] {
            for (int i = p; i < kRecords; i += producers) appender->Log(records[static_cast<std::size_t>(i)]);
        });
    for (auto& t : threads) t.join();
    appender->WaitUntilIdle(std::chrono::minutes(5));
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    appender->Close();
    appender->WaitUntilIdle(std::chrono::minutes(1));
    return kRecords / seconds;
}

// Each iteration measures the baseline right before the appender, so the
// ratio is not skewed by the load of a shared machine changing between them.
void BM_AppenderProducers(benchmark::State& state) {
    engine::LogStream::Instance().SetConsoleEnabled(false);  // task start and end lines
    double rates = 0, ratios = 0;
    int runs = 0;
    for (auto _ : state) {
        double baseline = MeasureBaseline();
        double rate = MeasureAppender(static_cast<int>(state.range(0)));
        state.SetIterationTime(kRecords / rate);
        rates += rate;
        ratios += rate / baseline;
        ++runs;
    }
    state.counters["records_per_s"] = rates / runs;
    state.counters["vs_baseline"] = ratios / runs;
}

// The figures are means over the iterations, so these keep their own minimum time.
BENCHMARK(BM_BaselineOneWritePerLine)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_AppenderProducers)->Arg(1)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace

BENCHMARK_MAIN();
