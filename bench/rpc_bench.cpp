// Decoding framed replies (header, Base64, gunzip, JSON into ResponseMsg)
// against a baseline that calls the libraries directly on the same bodies,
// with no framing and no copies: OpenSSL's Base64 block decoder into a
// ready buffer, one inflate call with Z_FINISH on a reused stream, a
// simdjson parse in place. Counters, per body size:
//   ratio_vs_baseline  decoder throughput / baseline throughput, both in
//                      wire bytes
//   speedup_vs_zlib    decoder throughput / that of the same decoder with
//                      zlib inflating each body (the path before libdeflate)
//   decoder_MBps, baseline_MBps, zlib_decoder_MBps
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <simdjson.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "net/Base64.h"
#include "net/Gzip.h"
#include "net/ReplyDecoder.h"

namespace {

using ZebFramework::ReplyDecoder;
using ZebFramework::ResponseMsg;

// A reply like the games' own: a result string that holds escaped JSON of
// players and items, about `size` bytes in all.
std::string ReplyBody(std::size_t size, std::uint32_t seed) {
    std::mt19937 engine(seed);
    auto random = [&engine] { return static_cast<unsigned>(engine()); };
    std::string result = "{\\\"players\\\":[";
    for (int i = 0; result.size() + 48 < size; ++i) {
        char entry[160];
        std::snprintf(
            entry, sizeof entry,
            "%s{\\\"name\\\":\\\"player%u\\\",\\\"x\\\":%.2f,\\\"y\\\":%.2f,\\\"hp\\\":%u,\\\"item\\\":%u}",
            i ? "," : "", random() % 10000, (random() % 100000) / 100.0, (random() % 100000) / 100.0,
            random() % 1000, random() % 64);
        result += entry;
    }
    result += "]}";
    return "{\"id\":" + std::to_string(seed) + ",\"error\":null,\"result\":\"" + result + "\"}";
}

struct Corpus {
    std::string stream;               // frames back to back, as the socket delivers them
    std::vector<std::string> bodies;  // the Base64 bodies alone, for the baseline
    std::size_t maxJson = 0, maxGzip = 0;
};

Corpus MakeCorpus(std::size_t bodySize, std::size_t frames) {
    Corpus c;
    for (std::size_t i = 0; i < frames; ++i) {
        std::string json = ReplyBody(bodySize, static_cast<std::uint32_t>(i + 1));
        std::string gzip = ZebFramework::GzipCompress(json);
        std::string body = ZebFramework::Base64::Encode(gzip);
        char header[9];
        std::snprintf(header, sizeof header, "%08zX", body.size());
        c.stream += header + body;
        c.bodies.push_back(body);
        c.maxJson = std::max(c.maxJson, json.size());
        c.maxGzip = std::max(c.maxGzip, gzip.size());
    }
    return c;
}

class Baseline {
  public:
    explicit Baseline(const Corpus& c) : gzip_(c.maxGzip + 8), json_(c.maxJson + simdjson::SIMDJSON_PADDING) {
        inflateInit2(&zs_, 16 + MAX_WBITS);
    }
    ~Baseline() { inflateEnd(&zs_); }

    std::size_t Run(const Corpus& c) {
        std::size_t fields = 0;
        for (const std::string& body : c.bodies) {
            int n = EVP_DecodeBlock(gzip_.data(), reinterpret_cast<const unsigned char*>(body.data()),
                                    static_cast<int>(body.size()));
            inflateReset(&zs_);
            zs_.next_in = gzip_.data();
            zs_.avail_in = static_cast<uInt>(n);
            zs_.next_out = reinterpret_cast<Bytef*>(json_.data());
            zs_.avail_out = static_cast<uInt>(json_.size());
            inflate(&zs_, Z_FINISH);
            simdjson::dom::element doc;
            if (parser_.parse(json_.data(), zs_.total_out, false).get(doc) == simdjson::SUCCESS) ++fields;
        }
        return fields;
    }

  private:
    z_stream zs_{};
    std::vector<unsigned char> gzip_;
    std::vector<char> json_;
    simdjson::dom::parser parser_;
};

template <class F>
double SecondsPerRun(F&& f) {
    using Clock = std::chrono::steady_clock;
    auto t0 = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_DecodeReplies(benchmark::State& state, std::size_t bodySize, std::size_t frames) {
    const Corpus corpus = MakeCorpus(bodySize, frames);
    ReplyDecoder decoder;
    ReplyDecoder zlibDecoder(ZebFramework::GzipInflater::Engine::kZlibStream);
    Baseline baseline(corpus);
    std::vector<ResponseMsg> out, zlibOut;
    auto decode = [&] {
        out.clear();
        auto r = decoder.Decode(corpus.stream, {8, true}, out);
        benchmark::DoNotOptimize(r.consumed);
    };
    auto decodeZlib = [&] {
        zlibOut.clear();
        auto r = zlibDecoder.Decode(corpus.stream, {8, true}, zlibOut);
        benchmark::DoNotOptimize(r.consumed);
    };
    auto base = [&] { benchmark::DoNotOptimize(baseline.Run(corpus)); };
    decode();
    decodeZlib();
    if (out.size() != frames || zlibOut.size() != frames || baseline.Run(corpus) != frames ||
        out.back().result != zlibOut.back().result) {
        state.SkipWithError("the decoder and the baseline disagree on the corpus");
        return;
    }
    // Interleaved rounds, best of each, so both see the same machine.
    double bestDecode = 1e9, bestBase = 1e9, bestZlib = 1e9;
    for (int round = 0; round < 40; ++round) {
        bestDecode = std::min(bestDecode, SecondsPerRun(decode));
        bestZlib = std::min(bestZlib, SecondsPerRun(decodeZlib));
        bestBase = std::min(bestBase, SecondsPerRun(base));
    }
    for (auto _ : state) decode();
    const double bytes = static_cast<double>(corpus.stream.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus.stream.size()));
    state.counters["ratio_vs_baseline"] = bestBase / bestDecode;
    state.counters["decoder_MBps"] = bytes / bestDecode / 1e6;
    state.counters["baseline_MBps"] = bytes / bestBase / 1e6;
    state.counters["speedup_vs_zlib"] = bestZlib / bestDecode;
    state.counters["zlib_decoder_MBps"] = bytes / bestZlib / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    struct Size {
        const char* name;
        std::size_t body, frames;
    } sizes[] = {{"200B", 200, 512}, {"4KB", 4096, 64}, {"64KB", 65536, 8}};
    for (const Size& s : sizes)
        benchmark::RegisterBenchmark((std::string("DecodeReplies/") + s.name).c_str(), BM_DecodeReplies,
                                     s.body, s.frames)
            ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
