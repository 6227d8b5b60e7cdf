// The table view scrolled at 60 steps per second, half a line a step: the
// cost of a whole frame and the items alive, over 100,000 rows against the
// same view over 100 rows (measured in alternating blocks in one world, so
// the machine's drift hits both alike), and against a plain scroll view
// that holds one object per row. Counters: microseconds per frame of each,
// cost_vs_100_rows (goal <= 1.2), plain_vs_tableview (goal >= 100) and
// alive_vs_window, the most items alive over maxPerLine x viewCount (goal
// <= 1).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/toolkit/Canvas.h"
#include "platform/toolkit/EventSystem.h"
#include "platform/toolkit/Graphic.h"
#include "platform/toolkit/ScrollRect.h"
#include "platform/toolkit/Toolkit.h"
#include "ui/TableView.h"
#include "ui/UiTypes.h"

namespace {

using namespace engine;
using ZebFramework::TableView;
using Clock = std::chrono::steady_clock;

constexpr int kPerLine = 2;
constexpr int kViewCount = 12;  // 10 lines in view and two to spare
constexpr float kCell = 50;

RectTransform* MakeRect(const char* name, Transform* parent, Rect r) {
    auto* rt = GameObject::Create(name)->AddComponent<RectTransform>();
    rt->SetParent(parent, false);
    rt->set_anchorMin({0, 0});
    rt->set_anchorMax({0, 0});
    rt->set_pivot({0, 0});
    rt->set_sizeDelta({r.width, r.height});
    rt->set_anchoredPosition({r.x, r.y});
    return rt;
}

struct ListScene {
    Canvas* canvas;
    ScrollRect* scroll;
    RectTransform* content;
    int lines;
};

ListScene MakeScrollScene(const char* name) {
    auto* canvas = GameObject::Create(name)->AddComponent<Canvas>();
    auto* root = MakeRect("List", canvas->transform(), {100, 100, 300, 500});
    root->gameObject()->AddComponent<Image>();
    auto* viewport = MakeRect("Viewport", root, {0, 0, 300, 500});
    viewport->gameObject()->AddComponent<RectMask2D>();
    auto* content = MakeRect("Content", viewport, {0, 0, 300, 500});
    content->set_anchorMin({0.5f, 1});
    content->set_anchorMax({0.5f, 1});
    content->set_pivot({0.5f, 1});
    auto* scroll = root->gameObject()->AddComponent<ScrollRect>();
    scroll->content = content;
    scroll->viewport = viewport;
    scroll->horizontal = false;
    scroll->inertia = false;
    scroll->movementType = ScrollRect::MovementType::Unrestricted;
    return {canvas, scroll, content, 0};
}

struct TableScene : ListScene {
    TableView* view;
};

TableScene MakeTable(const char* name, int rows) {
    TableScene s{MakeScrollScene(name), nullptr};
    s.view = s.scroll->gameObject()->AddComponent<TableView>();
    s.view->maxPerLine = kPerLine;
    s.view->viewCount = kViewCount;
    auto* prefab = GameObject::Create("Row");
    prefab->AddComponent<RectTransform>()->set_sizeDelta({300.0f / kPerLine, kCell});
    prefab->AddComponent<Image>();
    prefab->SetActive(false);
    s.view->InitTableView(prefab, rows, [](GameObject* item, int index) {
        benchmark::DoNotOptimize(item);
        benchmark::DoNotOptimize(index);
    });
    s.lines = (rows + kPerLine - 1) / kPerLine;
    return s;
}

// Frames of scrolling from `line`, half a line a frame; answers ns per frame
// and raises `alive` to the most items the content held.
double ScrollBlock(ListScene& s, float line, int frames, int& alive) {
    auto start = Clock::now();
    for (int f = 0; f < frames; ++f) {
        s.content->set_anchoredPosition({0, (line + 0.5f * float(f)) * kCell});
        World::Instance().Frame();
        alive = std::max(alive, s.content->childCount());
    }
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / frames;
}

void BM_TableViewScroll(benchmark::State& state) {
    RegisterToolkitTypes();
    ZebFramework::RegisterUiTypes();
    World::Instance().Reset();
    World::Instance().SetClock({60});
    GameObject::Create("ES")->AddComponent<EventSystem>();
    TableScene big = MakeTable("Big", 100000), small = MakeTable("Small", 100);
    constexpr int kBlock = 120, kBlocks = 16;
    double bigNs = 0, smallNs = 0, plainNs = 0;
    int alive = 0, runs = 0;
    for (auto _ : state) {
        for (int b = 0; b < kBlocks; ++b) {
            // The big list is visited at spread-out places from its start to
            // its end; the small one sweeps back and forth over its length.
            float bigLine = float(big.lines - kViewCount - kBlock) * float(b) / float(kBlocks - 1);
            float smallLine = b % 2 ? 0.0f : float(small.lines - kViewCount) - 0.5f * kBlock;
            small.canvas->gameObject()->SetActive(false);
            big.canvas->gameObject()->SetActive(true);
            bigNs += ScrollBlock(big, std::max(0.0f, bigLine), kBlock, alive);
            big.canvas->gameObject()->SetActive(false);
            small.canvas->gameObject()->SetActive(true);
            smallNs += ScrollBlock(small, std::max(0.0f, smallLine), kBlock, alive);
        }
        state.SetIterationTime(bigNs * 1e-9 * kBlock);
        ++runs;
    }
    bigNs /= runs * kBlocks;
    smallNs /= runs * kBlocks;

    // The plain scroll view: one object per row, all 100,000 of them.
    World::Instance().Reset();
    World::Instance().SetClock({60});
    GameObject::Create("ES")->AddComponent<EventSystem>();
    ListScene plain = MakeScrollScene("Plain");
    plain.content->set_sizeDelta({300, 50000 * kCell});
    for (int i = 0; i < 100000; ++i) {
        auto* row = MakeRect("Row", plain.content, {float(i % kPerLine) * 150, 0, 150, kCell});
        row->set_anchorMin({0, 1});
        row->set_anchorMax({0, 1});
        row->set_pivot({0, 1});
        row->set_anchoredPosition({float(i % kPerLine) * 150, -float(i / kPerLine) * kCell});
        row->gameObject()->AddComponent<Image>();
    }
    int plainAlive = 0;
    World::Instance().Frame();
    plainNs = ScrollBlock(plain, 1000, 10, plainAlive);
    World::Instance().Reset();

    state.counters["us_per_frame_100k_rows"] = bigNs / 1e3;
    state.counters["us_per_frame_100_rows"] = smallNs / 1e3;
    state.counters["us_per_frame_plain"] = plainNs / 1e3;
    state.counters["items_alive"] = alive;
    state.counters["alive_vs_window"] = double(alive) / (kPerLine * kViewCount);
    state.counters["cost_vs_100_rows"] = bigNs / smallNs;
    state.counters["plain_vs_tableview"] = plainNs / bigNs;
}

BENCHMARK(BM_TableViewScroll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
