// The interface toolkit's two hot paths against a floor measured in the same
// run: the event system's raycast of one pointer over 10,000 graphics
// (baseline: a containment test per graphic over rectangles already on
// screen, what any raycast must at least do), and a layout pass over a
// grid of 1,000 children (baseline: writing each child's anchored position
// once, what any layout must at least do). Counters: ns per graphic (per
// child) and the ratio to the baseline.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/toolkit/Canvas.h"
#include "platform/toolkit/EventSystem.h"
#include "platform/toolkit/Graphic.h"
#include "platform/toolkit/Layout.h"
#include "platform/toolkit/Toolkit.h"

namespace {

using namespace engine;
using Clock = std::chrono::steady_clock;

constexpr int kGraphics = 10000;
constexpr int kGridChildren = 1000;

RectTransform* MakeRect(Transform* parent, Rect r) {
    auto* rt = GameObject::Create("R")->AddComponent<RectTransform>();
    rt->SetParent(parent, false);
    rt->set_anchorMin({0, 0});
    rt->set_anchorMax({0, 0});
    rt->set_pivot({0, 0});
    rt->set_sizeDelta({r.width, r.height});
    rt->set_anchoredPosition({r.x, r.y});
    return rt;
}

// 100 panels of 100 images each, spread over the screen.
struct RaycastScene {
    EventSystem* es;
    std::vector<Rect> screenRects;
    RaycastScene() {
        RegisterToolkitTypes();
        World::Instance().Reset();
        es = GameObject::Create("ES")->AddComponent<EventSystem>();
        auto* canvas = GameObject::Create("Canvas")->AddComponent<Canvas>();
        for (int p = 0; p < 100; ++p) {
            auto* panel = MakeRect(canvas->transform(), {float(p % 10) * 128, float(p / 10) * 72, 128, 72});
            for (int i = 0; i < kGraphics / 100; ++i) {
                Rect r{float(i % 10) * 12, float(i / 10) * 7, 12, 7};
                MakeRect(panel, r)->gameObject()->AddComponent<Image>();
                screenRects.push_back(
                    {r.x + float(p % 10) * 128, r.y + float(p / 10) * 72, r.width, r.height});
            }
        }
    }
};

double BaselineContains(const std::vector<Rect>& rects, Vector2 point, int rounds) {
    auto start = Clock::now();
    int hits = 0;
    for (int k = 0; k < rounds; ++k)
        for (const Rect& r : rects) hits += r.Contains(point + Vector2(0, k % 2 * 1e-3f));
    benchmark::DoNotOptimize(hits);
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / rounds;
}

double MeasureRaycast(EventSystem* es, Vector2 point, int rounds) {
    auto start = Clock::now();
    std::size_t hits = 0;
    for (int k = 0; k < rounds; ++k) hits += es->RaycastAll(point).size();
    benchmark::DoNotOptimize(hits);
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / rounds;
}

void BM_RaycastOnePointer(benchmark::State& state) {
    RaycastScene scene;
    Vector2 point(640, 360);
    double ns = 0, ratio = 0;
    int runs = 0;
    for (auto _ : state) {
        double base = BaselineContains(scene.screenRects, point, 200);
        double cast = MeasureRaycast(scene.es, point, 20);
        state.SetIterationTime(cast * 1e-9);
        ns += cast;
        ratio += cast / base;
        ++runs;
    }
    state.counters["ns_per_graphic"] = ns / runs / kGraphics;
    state.counters["vs_baseline"] = ratio / runs;
    World::Instance().Reset();
}

void BM_GridLayoutRebuild(benchmark::State& state) {
    RegisterToolkitTypes();
    World::Instance().Reset();
    auto* canvas = GameObject::Create("Canvas")->AddComponent<Canvas>();
    auto* grid = MakeRect(canvas->transform(), {0, 0, 1280, 720});
    auto* layout = grid->gameObject()->AddComponent<GridLayoutGroup>();
    layout->cellSize = {30, 20};
    std::vector<RectTransform*> children;
    for (int i = 0; i < kGridChildren; ++i) children.push_back(MakeRect(grid, {0, 0, 10, 10}));
    double ns = 0, ratio = 0;
    int runs = 0;
    float shift = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        for (auto* c : children) c->set_anchoredPosition({shift, shift});
        double base = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
        // A change that moves every cell: the padding shifts the whole grid.
        layout->padding.left = layout->padding.left == 0 ? 1 : 0;
        start = Clock::now();
        LayoutRebuilder::ForceRebuildLayoutImmediate(grid);
        double pass = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
        state.SetIterationTime(pass * 1e-9);
        ns += pass;
        ratio += pass / base;
        ++runs;
        shift += 1;
    }
    state.counters["ns_per_child"] = ns / runs / kGridChildren;
    state.counters["vs_baseline"] = ratio / runs;
    World::Instance().Reset();
}

BENCHMARK(BM_RaycastOnePointer)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_GridLayoutRebuild)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(0.5);

}  // namespace

BENCHMARK_MAIN();
