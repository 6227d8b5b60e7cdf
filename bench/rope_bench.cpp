// 1,000 ropes of 32 particles, one physics step each per frame.
// Counter: ns_per_particle_step (Verlet step and the 6 solver passes, per particle).
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "world/LineComponent.h"

namespace {

using engine::Vector3;
using ZebFramework::LineComponent;

constexpr int kRopes = 1000;
// A rope of n segments has n + 1 particles, so the counter below multiplies by kSegments + 1. Keep
// this at 16 or more, since the loop reads particle 16.
constexpr int kSegments = 31;  // 32 particles

void BM_Ropes(benchmark::State& state) {
    // The library may call this function several times while it settles on an iteration count, so
    // each call builds its ropes in a fresh world.
    engine::World::Instance().Reset();
    engine::World::Instance().SetClock({50});
    std::vector<LineComponent*> ropes;
    for (int i = 0; i < kRopes; ++i) {
        auto* end = engine::GameObject::Create("end");
        end->transform()->set_position(Vector3(static_cast<float>(i), 0, 1));
        auto* go = engine::GameObject::Create("rope");
        go->transform()->set_position(Vector3(static_cast<float>(i), 0, 0));
        auto* rope = go->AddComponent<LineComponent>();
        rope->m_EndPoint = end->transform();
        rope->m_TotalSegment = kSegments;
        ropes.push_back(rope);
    }
    // Must come after the end points and segment counts are assigned and before the first Simulate
    // call.
    engine::World::Instance().Frame();  // Start sets the ropes up
    const Vector3 gravity(0, -9.81f, 0);
    for (auto _ : state) {
        // Simulate is called directly, with no world frame inside the loop, so only rope work is
        // timed.
        for (LineComponent* r : ropes) r->Simulate(0.02f, gravity);
        benchmark::DoNotOptimize(ropes.front()->m_LineParticles[16].curPos);
    }
    // kIsRate divides the count by the elapsed time and kInvert flips it into seconds per particle
    // step: 1.6 ms per iteration over 32,000 particles gives 50 ns.
    state.counters["ns_per_particle_step"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kRopes * (kSegments + 1),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    engine::World::Instance().Reset();
}

BENCHMARK(BM_Ropes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
