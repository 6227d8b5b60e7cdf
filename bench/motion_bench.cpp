// UpdatePlayback and the pose reads for 10,000 generators per frame, against a
// loop that only interpolates two keyframes linearly, in the same run.
// Counters: ns_per_generator (per frame step of one generator: playback and
// the two reads) and, on the generator run, cost_vs_lerp (generator time /
// lerp-only time; goal <= 3). Samples arrive as from the network; adding
// them is timed apart (ns_per_add), since the lerp loop has no counterpart.
// BM_CallFloor makes the same three virtual calls, out of line, on objects
// that do next to nothing (floor_vs_lerp): what the calls alone would cost,
// engine vectors not being trivially copyable and so coming back through
// memory. A plain generator does not pay it: its per-frame operations are
// inline, behind the compiler's check of the vtable entry.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "platform/core/Transform.h"
#include "world/MotionGenerator.h"

namespace {

using engine::Quaternion;
using engine::Vector3;
using Glidepath::MotionGenerator;

constexpr int kGenerators = 10000;
constexpr float kFrame = 1.0f / 60.0f;

struct LerpOnly {
    Vector3 p0, p1;
    Quaternion r0, r1;
    float t = 0, span = 0.1f;
};

double g_lerpNsPerItem = 0;

void BM_LerpOnly(benchmark::State& state) {
    std::vector<LerpOnly> items(kGenerators);
    for (int i = 0; i < kGenerators; ++i) {
        items[i] = {Vector3(static_cast<float>(i), 0, 0),
                    Vector3(static_cast<float>(i) + 1, 0, 0),
                    Quaternion(1, 0, 0, 0),
                    engine::QuaternionFromEuler(Vector3(0, 10, 0)),
                    0,
                    0.1f};
    }
    Vector3 sink(0);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (LerpOnly& it : items) {
            it.t += kFrame;
            if (it.t >= it.span) it.t -= it.span;
            const float s = it.t / it.span;
            sink += it.p0 + (it.p1 - it.p0) * s;
            const Quaternion q = glm::normalize(glm::lerp(it.r0, it.r1, s));
            sink.x += q.y;
        }
        benchmark::DoNotOptimize(sink);
    }
    const double ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    g_lerpNsPerItem = ns / static_cast<double>(state.iterations()) / kGenerators;
    state.counters["ns_per_generator"] = g_lerpNsPerItem;
}

void BM_MotionGenerator(benchmark::State& state) {
    std::vector<std::unique_ptr<MotionGenerator>> gens;
    gens.reserve(kGenerators);
    for (int i = 0; i < kGenerators; ++i) {
        auto g = std::make_unique<MotionGenerator>();
        g->AddKeyframe(0, Vector3(static_cast<float>(i), 0, 0), Quaternion(1, 0, 0, 0));
        gens.push_back(std::move(g));
    }
    Vector3 sink(0);
    int frame = 0;
    double playbackNs = 0, addNs = 0;
    long adds = 0;
    for (auto _ : state) {
        // A new sample every 6 frames (10 per second), turning as it goes,
        // so that playback runs on real segments with an angular velocity.
        if (++frame % 6 == 0) {
            const Quaternion turn = engine::QuaternionFromEuler(Vector3(0, static_cast<float>(frame), 0));
            const auto a0 = std::chrono::steady_clock::now();
            for (std::size_t i = 0; i < gens.size(); ++i)
                gens[i]->AddKeyframe(0.1f, Vector3(static_cast<float>(i) + frame * 0.01f, 0, 0), turn);
            addNs += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - a0).count();
            adds += kGenerators;
        }
        const auto p0 = std::chrono::steady_clock::now();
        for (auto& gp : gens) {
            MotionGenerator& g = *gp;
            g.UpdatePlayback(kFrame);
            sink += g.Position();
            sink.x += g.Rotation().y;
        }
        benchmark::DoNotOptimize(sink);
        playbackNs += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - p0).count();
    }
    const double perItem = playbackNs / static_cast<double>(state.iterations()) / kGenerators;
    state.counters["ns_per_generator"] = perItem;
    if (adds > 0) state.counters["ns_per_add"] = addNs / static_cast<double>(adds);
    if (g_lerpNsPerItem > 0) state.counters["cost_vs_lerp"] = perItem / g_lerpNsPerItem;
}

// As big as a generator, three virtual operations that do next to nothing.
class alignas(64) CallFloor {
  public:
    virtual ~CallFloor() = default;
    virtual void UpdatePlayback(float dt);
    virtual Vector3 Position() const;
    virtual Quaternion Rotation() const;

  private:
    float t_ = 0;
    Vector3 p_{0, 0, 0};
    Quaternion r_{1, 0, 0, 0};
    char rest_[sizeof(MotionGenerator) - 48] = {};
};

[[gnu::noinline]] void CallFloor::UpdatePlayback(float dt) {
    t_ += dt;
}
[[gnu::noinline]] Vector3 CallFloor::Position() const {
    return p_ + Vector3(t_, 0, 0);
}
[[gnu::noinline]] Quaternion CallFloor::Rotation() const {
    return r_;
}

void BM_CallFloor(benchmark::State& state) {
    std::vector<std::unique_ptr<CallFloor>> objects;
    for (int i = 0; i < kGenerators; ++i) objects.push_back(std::make_unique<CallFloor>());
    Vector3 sink(0);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (auto& op : objects) {
            CallFloor& o = *op;
            o.UpdatePlayback(kFrame);
            sink += o.Position();
            sink.x += o.Rotation().y;
        }
        benchmark::DoNotOptimize(sink);
    }
    const double ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    const double perItem = ns / static_cast<double>(state.iterations()) / kGenerators;
    state.counters["ns_per_generator"] = perItem;
    if (g_lerpNsPerItem > 0) state.counters["floor_vs_lerp"] = perItem / g_lerpNsPerItem;
}

BENCHMARK(BM_LerpOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CallFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MotionGenerator)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
