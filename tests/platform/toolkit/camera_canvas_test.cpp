// Camera-space canvases seen through their world camera (pointers, local
// points, masks, the drawing matrix) and images that catch pointers only
// where their sprite is opaque enough.
#include <cmath>

#include "ToolkitFixture.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"
#include "platform/render/Texture.h"
#include "support/ConsoleCapture.h"

namespace toolkit_test {
namespace {

struct ClickCount : Behaviour, IPointerClickHandler {
    const char* TypeName() const override { return "ClickCount"; }
    int clicks = 0;
    void OnPointerClick(PointerEventData&) override { ++clicks; }
};

class CameraCanvasTest : public ToolkitTest, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        MakeEventSystem();
        // A turned camera away from the origin: nothing lines up with screen pixels by chance.
        auto* camGo = GameObject::Create("UICamera");
        cam = camGo->AddComponent<Camera>();
        cam->orthographic = GetParam();
        cam->orthographicSize = 3;
        camGo->transform()->set_position({5, -2, 7});
        camGo->transform()->set_eulerAngles({20, 130, 10});
        canvas = MakeCanvas();
        canvas->renderMode = RenderMode::ScreenSpaceCamera;
        canvas->planeDistance = 40;
        canvas->worldCamera = cam;
        canvas->set_scaleFactor(2);
        Canvas::UpdateCanvases();
    }
    Camera* cam = nullptr;
    Canvas* canvas = nullptr;
};

TEST_P(CameraCanvasTest, StandsInFrontOfItsCameraAndMapsUnitsToPixels) {
    Transform* ct = cam->transform();
    EXPECT_LT(glm::length(canvas->transform()->position() - (ct->position() + ct->forward() * 40.0f)), 1e-3f);
    EXPECT_LT(glm::length(canvas->transform()->forward() - ct->forward()), 1e-5f);
    // A rectangle at canvas units (100, 50) to (200, 100) shows at twice that in pixels.
    auto* img = MakeGraphic("Img", canvas->transform(), {100, 50, 100, 50});
    auto corners = img->rectTransform()->GetWorldCorners();
    const Vector2 screen(1280, 720);
    auto lowerLeft = cam->WorldToScreenPoint(corners[0], screen);
    auto upperRight = cam->WorldToScreenPoint(corners[2], screen);
    ASSERT_TRUE(lowerLeft && upperRight);
    EXPECT_NEAR(lowerLeft->x, 200, 1e-2f);
    EXPECT_NEAR(lowerLeft->y, 100, 1e-2f);
    EXPECT_NEAR(upperRight->x, 400, 1e-2f);
    EXPECT_NEAR(upperRight->y, 200, 1e-2f);
    // The drawing matrix agrees with the camera on the canvas's plane.
    Vector3 drawn(canvas->WorldToScreenMatrix() * Vector4(corners[2], 1));
    EXPECT_NEAR(drawn.x, 400, 1e-2f);
    EXPECT_NEAR(drawn.y, 200, 1e-2f);
}

TEST_P(CameraCanvasTest, PointersAndLocalPointsGoThroughTheCamera) {
    auto* img = MakeGraphic("Button", canvas->transform(), {100, 50, 100, 50});
    auto* clicks = img->gameObject()->AddComponent<ClickCount>();
    Vector2 local;
    ASSERT_TRUE(ScreenPointToLocalPointInRectangle(*img->rectTransform(), {260, 130}, cam, local));
    EXPECT_NEAR(local.x, 30, 1e-2f);
    EXPECT_NEAR(local.y, 15, 1e-2f);
    EXPECT_TRUE(RectangleContainsScreenPoint(*img->rectTransform(), {390, 190}, cam));
    EXPECT_FALSE(RectangleContainsScreenPoint(*img->rectTransform(), {410, 190}, cam));
    EXPECT_FALSE(RectangleContainsScreenPoint(*img->rectTransform(), {260, 130}))
        << "without the camera the pixel misses the rectangle far away in the world";
    EXPECT_TRUE(img->Raycast({260, 130})) << "a graphic finds its canvas's camera";

    auto hits = EventSystem::current()->RaycastAll({260, 130});
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].eventCamera.get(), cam);
    Tap(260, 130);
    EXPECT_EQ(clicks->clicks, 1);
    Tap(600, 130);
    EXPECT_EQ(clicks->clicks, 1);
    const PointerEventData* data = EventSystem::current()->GetPointerData(0);
    ASSERT_NE(data, nullptr);

    // A mask cuts in pixels too: the right half of the button lies outside it.
    auto* mask = MakeRect("Mask", canvas->transform(), {100, 50, 50, 50});
    mask->gameObject()->AddComponent<RectMask2D>();
    img->rectTransform()->SetParent(mask, true);
    Rect clip = mask->gameObject()->GetComponent<RectMask2D>()->ScreenRect();
    EXPECT_NEAR(clip.x, 200, 1e-2f);
    EXPECT_NEAR(clip.width, 100, 1e-2f);
    EXPECT_EQ(EventSystem::current()->RaycastAll({260, 130}).size(), 1u);
    EXPECT_TRUE(EventSystem::current()->RaycastAll({340, 130}).empty());
}

INSTANTIATE_TEST_SUITE_P(Projections, CameraCanvasTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Orthographic" : "Perspective"; });

TEST_F(ToolkitTest, CameraCanvasWithoutACameraIsPlacedLikeAnOverlay) {
    auto* canvas = MakeCanvas();
    canvas->renderMode = RenderMode::ScreenSpaceCamera;
    Canvas::UpdateCanvases();
    EXPECT_EQ(canvas->eventCamera(), nullptr);
    EXPECT_EQ(canvas->transform()->position(), Vector3(640, 360, 0));
    auto* cam = GameObject::Create("Cam")->AddComponent<Camera>();
    cam->set_enabled(false);
    canvas->worldCamera = cam;
    EXPECT_EQ(canvas->eventCamera(), nullptr) << "a disabled camera is no event camera";
    canvas->renderMode = RenderMode::ScreenSpaceOverlay;
    cam->set_enabled(true);
    EXPECT_EQ(canvas->eventCamera(), nullptr) << "an overlay ignores worldCamera";
}

TEST_F(ToolkitTest, ACanvasCarryingItsOwnCameraStaysPut) {
    auto* canvas = MakeCanvas();
    auto* camGo = GameObject::Create("GuiCamera");
    camGo->transform()->SetParent(canvas->transform(), false);
    camGo->transform()->set_localPosition({0, 0, -100});
    auto* cam = camGo->AddComponent<Camera>();
    canvas->renderMode = RenderMode::ScreenSpaceCamera;
    canvas->worldCamera = cam;
    Canvas::UpdateCanvases();
    const Vector3 placed = canvas->transform()->position();
    for (int i = 0; i < 3; ++i) Canvas::UpdateCanvases();
    EXPECT_EQ(canvas->transform()->position(), placed) << "not carried off by its own camera";
    EXPECT_NEAR(canvas->transform()->localScale().x, cam->UnitsPerPixel(100, {1280, 720}), 1e-6f);
}

// A 4 x 4 texture whose left half is clear and right half opaque, except a
// half-opaque pixel; nine-slice frames are clear inside their border.
class AlphaHitTest : public ToolkitTest {
  protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        MakeEventSystem();
        canvas = MakeCanvas();
        texture = std::make_unique<Texture2D>(4, 4, "halves");
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) texture->SetPixel(x, y, Color{1, 1, 1, x < 2 ? 0.0f : 1.0f});
        texture->SetPixel(3, 3, Color{1, 1, 1, 0.5f});
        sprite = std::make_unique<Sprite>(texture.get(), Rect{0, 0, 4, 4}, Vector2(0.5f));
        behind = MakeGraphic("Behind", canvas->transform(), {0, 0, 1280, 720});
        image = MakeGraphic("Image", canvas->transform(), {100, 100, 400, 400});
        image->sprite = sprite.get();
    }
    GameObject* Top(Vector2 p) {
        auto hits = EventSystem::current()->RaycastAll(p);
        return hits.empty() ? nullptr : hits[0].gameObject.get();
    }
    Canvas* canvas = nullptr;
    std::unique_ptr<Texture2D> texture;
    std::unique_ptr<Sprite> sprite;
    Image* behind = nullptr;
    Image* image = nullptr;
};

TEST_F(AlphaHitTest, ThresholdAgainstTheSpritePixelUnderThePointer) {
    struct Case {
        float threshold;
        Vector2 point;
        bool hitsImage;
    };
    const Case cases[] = {
        {0, {150, 150}, true},                                 // no test: the whole rectangle
        {0.1f, {150, 150}, false},                             // clear pixel: passes to what is behind
        {0.1f, {450, 150}, true},                              // opaque pixel
        {0.5f, {450, 450}, true},                              // exactly the threshold
        {0.6f, {450, 450}, false},                             // the half-opaque corner is not enough
        {1.0f, {450, 150}, true},  {1.5f, {450, 150}, false},  // above 1: never
    };
    for (const Case& c : cases) {
        image->alphaHitTestMinimumThreshold = c.threshold;
        EXPECT_EQ(Top(c.point), c.hitsImage ? image->gameObject() : behind->gameObject())
            << "threshold " << c.threshold << " at " << c.point.x << "," << c.point.y;
    }
    // Preserved aspect narrows the drawn sprite: the same pixel maps elsewhere.
    image->alphaHitTestMinimumThreshold = 0.5f;
    image->rectTransform()->set_sizeDelta({800, 400});  // x 100..900
    EXPECT_EQ(Top({450, 150}), behind->gameObject()) << "stretched: the clear left half";
    image->preserveAspect = true;  // drawn 400 wide from the pivot's side: x 100..500
    EXPECT_EQ(Top({450, 150}), image->gameObject()) << "the opaque right half of the drawn sprite";
}

TEST_F(AlphaHitTest, SlicedAndTiledFollowTheDrawing) {
    // A frame: a one-pixel opaque border around a clear middle.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            texture->SetPixel(x, y, Color{1, 1, 1, (x == 0 || y == 0 || x == 3 || y == 3) ? 1.0f : 0.0f});
    sprite->set_border({1, 1, 1, 1});
    image->type = Image::Type::Sliced;
    image->alphaHitTestMinimumThreshold = 0.5f;
    EXPECT_EQ(Top({100.5f, 300}), image->gameObject()) << "the border keeps its one pixel";
    EXPECT_EQ(Top({102, 300}), behind->gameObject()) << "just inside the border: the clear middle";
    EXPECT_EQ(Top({499.5f, 499.5f}), image->gameObject());

    image->type = Image::Type::Tiled;  // the border kept, the clear middle repeated inside it
    EXPECT_EQ(Top({100.5f, 300}), image->gameObject()) << "the left border, once";
    EXPECT_EQ(Top({499.5f, 300}), image->gameObject()) << "the right border, once";
    EXPECT_EQ(Top({104.5f, 106}), behind->gameObject()) << "no tile edges inside the border";
    sprite->set_border({0, 0, 0, 0});  // now 4-unit tiles from the lower left
    EXPECT_EQ(Top({104.5f, 106}), image->gameObject()) << "a tile's left edge";
    EXPECT_EQ(Top({105.5f, 105.5f}), behind->gameObject()) << "a tile's clear middle";
}

// A tiled image's mesh repeats the tiles the renderer draws: every quad's
// texture coordinates are the sprite pixels the hit test finds there, and the
// quads cover the rectangle (less the centre without fillCenter) once.
TEST_F(AlphaHitTest, ATiledMeshIsWhatIsDrawnAndHit) {
    image->type = Image::Type::Tiled;
    image->rectTransform()->set_sizeDelta({41.5f, 39});  // the last tiles cut
    struct Case {
        Vector4 border;
        bool fillCenter;
        float coveredArea;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, true, 41.5f * 39},
        {{1, 1, 1, 1}, true, 41.5f * 39},
        {{1, 1, 1, 1}, false, 41.5f * 39 - 39.5f * 37},
        {{1, 0, 2, 0}, true, 41.5f * 39},
    };
    for (const Case& c : cases) {
        sprite->set_border(c.border);
        image->fillCenter = c.fillCenter;
        const auto mesh = image->GetMesh();
        ASSERT_EQ(mesh.size() % 6, 0u);
        float area = 0;
        for (std::size_t q = 0; q < mesh.size(); q += 6) {
            const UIVertex& lo = mesh[q];
            const UIVertex& hi = mesh[q + 2];
            area += (hi.position.x - lo.position.x) * (hi.position.y - lo.position.y);
            const Vector2 centre = (Vector2(lo.position) + Vector2(hi.position)) * 0.5f;
            const Vector2 uv = (lo.uv0 + hi.uv0) * 0.5f * 4.0f;  // the texture is 4 x 4
            const auto pixel = image->SpritePixelAt(centre);
            ASSERT_TRUE(pixel) << "a quad where nothing is drawn";
            EXPECT_NEAR(uv.x, pixel->x, 1e-3f) << "quad " << q / 6;
            EXPECT_NEAR(uv.y, pixel->y, 1e-3f) << "quad " << q / 6;
        }
        EXPECT_NEAR(area, c.coveredArea, 1.0f);
    }
    // Far more tiles than a mesh holds: one stretched quad per part.
    sprite->set_border({0, 0, 0, 0});
    image->rectTransform()->set_sizeDelta({4000, 4000});
    EXPECT_EQ(image->GetMesh().size(), 6u);
}

TEST_F(AlphaHitTest, ATextureWithoutPixelsIsHitEverywhereWithOneError) {
    Texture2D empty(0, 0, "gpu-only");
    Sprite s(&empty, Rect{0, 0, 4, 4}, Vector2(0.5f));
    image->sprite = &s;
    image->alphaHitTestMinimumThreshold = 0.5f;
    zeb::test::ConsoleCapture console;
    EXPECT_EQ(Top({150, 150}), image->gameObject());
    EXPECT_EQ(Top({160, 150}), image->gameObject());
    EXPECT_EQ(console.Count("has no pixels in memory", LogType::Error), 1u);
    image->sprite = nullptr;
}

}  // namespace
}  // namespace toolkit_test
