// The software renderer, probed at known pixels: what a scene or canvas puts
// where, what covers what, what clips and what fades. No stored images.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/draw/Renderer.h"
#include "platform/render/Camera.h"
#include "platform/render/Font.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Mesh.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/system/FileRead.h"
#include "platform/toolkit/InputWidgets.h"
#include "platform/toolkit/Layout.h"
#include "platform/toolkit/Selectable.h"
#include "platform/toolkit/Text.h"
#include "platform/toolkit/ToolkitFixture.h"
#include "support/ConsoleCapture.h"
#include "support/TestEnvironment.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;  // inclusive pixels
    bool empty() const { return x1 < 0; }
};

class RendererTest : public toolkit_test::ToolkitTest {
  protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        Screen::SetResolution(640, 360);
    }

    // A solid texture, or one whose pixels come from f(x, y).
    template <class F>
    Texture2D* MakeTexture(int w, int h, F f) {
        auto t = std::make_unique<Texture2D>(w, h, "tex" + std::to_string(textures_.size()));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) t->SetPixel(x, y, f(x, y));
        t->Apply();
        textures_.push_back(std::move(t));
        return textures_.back().get();
    }
    Texture2D* Solid(Color c) {
        return MakeTexture(4, 4, [c](int, int) { return c; });
    }
    Sprite* MakeSprite(Texture2D* t, Vector2 pivot = {0.5f, 0.5f}, float ppu = 100) {
        sprites_.push_back(
            std::make_unique<Sprite>(t, Rect{0, 0, float(t->width()), float(t->height())}, pivot, ppu));
        return sprites_.back().get();
    }
    // An orthographic camera showing 100 pixels per world unit, the origin at the centre.
    Camera* MakeCamera(Color background = {0, 0, 0, 1}) {
        auto* go = GameObject::Create("Main Camera");
        go->set_tag("MainCamera");
        go->transform()->set_position({0, 0, -10});
        auto* cam = go->AddComponent<Camera>();
        cam->orthographicSize = 1.8f;
        cam->backgroundColor = background;
        return cam;
    }
    Color32 At(int x, int y) { return renderer_.PixelAt(x, y); }
    // The pixels for which pred holds.
    template <class P>
    Box Where(P pred) {
        Box b;
        for (int y = 0; y < renderer_.height(); ++y)
            for (int x = 0; x < renderer_.width(); ++x)
                if (pred(renderer_.PixelAt(x, y))) {
                    b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y);
                    b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
                }
        return b;
    }
    void Render() { ASSERT_TRUE(renderer_.Render()); }

    Renderer renderer_;
    std::vector<std::unique_ptr<Texture2D>> textures_;
    std::vector<std::unique_ptr<Sprite>> sprites_;
};

bool IsRed(Color32 c) {
    return c.r > 200 && c.g < 40 && c.b < 40;
}
bool IsGreen(Color32 c) {
    return c.g > 200 && c.r < 40 && c.b < 40;
}
bool IsBlue(Color32 c) {
    return c.b > 200 && c.r < 40 && c.g < 40;
}
bool IsDark(Color32 c) {
    return c.r < 100 && c.g < 100 && c.b < 100;
}
const Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1}, kWhite{1, 1, 1, 1};

TEST_F(RendererTest, BackgroundIsTheMainCamerasColourAndBlackWithoutACamera) {
    Render();
    EXPECT_EQ(At(10, 10), (Color32{0, 0, 0, 255}));
    MakeCamera({0, 0, 1, 1});
    Render();
    EXPECT_EQ(At(10, 10), (Color32{0, 0, 255, 255}));
    EXPECT_EQ(renderer_.width(), 640);
    EXPECT_EQ(renderer_.height(), 360);
}

TEST_F(RendererTest, ImagesFillExactlyTheirRectangles) {
    Canvas* canvas = MakeCanvas();
    Image* plain = MakeGraphic<Image>("plain", canvas->transform(), {100, 50, 100, 50});
    plain->color = kRed;
    Image* textured = MakeGraphic<Image>("textured", canvas->transform(), {300, 200, 40, 20});
    textured->sprite = MakeSprite(Solid(kGreen));
    Render();
    Box red = Where(IsRed);
    EXPECT_EQ(red.x0, 100);
    EXPECT_EQ(red.y0, 50);
    EXPECT_EQ(red.x1, 199);
    EXPECT_EQ(red.y1, 99);
    Box green = Where(IsGreen);
    EXPECT_EQ(green.x0, 300);
    EXPECT_EQ(green.y0, 200);
    EXPECT_EQ(green.x1, 339);
    EXPECT_EQ(green.y1, 219);
    EXPECT_EQ(At(99, 75), (Color32{0, 0, 0, 255}));
}

TEST_F(RendererTest, SlicedFilledAndRawImagesMapTheirTextures) {
    Canvas* canvas = MakeCanvas();
    // A 30x30 texture: a red border 10 pixels wide around a green centre.
    Texture2D* framed = MakeTexture(
        30, 30, [](int x, int y) { return x < 10 || y < 10 || x >= 20 || y >= 20 ? kRed : kGreen; });
    Sprite* frame = MakeSprite(framed);
    frame->set_border({10, 10, 10, 10});
    Image* sliced = MakeGraphic<Image>("sliced", canvas->transform(), {20, 20, 200, 100});
    sliced->sprite = frame;
    sliced->type = Image::Type::Sliced;
    // Filled half way from the left.
    Image* filled = MakeGraphic<Image>("filled", canvas->transform(), {300, 20, 100, 40});
    filled->sprite = MakeSprite(Solid(kBlue));
    filled->type = Image::Type::Filled;
    filled->set_fillAmount(0.5f);
    // A texture red on the left half, blue on the right, shown through its right half only.
    RawImage* raw = MakeGraphic<RawImage>("raw", canvas->transform(), {300, 200, 80, 40});
    raw->texture = MakeTexture(8, 8, [](int x, int) { return x < 4 ? kRed : kBlue; });
    raw->uvRect = {0.5f, 0, 0.5f, 1};
    raw->texture->set_filterMode(FilterMode::Point);
    Render();
    // Borders keep 10 pixels; the centre stretches.
    EXPECT_TRUE(IsRed(At(25, 25))) << "corner";
    EXPECT_TRUE(IsRed(At(25, 70))) << "left edge";
    EXPECT_TRUE(IsRed(At(120, 115))) << "top edge";
    // Bilinear stretching blends a few pixels at the seams: probe well inside.
    EXPECT_TRUE(IsGreen(At(60, 50))) << "inside the border";
    EXPECT_TRUE(IsGreen(At(120, 70))) << "centre";
    EXPECT_TRUE(IsGreen(At(180, 90)));
    EXPECT_TRUE(IsRed(At(215, 115)));
    Box blue = Where([](Color32 c) { return IsBlue(c); });
    EXPECT_TRUE(IsBlue(At(310, 40)));
    EXPECT_FALSE(IsBlue(At(360, 40))) << "the unfilled half";
    EXPECT_TRUE(IsBlue(At(340, 220)));
    EXPECT_TRUE(IsBlue(At(305, 220))) << "the raw image shows only the blue half";
    EXPECT_EQ(Where(IsRed).x1, 219) << "no red from the raw image";
    EXPECT_FALSE(blue.empty());
}

TEST_F(RendererTest, DrawingOrderDecidesWhatIsOnTop) {
    Canvas* low = MakeCanvas("low", 0);
    Canvas* high = MakeCanvas("high", 1);
    MakeGraphic<Image>("red", high->transform(), {100, 100, 100, 100})->color = kRed;
    MakeGraphic<Image>("green", low->transform(), {150, 150, 100, 100})->color = kGreen;
    // Within a canvas the later sibling is on top.
    MakeGraphic<Image>("first", low->transform(), {400, 100, 50, 50})->color = kRed;
    MakeGraphic<Image>("second", low->transform(), {420, 120, 50, 50})->color = kBlue;
    Render();
    EXPECT_TRUE(IsRed(At(175, 175)));
    EXPECT_TRUE(IsBlue(At(430, 130)));
    high->set_sortingOrder(-1);
    Render();
    EXPECT_TRUE(IsGreen(At(175, 175)));
}

TEST_F(RendererTest, MasksClipAndGroupsFade) {
    Canvas* canvas = MakeCanvas();
    RectTransform* viewport = MakeRect("viewport", canvas->transform(), {100, 100, 100, 80});
    viewport->gameObject()->AddComponent<RectMask2D>();
    MakeGraphic<Image>("content", viewport, {-50, -50, 400, 400})->color = kRed;
    RectTransform* faded = MakeRect("faded", canvas->transform(), {300, 100, 50, 50});
    faded->gameObject()->AddComponent<CanvasGroup>()->set_alpha(0.5f);
    MakeGraphic<Image>("white", faded, {0, 0, 50, 50})->color = kWhite;
    Render();
    Box red = Where(IsRed);
    EXPECT_EQ(red.x0, 100);
    EXPECT_EQ(red.y0, 100);
    EXPECT_EQ(red.x1, 199);
    EXPECT_EQ(red.y1, 179);
    Color32 half = At(325, 125);
    EXPECT_NEAR(half.r, 128, 2);
    EXPECT_NEAR(half.g, 128, 2);
}

TEST_F(RendererTest, TextDrawsItsGlyphsInsideItsRectangle) {
    if (!Font::Default()) GTEST_SKIP() << "no system font";
    Canvas* canvas = MakeCanvas();
    MakeGraphic<Image>("paper", canvas->transform(), {0, 0, 640, 360})->color = kWhite;
    auto label = [&](const char* name, Rect r, const char* s) {
        Text* t = MakeGraphic<Text>(name, canvas->transform(), r);
        t->set_text(s);
        t->set_fontSize(32);
        t->color = Color(0, 0, 0, 1);
        return t;
    };
    label("wide", {50, 200, 300, 60}, "WWW");
    label("narrow", {50, 50, 300, 60}, "...");
    Render();
    auto darkIn = [&](Rect r) {
        int n = 0;
        for (int y = int(r.y); y < int(r.yMax()); ++y)
            for (int x = int(r.x); x < int(r.xMax()); ++x) n += IsDark(At(x, y));
        return n;
    };
    int wide = darkIn({50, 200, 300, 60}), narrow = darkIn({50, 50, 300, 60});
    EXPECT_GT(wide, 200);
    EXPECT_GT(narrow, 10);
    EXPECT_GT(wide, 4 * narrow) << "real glyphs: W covers far more than a dot";
    Box dark = Where(IsDark);
    EXPECT_GE(dark.x0, 50);
    EXPECT_GE(dark.y0, 50);
    EXPECT_LE(dark.y1, 259);
    // Upper left alignment: ink near the top of the rectangle, not the bottom.
    EXPECT_GT(darkIn({50, 230, 300, 30}), darkIn({50, 200, 300, 30}));
}

TEST_F(RendererTest, SelectableStatesTintTheirTargetGraphic) {
    Canvas* canvas = MakeCanvas();
    Image* face = MakeGraphic<Image>("face", canvas->transform(), {100, 100, 100, 50});
    face->color = Color(1, 1, 0.5f, 1);
    auto* button = face->gameObject()->AddComponent<Button>();
    button->colors.normalColor = Color(0.5f, 1, 1, 1);
    button->colors.disabledColor = Color(1, 0.2f, 1, 1);
    button->colors.colorMultiplier = 1;
    Render();
    // Graphic colour times the state's colour.
    EXPECT_NEAR(At(150, 125).r, 128, 2);
    EXPECT_NEAR(At(150, 125).g, 255, 1);
    EXPECT_NEAR(At(150, 125).b, 128, 2);
    button->set_interactable(false);
    Render();
    EXPECT_NEAR(At(150, 125).r, 255, 1);
    EXPECT_NEAR(At(150, 125).g, 51, 2);
    EXPECT_NEAR(At(150, 125).b, 128, 2);
    // A multiplier brightens, kept within full.
    button->set_interactable(true);
    button->colors.colorMultiplier = 4;
    Render();
    EXPECT_NEAR(At(150, 125).r, 255, 1);
    EXPECT_EQ(face->color, Color(1, 1, 0.5f, 1)) << "the graphic's own colour stays";
}

TEST_F(RendererTest, TiledImagesRepeatTheSpriteAtItsOwnSize) {
    Canvas* canvas = MakeCanvas();
    // 20 x 10 pixels: red left half, blue right half; at 100 pixels a unit
    // one tile is 20 x 10 canvas units.
    Sprite* sp = MakeSprite(MakeTexture(20, 10, [](int x, int) { return x < 10 ? kRed : kBlue; }));
    Image* tiled = MakeGraphic<Image>("tiled", canvas->transform(), {100, 100, 50, 25});
    tiled->sprite = sp;
    tiled->type = Image::Type::Tiled;
    Render();
    for (int x : {102, 122, 142}) EXPECT_TRUE(IsRed(At(x, 105))) << x;
    for (int x : {115, 135}) EXPECT_TRUE(IsBlue(At(x, 105))) << x;
    EXPECT_TRUE(IsRed(At(102, 122))) << "the second row starts over";
    // Cut at the rectangle: the third column's blue half is outside it.
    EXPECT_TRUE(IsRed(At(148, 105)));
    Box drawn = Where([](Color32 c) { return IsRed(c) || IsBlue(c); });
    EXPECT_EQ(drawn.x0, 100);
    EXPECT_EQ(drawn.y0, 100);
    EXPECT_EQ(drawn.x1, 149);
    EXPECT_EQ(drawn.y1, 124);
}

// What a tiled image draws and what its alpha hit test catches, pixel by
// pixel: an 8 x 8 sprite at 50 pixels a unit (2 canvas units a pixel) with a
// 2-pixel opaque green frame around a clear middle crossed by one red row
// and column, over a blue image that takes whatever passes.
TEST_F(RendererTest, TiledImagesDrawWhereTheirAlphaHitTestCatches) {
    MakeEventSystem();
    Canvas* canvas = MakeCanvas();
    Image* behind = MakeGraphic<Image>("behind", canvas->transform(), {0, 0, 640, 360});
    behind->color = kBlue;
    Texture2D* tex = MakeTexture(8, 8, [](int x, int y) {
        if (x < 2 || y < 2 || x >= 6 || y >= 6) return kGreen;
        return x == 2 || y == 2 ? kRed : Color(0, 0, 0, 0);
    });
    tex->set_filterMode(FilterMode::Point);
    Sprite* sp = MakeSprite(tex, {0.5f, 0.5f}, 50);
    sp->set_border({2, 2, 2, 2});
    Image* tiled = MakeGraphic<Image>("tiled", canvas->transform(), {100, 100, 60, 44});
    tiled->sprite = sp;
    tiled->type = Image::Type::Tiled;
    tiled->alphaHitTestMinimumThreshold = 0.5f;
    auto hits = [&](int x, int y) {
        auto all = EventSystem::current()->RaycastAll({x + 0.5f, y + 0.5f});
        return !all.empty() && all[0].gameObject.get() == tiled->gameObject();
    };
    auto agree = [&](const char* what) {
        int mismatches = 0;
        for (int y = 96; y < 148; ++y)
            for (int x = 96; x < 164; ++x)
                if (IsBlue(At(x, y)) == hits(x, y) && ++mismatches < 5)
                    ADD_FAILURE() << what << ": drawn and hit disagree at " << x << "," << y;
        EXPECT_EQ(mismatches, 0) << what;
    };
    Render();
    agree("with the centre");
    // The frame is kept on all four sides, 4 units wide, not tiled.
    for (auto [x, y] : {std::pair{100, 120}, {103, 120}, {156, 120}, {159, 120}, {130, 100}, {130, 143}})
        EXPECT_TRUE(IsGreen(At(x, y))) << x << "," << y;
    EXPECT_TRUE(IsBlue(At(104 + 3, 104 + 3))) << "the centre's clear middle";
    // The centre repeats its 4 x 4 pixels every 8 units from the frame's inner corner.
    for (int x : {104, 112, 120, 152}) EXPECT_TRUE(IsRed(At(x, 130))) << x;
    for (int y : {104, 112, 136}) EXPECT_TRUE(IsRed(At(130, y))) << y;
    EXPECT_TRUE(IsBlue(At(154, 130))) << "clear between the red lines";
    tiled->fillCenter = false;
    Render();
    agree("without the centre");
    EXPECT_TRUE(IsBlue(At(104, 130)));
    EXPECT_TRUE(IsGreen(At(101, 130)));
    // Borders wider than the rectangle shrink in proportion on both sides.
    tiled->rectTransform()->set_sizeDelta({6, 44});
    tiled->fillCenter = true;
    Render();
    agree("narrower than its borders");
    EXPECT_TRUE(IsGreen(At(100, 120)));
    EXPECT_TRUE(IsGreen(At(105, 120)));
}

TEST_F(RendererTest, ALabelsNewTextAndColourShowInTheNextFrame) {
    if (!Font::Default()) GTEST_SKIP() << "no system font";
    Canvas* canvas = MakeCanvas();
    MakeGraphic<Image>("paper", canvas->transform(), {0, 0, 640, 360})->color = kWhite;
    Text* t = MakeGraphic<Text>("label", canvas->transform(), {50, 50, 500, 60});
    t->set_fontSize(32);
    t->color = Color(0, 0, 0, 1);
    t->set_text("W");
    Render();
    Box one = Where(IsDark);
    t->set_text("WWWW");
    Render();
    Box four = Where(IsDark);
    EXPECT_GT(four.x1, one.x1 + 50) << "the kept glyph runs follow the text";
    t->color = Color(1, 0, 0, 1);
    Render();
    EXPECT_TRUE(Where(IsDark).empty());
    EXPECT_FALSE(Where(IsRed).empty());
    t->set_text("W W W W");
    t->verticalOverflow = VerticalWrapMode::Overflow;
    Render();
    Box wide = Where(IsRed);
    t->rectTransform()->set_sizeDelta({40, 60});  // narrower: the text wraps onto more lines
    Render();
    Box narrow = Where(IsRed);
    EXPECT_GT(narrow.y1 - narrow.y0, wide.y1 - wide.y0 + 40);
}

TEST_F(RendererTest, SpritesAreTintedFlippedAndSortedByLayerThenOrder) {
    MakeCamera();
    // Left half red, right half blue: 100 x 100 pixels, one world unit.
    Texture2D* halves = MakeTexture(100, 100, [](int x, int) { return x < 50 ? kRed : kBlue; });
    auto place = [&](const char* name, Vector3 at, Sprite* s) {
        auto* go = GameObject::Create(name);
        go->transform()->set_position(at);
        auto* sr = go->AddComponent<SpriteRenderer>();
        sr->sprite = s;
        return sr;
    };
    SpriteRenderer* plain = place("plain", {-2, 0, 0}, MakeSprite(halves));
    // Bottom half green, top half white: rows count from the bottom.
    Texture2D* updown = MakeTexture(100, 100, [](int, int y) { return y < 50 ? kGreen : kWhite; });
    place("updown", {-2, 1.2f, 0}, MakeSprite(updown));
    SpriteRenderer* flipped = place("flipped", {0, 0, 0}, MakeSprite(halves));
    flipped->flipX = true;
    // Solid textures are 4 pixels: 4 pixels per unit makes them a unit wide too.
    SpriteRenderer* tinted = place("tinted", {2, 0, 0}, MakeSprite(Solid(kWhite), {0.5f, 0.5f}, 4));
    tinted->color = kGreen;
    // Overlapping: layer 1 (red) over layer 0 (blue) whatever their orders.
    SpriteRenderer* top = place("top", {0, 1.2f, 0}, MakeSprite(Solid(kRed), {0.5f, 0.5f}, 4));
    top->sortingLayer = 1;
    SpriteRenderer* under = place("under", {0.3f, 1.2f, 0}, MakeSprite(Solid(kBlue), {0.5f, 0.5f}, 4));
    under->sortingOrder = 10;
    Render();
    // World (x, y) is pixel (320 + 100x, 180 + 100y).
    EXPECT_TRUE(IsRed(At(100, 180)));
    EXPECT_TRUE(IsBlue(At(140, 180)));
    EXPECT_TRUE(IsGreen(At(120, 260)));
    EXPECT_EQ(At(120, 340), (Color32{255, 255, 255, 255}));
    EXPECT_TRUE(IsBlue(At(300, 180))) << "flipped: blue on the left";
    EXPECT_TRUE(IsRed(At(340, 180)));
    EXPECT_TRUE(IsGreen(At(520, 180))) << "white tinted green";
    EXPECT_EQ(Where(IsGreen).x1, 569);
    EXPECT_EQ(Where(IsGreen).y1, 299) << "the updown sprite's green half ends half way up";
    EXPECT_EQ(Where(IsGreen).x0, 70);
    EXPECT_TRUE(IsRed(At(345, 300))) << "higher layer on top";
    EXPECT_TRUE(IsBlue(At(375, 300)));
    (void)plain;
}

TEST_F(RendererTest, LinesAndMeshBoundsAreProjected) {
    MakeCamera();
    auto* lineGo = GameObject::Create("line");
    auto* line = lineGo->AddComponent<LineRenderer>();
    line->SetPositions({{-2, -1, 0}, {2, -1, 0}});
    line->startWidth = line->endWidth = 0.1f;
    line->startColor = line->endColor = kGreen;
    auto* cube = GameObject::Create("cube");
    cube->transform()->set_position({1, 0.5f, 0});
    auto mesh = std::make_shared<Mesh>();
    mesh->vertices = {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
    cube->AddComponent<MeshFilter>()->mesh = mesh;
    cube->AddComponent<MeshRenderer>();
    Render();
    EXPECT_TRUE(IsGreen(At(320, 80)));
    EXPECT_TRUE(IsGreen(At(150, 82)));
    EXPECT_FALSE(IsGreen(At(320, 90))) << "10 pixels wide, no more";
    Box grey = Where([](Color32 c) { return c.r > 150 && c.r == c.g && c.g == c.b; });
    EXPECT_EQ(grey.x0, 370);
    EXPECT_EQ(grey.x1, 469);
    EXPECT_EQ(grey.y0, 180);
    EXPECT_EQ(grey.y1, 279);
}

TEST_F(RendererTest, ParticlesArePointsWhereTheyAre) {
    MakeCamera();
    auto* go = GameObject::Create("sparks");
    go->transform()->set_position({1, 1, 0});
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->main.startSpeed = 0;
    ps->Emit(1);
    Render();
    EXPECT_EQ(At(420, 280), (Color32{255, 255, 255, 255}));
    Box white = Where([](Color32 c) { return c.r == 255 && c.g == 255 && c.b == 255; });
    EXPECT_LE(white.x1 - white.x0, 3);
    EXPECT_GE(white.x0, 417);
}

TEST_F(RendererTest, ParticlesWithARendererAreSquaresOfTheirSizeAndColour) {
    MakeCamera();
    auto emit = [&](const char* name, Vector3 at, float size, Color color) {
        auto* go = GameObject::Create(name);
        go->transform()->set_position(at);
        auto* ps = go->AddComponent<ParticleSystem>();
        ps->main.startSpeed = 0;
        ps->main.startSize = size;
        ps->main.startColor = color;
        ps->Emit(1);
        return go->AddComponent<ParticleSystemRenderer>();
    };
    // Plain: 0.2 units is 20 pixels, centred on (420, 280).
    emit("squares", {1, 1, 0}, 0.2f, kGreen);
    // Textured: the material's main texture, left half red, right half blue,
    // tinted by the particle's colour (white keeps it).
    Material material(static_cast<Shader*>(nullptr));
    material.set_mainTexture(MakeTexture(10, 10, [](int x, int) { return x < 5 ? kRed : kBlue; }));
    ParticleSystemRenderer* textured = emit("textured", {-1, -1, 0}, 0.4f, kWhite);
    textured->sharedMaterial = &material;
    // Over a sprite because of its order, though the sprite comes later.
    ParticleSystemRenderer* over = emit("over", {1, -1, 0}, 0.2f, kRed);
    over->sortingOrder = 1;
    auto* under = GameObject::Create("under");
    under->transform()->set_position({1, -1, 0});
    under->AddComponent<SpriteRenderer>()->sprite = MakeSprite(Solid(kBlue), {0.5f, 0.5f}, 4);
    // A disabled renderer shows nothing, not even points.
    emit("off", {-1, 1, 0}, 0.2f, kWhite)->enabled = false;
    Render();
    Box green = Where(IsGreen);
    EXPECT_EQ(green.x0, 410);
    EXPECT_EQ(green.x1, 429);
    EXPECT_EQ(green.y0, 270);
    EXPECT_EQ(green.y1, 289);
    Box red = Where(IsRed);
    EXPECT_EQ(red.x0, 200) << "the texture's left half on the left";
    EXPECT_TRUE(IsBlue(At(235, 80)));
    EXPECT_TRUE(IsRed(At(205, 80)));
    EXPECT_EQ(red.y0, 60);
    EXPECT_EQ(red.y1, 99);
    EXPECT_TRUE(IsRed(At(420, 80))) << "order 1 over the sprite";
    EXPECT_TRUE(IsBlue(At(445, 80))) << "the sprite is larger";
    EXPECT_TRUE(IsDark(At(220, 280))) << "disabled";
}

TEST_F(RendererTest, ADirectRenderLaysOutWhatChangedSinceTheFrame) {
    Canvas* canvas = MakeCanvas();
    RectTransform* panel = MakeRect("panel", canvas->transform(), {0, 0, 200, 200});
    auto* group = panel->gameObject()->AddComponent<VerticalLayoutGroup>();
    group->childControlWidth = group->childControlHeight = false;
    group->childForceExpandWidth = group->childForceExpandHeight = false;
    MakeGraphic<Image>("red", panel, {0, 0, 20, 20})->color = kRed;
    Render();
    EXPECT_EQ(Where(IsRed).x0, 0);
    group->padding.left = 50;
    // The frame loop's pass is the one that counts for Current: the old place.
    ASSERT_TRUE(renderer_.Render(Renderer::Layout::Current));
    EXPECT_EQ(Where(IsRed).x0, 0);
    Render();
    EXPECT_EQ(Where(IsRed).x0, 50);
    EXPECT_EQ(Where(IsRed).x1, 69);
}

TEST_F(RendererTest, PngsAreWrittenAndDecodeBack) {
    MakeCamera({0, 1, 0, 1});
    Canvas* canvas = MakeCanvas();
    MakeGraphic<Image>("red", canvas->transform(), {0, 0, 10, 10})->color = kRed;
    Render();
    fs::path dir = zebtest::TempDir("platform/draw/png");
    std::string file = (dir / "shot.png").string();
    std::string error;
    ASSERT_TRUE(renderer_.WritePng(file, &error)) << error;
    Texture2D back(1, 1);
    ASSERT_TRUE(back.LoadImage(ReadWholeFile(file).value_or(""), &error)) << error;
    ASSERT_EQ(back.width(), 640);
    ASSERT_EQ(back.height(), 360);
    // Texture rows run from the bottom, as the screen's do.
    EXPECT_EQ(back.GetPixel32(5, 5), (Color32{255, 0, 0, 255}));
    EXPECT_EQ(back.GetPixel32(5, 300), (Color32{0, 255, 0, 255}));

    EXPECT_FALSE(renderer_.WritePng((dir / "missing" / "shot.png").string(), &error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
    EXPECT_FALSE(renderer_.Render(0, 10));
    EXPECT_FALSE(renderer_.Render(20000, 10));
}

// A texture that failed to decode and a font FreeType cannot read show as
// magenta boxes where they would be, each said once however often drawn.
TEST_F(RendererTest, UndecodableTexturesAndUnreadableFontsShowMagentaSaidOnce) {
    zeb::test::ConsoleCapture console;
    Canvas* canvas = MakeCanvas();
    Texture2D* broken = Solid(kGreen);
    std::string error;
    ASSERT_FALSE(broken->LoadImage("not an image", &error));
    MakeGraphic<RawImage>("raw", canvas->transform(), {10, 10, 20, 20})->texture = broken;
    // The sniffed header of a TrueType font and nothing behind it.
    std::string header("\x00\x01\x00\x00", 4);
    std::unique_ptr<Font> font = Font::FromData("Husk", header + std::string(64, '\0'));
    ASSERT_NE(font, nullptr);
    Text* text = MakeGraphic<Text>("label", canvas->transform(), {100, 10, 80, 30});
    text->font = font.get();
    text->set_text("Hello");
    Render();
    Render();
    auto magenta = [](Color32 c) { return c.r == 255 && c.g == 0 && c.b == 255; };
    EXPECT_TRUE(magenta(At(20, 20))) << "not the green it had before";
    EXPECT_TRUE(magenta(At(140, 25)));
    Box box = Where(magenta);
    EXPECT_EQ(box.x0, 10);
    EXPECT_EQ(box.x1, 179);
    EXPECT_EQ(box.y0, 10);
    EXPECT_EQ(box.y1, 39);
    EXPECT_EQ(console.Count("failed to decode: not a PNG or JPEG image"), 1u);
    EXPECT_EQ(console.Count("font \"Husk\" cannot be read"), 1u);
    // Pixels applied again are what it shows.
    broken->Apply();
    Render();
    EXPECT_TRUE(IsGreen(At(20, 20)));
}

TEST_F(RendererTest, TexturesWithoutPixelsShowMagenta) {
    Canvas* canvas = MakeCanvas();
    // A render texture has no pixels in memory.
    RenderTexture rt(8, 8, 0);
    RawImage* raw = MakeGraphic<RawImage>("raw", canvas->transform(), {50, 10, 20, 20});
    raw->texture = &rt;
    Render();
    Color32 c = At(60, 20);
    EXPECT_EQ(c.r, 255);
    EXPECT_EQ(c.g, 0);
    EXPECT_EQ(c.b, 255);
}

// A camera-space canvas draws where its pointers hit: through its camera,
// canvas units times the scale factor in pixels.
TEST_F(RendererTest, CameraCanvasesDrawThroughTheirCamera) {
    auto* camGo = GameObject::Create("UICamera");
    camGo->transform()->set_position({4, -3, 9});
    camGo->transform()->set_eulerAngles({0, 0, 0});
    auto* cam = camGo->AddComponent<Camera>();
    cam->orthographic = false;
    cam->clearFlags = CameraClearFlags::Depth;
    Canvas* canvas = MakeCanvas();
    canvas->renderMode = RenderMode::ScreenSpaceCamera;
    canvas->worldCamera = cam;
    canvas->planeDistance = 30;
    Image* img = MakeGraphic<Image>("img", canvas->transform(), {100, 50, 100, 50});
    img->color = kRed;
    Render();
    Box red = Where(IsRed);
    EXPECT_NEAR(red.x0, 100, 1);
    EXPECT_NEAR(red.y0, 50, 1);
    EXPECT_NEAR(red.x1, 199, 1);
    EXPECT_NEAR(red.y1, 99, 1);
}

// A focused input field shows its selection under the label and its caret.
TEST_F(RendererTest, FocusedInputFieldsShowCaretAndSelection) {
    Canvas* canvas = MakeCanvas();
    MakeGraphic<Image>("back", canvas->transform(), {0, 0, 640, 360})->color = kWhite;
    auto* field = MakeGraphic<Image>("field", canvas->transform(), {50, 100, 300, 40})
                      ->gameObject()
                      ->AddComponent<InputField>();
    field->textComponent = MakeGraphic<Text>("label", field->transform(), {0, 0, 300, 40});
    field->textComponent->color = Color{0, 0, 0, 1};
    field->set_text("abc");
    field->selectionColor = kBlue;
    field->caretColor = kRed;
    field->caretBlinkRate = 0;
    field->onFocusSelectAll = true;
    field->ActivateInputField();
    Render();
    Box blue = Where(IsBlue);
    ASSERT_FALSE(blue.empty()) << "the whole text selected";
    EXPECT_NEAR(blue.x0, 50, 2);
    // The caret is a pixel wide at a place between glyphs: partly covered
    // pixels are reddish on the white.
    auto reddish = [](Color32 c) { return c.r > 200 && c.g < 200 && c.r - c.g > 50; };
    EXPECT_TRUE(Where(reddish).empty()) << "no caret while selecting";
    field->set_caretPosition(1);
    Render();
    EXPECT_TRUE(Where(IsBlue).empty());
    Box caret = Where(reddish);
    ASSERT_FALSE(caret.empty());
    EXPECT_NEAR(caret.x0, 50 + field->CaretRect().x, 1);
    EXPECT_LE(caret.x1 - caret.x0, 1) << "one pixel wide";
    field->DeactivateInputField();
    Render();
    EXPECT_TRUE(Where(reddish).empty()) << "no caret once the edit ends";
}

}  // namespace
