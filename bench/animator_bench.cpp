// 10,000 animators of two layers with four states each, advanced one frame,
// against a loop that only advances each layer's normalized time over as
// many separately allocated objects, in the same run. Counters:
//   ns_per_animator           one Animator::Advance
//   baseline_ns_per_animator  the normalized-time loop
//   cost_vs_baseline          their ratio (goal: <= 4)

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace {

using namespace engine;

constexpr int kAnimators = 10000;
constexpr float kFrame = 1.0f / 60;

// Four states in a ring: the next one by exit time, a jump back on a
// float, and an any-state trigger; the second layer the same, lighter.
AnimatorControllerLayer Ring(const std::string& name, double weight) {
    AnimatorControllerLayer layer{name, "S0", weight, {}, {}};
    for (int i = 0; i < 4; ++i)
        layer.states.push_back({"S" + std::to_string(i), "m", 1, 0.5 + 0.25 * i, true});
    for (int i = 0; i < 4; ++i) {
        const std::string from = "S" + std::to_string(i), to = "S" + std::to_string((i + 1) % 4);
        layer.transitions.push_back({from, "S0", 0, -1, {{"speed", AnimatorConditionMode::Less, -1}}});
        layer.transitions.push_back({from, to, 0.1, 0.9, {}});
    }
    layer.transitions.push_back({"", "S3", 0.1, -1, {{"hit", AnimatorConditionMode::If, 0}}});
    return layer;
}

struct PlainLayer {
    double time = 0, length = 1, normalized = 0;
};
struct PlainAnimator {
    PlainLayer layers[2];
};

template <class F>
double SecondsPerRun(F&& f, double minSeconds) {
    using Clock = std::chrono::steady_clock;
    double best = 1e30;
    for (int batch = 0; batch < 5; ++batch) {
        int runs = 0;
        const auto t0 = Clock::now();
        double elapsed = 0;
        do {
            f();
            ++runs;
            elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
        } while (elapsed < minSeconds / 5);
        best = std::min(best, elapsed / runs);
    }
    return best;
}

void BM_AnimatorFrame(benchmark::State& state) {
    World::Instance().Reset();
    RuntimeAnimatorController controller("Bench",
                                         {{"speed", AnimatorControllerParameterType::Float, 0},
                                          {"hit", AnimatorControllerParameterType::Trigger, 0}},
                                         {Ring("Base Layer", 1), Ring("Upper", 0.5)});
    std::vector<Animator*> animators;
    for (int i = 0; i < kAnimators; ++i) {
        auto* a = GameObject::Create("A")->AddComponent<Animator>();
        a->set_runtimeAnimatorController(&controller);
        a->Advance(0.013f * static_cast<float>(i % 97));  // spread the states
        a->TakeStateChanges();
        animators.push_back(a);
    }
    std::vector<std::unique_ptr<PlainAnimator>> plain;
    for (int i = 0; i < kAnimators; ++i) plain.push_back(std::make_unique<PlainAnimator>());

    const auto frame = [&] {
        for (Animator* a : animators) a->Advance(kFrame);
    };
    const auto baseline = [&] {
        for (auto& p : plain)
            for (PlainLayer& l : p->layers) {
                l.time += kFrame;
                l.normalized = l.time / l.length;
            }
        benchmark::DoNotOptimize(plain.data());
    };
    const double frameSeconds = SecondsPerRun(frame, 0.3);
    const double baseSeconds = SecondsPerRun(baseline, 0.3);
    for (auto _ : state) frame();
    state.counters["ns_per_animator"] = frameSeconds * 1e9 / kAnimators;
    state.counters["baseline_ns_per_animator"] = baseSeconds * 1e9 / kAnimators;
    state.counters["cost_vs_baseline"] = frameSeconds / baseSeconds;
    World::Instance().Reset();
}

}  // namespace

BENCHMARK(BM_AnimatorFrame)->Unit(benchmark::kMillisecond)->MinTime(0.2);
BENCHMARK_MAIN();
