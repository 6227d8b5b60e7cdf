// The software renderer's frame against the drawing library's own floor in
// the same run, at 1280 x 720. Two scenes: 1,000 sprites and 200 text
// labels drawn through the scene walk (objects, sorting, meshes, glyph
// lookup) against the same textured rectangles and strings drawn by cairo
// straight from prepared patterns and glyph runs; and the sample game's
// screen as `make snapshot` shows it (its scripts run headless to frame 90
// with its input file), against cairo replaying the very drawing calls
// that frame made, recorded once. Counters: frames per second and the
// ratio of the two times (vs_cairo; the goal is at most 1.25).
#include <benchmark/benchmark.h>

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "core/MultiThreadManager.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/draw/Renderer.h"
#include "platform/render/Camera.h"
#include "platform/render/Font.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/system/FileRead.h"
#include "platform/system/Input.h"
#include "platform/system/Screen.h"
#include "platform/toolkit/Canvas.h"
#include "platform/toolkit/Text.h"
#include "platform/toolkit/Toolkit.h"
#include "startup/Boot.h"
#include "startup/GameManager.h"
#include "support/TestEnvironment.h"

namespace {

using namespace engine;

// The thread's own CPU time: on a shared machine the wall clock counts
// other programs' turns in whichever side they happen to fall.
double CpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

constexpr int kWidth = 1280, kHeight = 720, kSprites = 1000, kLabels = 200, kSize = 64, kFont = 18;

struct Scene {
    std::vector<std::unique_ptr<Texture2D>> textures;
    std::vector<std::unique_ptr<Sprite>> sprites;
    std::vector<Rect> spriteRects;                        // screen pixels, for the floor
    std::vector<std::pair<Vector2, std::string>> labels;  // baseline pen and text

    Scene(int spriteCount, int labelCount) {
        RegisterToolkitTypes();
        World::Instance().Reset();
        Screen::SetResolution(kWidth, kHeight);
        auto* camGo = GameObject::Create("Main Camera");
        camGo->transform()->set_position({6.4f, 3.6f, -10});
        camGo->AddComponent<Camera>()->orthographicSize = 3.6f;  // 100 pixels a unit
        for (int t = 0; t < 4; ++t) {
            auto tex = std::make_unique<Texture2D>(kSize, kSize, "t" + std::to_string(t));
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x) tex->SetPixel(x, y, Color(x / 64.0f, y / 64.0f, t / 4.0f, 1));
            tex->Apply();
            sprites.push_back(
                std::make_unique<Sprite>(tex.get(), Rect{0, 0, kSize, kSize}, Vector2(0, 0), 100));
            textures.push_back(std::move(tex));
        }
        for (int i = 0; i < spriteCount; ++i) {
            float x = float((i * 37) % (kWidth - kSize)), y = float((i * 53) % (kHeight - kSize));
            auto* go = GameObject::Create("s");
            go->transform()->set_position({x / 100, y / 100, 0});
            auto* sr = go->AddComponent<SpriteRenderer>();
            sr->sprite = sprites[i % 4].get();
            sr->sortingOrder = i % 7;
            spriteRects.push_back({x, y, kSize, kSize});
        }
        auto* canvas = GameObject::Create("Canvas")->AddComponent<Canvas>();
        for (int i = 0; i < labelCount; ++i) {
            auto* rt = GameObject::Create("l")->AddComponent<RectTransform>();
            rt->SetParent(canvas->transform(), false);
            rt->set_anchorMin({0, 0});
            rt->set_anchorMax({0, 0});
            rt->set_pivot({0, 0});
            rt->set_sizeDelta({160, 30});
            Vector2 at(float((i % 8) * 160), float((i / 8) * 28));
            rt->set_anchoredPosition(at);
            auto* text = rt->gameObject()->AddComponent<Text>();
            std::string s = "Label number " + std::to_string(i);
            text->set_text(s);
            text->set_fontSize(kFont);
            text->color = Color(0, 0, 0, 1);
            labels.push_back({at + Vector2(0, 30 - kFont), s});
        }
    }
    ~Scene() { World::Instance().Reset(); }
};

// The floor: the same pixels put down by cairo from ready patterns and glyph runs.
struct Floor {
    cairo_surface_t* target;
    cairo_t* cr;
    std::vector<cairo_surface_t*> surfaces;
    FT_Library ft = nullptr;
    FT_Face face = nullptr;
    cairo_font_face_t* cface = nullptr;
    std::vector<std::vector<cairo_glyph_t>> runs;

    explicit Floor(const Scene& scene) {
        target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
        cr = cairo_create(target);
        // The textures' own opaque pixels, so both sides blend the same work.
        for (int t = 0; t < 4; ++t) {
            cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
            auto* data = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s));
            int stride = cairo_image_surface_get_stride(s) / 4;
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x) {
                    Color32 c = scene.textures[t]->GetPixel32(x, kSize - 1 - y);
                    data[y * stride + x] =
                        0xff000000u | (std::uint32_t(c.r) << 16) | (std::uint32_t(c.g) << 8) | c.b;
                }
            cairo_surface_mark_dirty(s);
            surfaces.push_back(s);
        }
        FT_Init_FreeType(&ft);
        const Font* font = Font::Default();
        if (font &&
            FT_New_Memory_Face(ft, font->data().data(), FT_Long(font->data().size()), 0, &face) == 0) {
            cface = cairo_ft_font_face_create_for_ft_face(face, 0);
            cairo_set_font_face(cr, cface);
            cairo_set_font_size(cr, kFont);
            cairo_scaled_font_t* sf = cairo_get_scaled_font(cr);
            for (const auto& [at, s] : scene.labels) {
                cairo_glyph_t* glyphs = nullptr;
                int n = 0;
                cairo_scaled_font_text_to_glyphs(sf, at.x, kHeight - at.y, s.c_str(), int(s.size()), &glyphs,
                                                 &n, nullptr, nullptr, nullptr);
                runs.emplace_back(glyphs, glyphs + n);
                cairo_glyph_free(glyphs);
            }
        }
    }
    ~Floor() {
        for (auto* s : surfaces) cairo_surface_destroy(s);
        cairo_destroy(cr);
        cairo_surface_destroy(target);
        if (cface) cairo_font_face_destroy(cface);
    }
    void Draw(const Scene& scene) {
        cairo_set_source_rgb(cr, 0.2, 0.3, 0.5);
        cairo_paint(cr);
        for (std::size_t i = 0; i < scene.spriteRects.size(); ++i) {
            const Rect& r = scene.spriteRects[i];
            cairo_set_source_surface(cr, surfaces[i % 4], r.x, kHeight - r.yMax());
            cairo_rectangle(cr, r.x, kHeight - r.yMax(), r.width, r.height);
            cairo_fill(cr);
        }
        cairo_set_source_rgb(cr, 0, 0, 0);
        for (const auto& run : runs) cairo_show_glyphs(cr, run.data(), int(run.size()));
        cairo_surface_flush(target);
    }
};

// Cairo replaying a recorded frame onto an image of its size: the same
// drawing calls, paths already built, no scene walk. The target is cleared
// outside the timing, so cairo replays straight onto it (a clear target
// spares it clearing the area first).
struct Replay {
    cairo_surface_t* target;
    cairo_t* cr;
    cairo_surface_t* recording;

    explicit Replay(cairo_surface_t* recorded) : recording(recorded) {
        target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
        cr = cairo_create(target);
    }
    ~Replay() {
        cairo_destroy(cr);
        cairo_surface_destroy(target);
        cairo_surface_destroy(recording);
    }
    Replay(const Replay&) = delete;
    Replay& operator=(const Replay&) = delete;
    double TimedDraw() {
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        double start = CpuNs();
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, recording, 0, 0);
        cairo_paint(cr);
        cairo_surface_flush(target);
        return CpuNs() - start;
    }
    // Whether the replay put down the renderer's pixels (a floor that drew
    // less would flatter the ratio).
    bool Matches(const Renderer& r) const {
        const auto* a = cairo_image_surface_get_data(target);
        int stride = cairo_image_surface_get_stride(target);
        long differ = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth * 4; ++x) {
                int d = int(a[y * stride + x]) - int(r.data()[y * r.stride() + x]);
                differ += d > 2 || d < -2;
            }
        return differ <= long(kWidth) * kHeight / 1000;
    }
};

// The synthetic scene's frame against the replay of its own recording too,
// as a check that the two floors agree (replay_vs_floor).
double ReplayAgainstFloor(Renderer& renderer, Floor& floor, const Scene& scene) {
    Replay replay(renderer.Record(kWidth, kHeight, Renderer::Layout::Current));
    double replayed = 0, drawn = 0;
    for (int i = 0; i < 50; ++i) {
        replayed += replay.TimedDraw();
        double start = CpuNs();
        floor.Draw(scene);
        drawn += CpuNs() - start;
    }
    return replayed / drawn;
}

// Each iteration: the floor (cairo alone), a frame as the frame loop draws it
// (its layout pass already run), and one drawn on its own (Screen.Capture)
// that runs the pass first; both against the floor of the same iteration.
template <class FloorNs, class Render>
void TimeFrames(benchmark::State& state, FloorNs floorNs, Render render) {
    double frameNs = 0, ratio = 0, ownRatio = 0;
    int runs = 0;
    for (auto _ : state) {
        double base = floorNs();
        double start = CpuNs();
        render(Renderer::Layout::Current);
        double frame = CpuNs() - start;
        start = CpuNs();
        render(Renderer::Layout::Run);
        double own = CpuNs() - start;
        state.SetIterationTime(frame * 1e-9);
        frameNs += frame;
        ratio += frame / base;
        ownRatio += own / base;
        ++runs;
    }
    state.counters["fps"] = 1e9 / (frameNs / runs);
    state.counters["vs_cairo"] = ratio / runs;
    state.counters["vs_cairo_with_layout"] = ownRatio / runs;
}

void BM_RenderFrame(benchmark::State& state) {
    Scene scene(int(state.range(0)), int(state.range(1)));
    Floor floor(scene);
    Renderer renderer;
    renderer.Render();  // warm the texture and glyph caches, as a running game has
    floor.Draw(scene);
    TimeFrames(
        state,
        [&] {
            double start = CpuNs();
            floor.Draw(scene);
            return CpuNs() - start;
        },
        [&](Renderer::Layout layout) { renderer.Render(layout); });
    state.counters["replay_vs_floor"] = ReplayAgainstFloor(renderer, floor, scene);
}

// The sample game run headless to the frame `make snapshot` writes.
struct SampleScreen {
    SampleScreen() {
        zebtest::ConfigureSampleApplication("bench/render_sample");
        LogStream::Instance().SetConsoleEnabled(false);  // the game's own lines are noise here
        Screen::SetResolution(kWidth, kHeight);
        std::string why;
        std::vector<InputEvent> events;
        auto text = ReadWholeFile(zebtest::SampleContentDir() + "/input.jsonl", &why);
        if (text && ParseInputEvents(*text, events, &why)) {
            Input::Install();
            for (auto& e : events) Input::Enqueue(std::move(e));
        }
        World& world = World::Instance();
        world.Reset();
        world.Seed(1);
        world.SetClock({30});
        ScriptKit::InstallFramework();
        world.scenes().AddBuildScene("Main", ScriptKit::BuildStartScene);
        world.scenes().LoadScene("Main");
        for (int frame = 0; frame < 90; ++frame) world.Frame();
        started = ScriptKit::GameManager::startUpOutcome == ScriptKit::StartUpOutcome::Started;
    }
    ~SampleScreen() {
        World& world = World::Instance();
        world.SendApplicationQuit();
        world.Reset();
        ZebFramework::MultiThreadManager::WaitForTasks(std::chrono::seconds(2));
        Input::Reset();
    }
    bool started = false;
};

void BM_SampleScreen(benchmark::State& state) {
    SampleScreen sample;
    if (!sample.started) {
        state.SkipWithError("the sample game did not start");
        return;
    }
    Renderer renderer;
    renderer.Render(kWidth, kHeight);  // warm the caches, as a running game has
    Replay replay(renderer.Record(kWidth, kHeight, Renderer::Layout::Current));
    replay.TimedDraw();
    renderer.Render(kWidth, kHeight, Renderer::Layout::Current);
    if (!replay.Matches(renderer)) {
        state.SkipWithError("the replayed frame differs from the rendered one");
        return;
    }
    TimeFrames(
        state, [&] { return replay.TimedDraw(); },
        [&](Renderer::Layout layout) { renderer.Render(kWidth, kHeight, layout); });
}

// Built once (the framework installs once a process), before the synthetic
// scenes reset the world.
BENCHMARK(BM_SampleScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(400);

// Sprites and labels together, then each alone.
BENCHMARK(BM_RenderFrame)
    ->ArgNames({"sprites", "labels"})
    ->Args({kSprites, kLabels})
    ->Args({kSprites, 0})
    ->Args({0, kLabels})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
