// RectTransform placement, canvases fitted to the screen, scaling and
// group state.
#include <cmath>

#include <glm/gtc/epsilon.hpp>

#include "ToolkitFixture.h"
#include "platform/core/TypeRegistry.h"
#include "platform/toolkit/RectTransform.h"

namespace toolkit_test {
namespace {

// These tests set anchors, pivots, sizes, scales and group flags, then compare rects, local
// positions and world corners with values worked out by hand. Changes to a RectTransform or its
// parent show at once in what is read back, whereas a new screen size or a CanvasScaler is checked
// only after a frame has run. Tests that need screen coordinates build on a root canvas of 1280 by
// 720, whose world units match screen pixels. Near allows for rounding where positions come out of
// float arithmetic; other comparisons are exact.
bool Near(Vector2 a, Vector2 b, float eps = 1e-3f) {
    return glm::all(glm::epsilonEqual(a, b, eps));
}

TEST_F(ToolkitTest, AddingRectTransformReplacesTransformInPlace) {
    auto* parent = GameObject::Create("P");
    auto* child = GameObject::Create("C");
    auto* go = GameObject::Create("Middle");
    go->transform()->SetParent(parent->transform(), false);
    child->transform()->SetParent(go->transform(), false);
    // Set before the component is added, so that the test can tell whether the position is carried
    // over.
    go->transform()->set_localPosition({3, 4, 5});
    auto* rt = go->AddComponent<RectTransform>();
    // The new transform has to take over every link to the old one: the first slot in the
    // component list, the place among the parent's children, and the parent link of each child. A
    // link left behind would split the hierarchy.
    EXPECT_EQ(go->transform(), rt);
    EXPECT_EQ(go->components().front().get(), rt);
    EXPECT_EQ(rt->parent(), parent->transform());
    EXPECT_EQ(parent->transform()->GetChild(0), rt);
    EXPECT_EQ(child->transform()->parent(), rt);
    EXPECT_EQ(rt->localPosition(), Vector3(3, 4, 5));
    EXPECT_EQ(go->AddComponent<RectTransform>(), rt) << "a second add answers the one there";
    EXPECT_EQ(go->GetComponent("RectTransform"), rt);
}

TEST_F(ToolkitTest, AnchorsPivotAndSizeDeltaPlaceTheRect) {
    auto* parent = GameObject::Create("P")->AddComponent<RectTransform>();
    parent->set_sizeDelta({400, 200});  // pivot centre: rect -200..200, -100..100
    auto* rt = GameObject::Create("R")->AddComponent<RectTransform>();
    rt->SetParent(parent, false);
    struct Case {
        // The size is the anchor span times the parent's size, plus sizeDelta, and the rect's
        // minimum is minus pivot times size. The local position is the point between the anchors
        // picked by the pivot, plus the anchored position. In the second case 400 - 20 = 380 wide
        // gives a minimum of -190; in the third the anchor is the parent's corner, so -200 + 5 =
        // -195 and -100 + 6 = -94.
        Vector2 amin, amax, pivot, size, pos;
        Rect rect;
        Vector2 local;
    } cases[] = {
        // Point anchor at the centre.
        {{.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {100, 50}, {10, 0}, {-50, -25, 100, 50}, {10, 0}},
        // Stretch over the whole parent, inset 10 on each side.
        {{0, 0}, {1, 1}, {.5f, .5f}, {-20, -20}, {0, 0}, {-190, -90, 380, 180}, {0, 0}},
        // Lower left anchor and pivot: local position is the corner.
        {{0, 0}, {0, 0}, {0, 0}, {30, 40}, {5, 6}, {0, 0, 30, 40}, {-195, -94}},
        // Stretched horizontally along the top edge, pivot top right.
        {{0, 1}, {1, 1}, {1, 1}, {0, 20}, {0, 0}, {-400, -20, 400, 20}, {200, 100}},
    };
    // One transform serves all cases, so each case writes all five properties and nothing carries
    // over from the case before.
    for (auto& c : cases) {
        rt->set_anchorMin(c.amin);
        rt->set_anchorMax(c.amax);
        rt->set_pivot(c.pivot);
        rt->set_sizeDelta(c.size);
        rt->set_anchoredPosition(c.pos);
        EXPECT_EQ(rt->rect(), c.rect);
        EXPECT_TRUE(Near(Vector2(rt->localPosition()), c.local))
            << rt->localPosition().x << "," << rt->localPosition().y;
    }
}

TEST_F(ToolkitTest, ParentResizeRePlacesStretchedChildren) {
    auto* parent = GameObject::Create("P")->AddComponent<RectTransform>();
    parent->set_sizeDelta({200, 100});
    auto* rt = GameObject::Create("R")->AddComponent<RectTransform>();
    rt->SetParent(parent, false);
    // Both anchors sit on the parent's right edge and span its full height, so the width stays at
    // 50 while the height follows the parent.
    rt->set_anchorMin({1, 0});
    rt->set_anchorMax({1, 1});
    rt->set_pivot({1, 0.5f});
    rt->set_sizeDelta({50, 0});
    auto* grandchild = GameObject::Create("G")->AddComponent<RectTransform>();
    grandchild->SetParent(rt, false);
    grandchild->set_anchorMin({0, 1});
    grandchild->set_anchorMax({0, 1});
    grandchild->set_anchoredPosition({0, 0});
    // Nothing writes to this transform afterwards; the parent's resize alone has to raise its
    // version.
    unsigned before = rt->rectVersion();
    parent->set_sizeDelta({300, 400});
    EXPECT_GT(rt->rectVersion(), before);
    // The new parent rect runs from -150 to 150 and from -200 to 200. The strip is therefore 400
    // high, and its pivot, at mid height on the right edge, sits at (150, 0).
    EXPECT_EQ(rt->rect(), (Rect{-50, -200, 50, 400}));
    EXPECT_TRUE(Near(Vector2(rt->localPosition()), {150, 0}));
    // The grandchild follows its parent's top left corner.
    EXPECT_TRUE(Near(Vector2(grandchild->localPosition()), {-50, 200}));
    auto corners = grandchild->GetWorldCorners();
    // The grandchild's pivot is at 150 - 50 = 100 across and 200 up. Its size was never set, so
    // half of the default 100 by 100 comes off to reach the lower left corner.
    EXPECT_TRUE(Near(Vector2(corners[0]), {100 - 50, 200 - 50}));
}

TEST_F(ToolkitTest, LocalPositionWritesUpdateAnchoredPosition) {
    auto* parent = GameObject::Create("P")->AddComponent<RectTransform>();
    parent->set_sizeDelta({200, 100});
    auto* rt = GameObject::Create("R")->AddComponent<RectTransform>();
    rt->SetParent(parent, false);
    rt->set_anchorMin({0, 0});
    rt->set_anchorMax({0, 0});
    rt->set_localPosition({-90, -40, 0});
    // The anchor is the parent's lower left corner at (-100, -50), and the anchored position is
    // the distance from it: -90 + 100 = 10 and -40 + 50 = 10.
    EXPECT_TRUE(Near(rt->anchoredPosition(), {10, 10}));
    // With the default size of 100 and a centred pivot the offset was 10 - 50 = -40 on both axes,
    // so this write does change something.
    rt->set_offsetMin({0, 0});
    EXPECT_TRUE(Near(rt->offsetMin(), {0, 0}));
}

TEST_F(ToolkitTest, BadValuesAreClampedNotPropagated) {
    auto* rt = GameObject::Create("R")->AddComponent<RectTransform>();
    // A component that is not finite becomes 0 and its partner is kept. A finite negative size is
    // kept too, since stretched rects use one as an inset.
    rt->set_anchoredPosition({NAN, 5});
    rt->set_sizeDelta({INFINITY, -30});
    EXPECT_EQ(rt->anchoredPosition(), Vector2(0, 5));
    EXPECT_EQ(rt->sizeDelta(), Vector2(0, -30));
    EXPECT_FALSE(std::isnan(rt->localPosition().x));
    // A negative size contains no point.
    EXPECT_FALSE(RectangleContainsScreenPoint(*rt, {0, 5}));
    Vector2 local;
    EXPECT_FALSE(ScreenPointToLocalPointInRectangle(*rt, {NAN, 0}, nullptr, local));
}

TEST_F(ToolkitTest, ScreenPointToLocalPointFollowsScaleAndRotation) {
    auto* canvas = MakeCanvas();
    auto* rt = MakeRect("R", canvas->transform(), {100, 100, 200, 100});
    rt->set_localScale({2, 2, 1});
    Vector2 local;
    // The pivot is the lower left corner at (100, 100). The point is (40, 20) away from it, and
    // the scale of 2 halves that to (20, 10).
    ASSERT_TRUE(ScreenPointToLocalPointInRectangle(*rt, {140, 120}, nullptr, local));
    EXPECT_TRUE(Near(local, {20, 10}));
    rt->set_localEulerAngles({0, 0, 90});
    // This offset, (-20, 40), is (40, 20) turned by 90 degrees, so undoing rotation and scale
    // gives the same local point.
    ASSERT_TRUE(ScreenPointToLocalPointInRectangle(*rt, {80, 140}, nullptr, local));
    EXPECT_TRUE(Near(local, {20, 10}));
    // Turned about y, the rect's plane lies along the viewing direction, so no single point on it
    // matches and the call has to report failure.
    rt->set_localEulerAngles({0, 90, 0});
    EXPECT_FALSE(ScreenPointToLocalPointInRectangle(*rt, {80, 140}, nullptr, local)) << "edge-on";
}

TEST_F(ToolkitTest, RootCanvasCoversTheScreenAndFollowsResize) {
    auto* canvas = MakeCanvas();
    RectTransform* rt = canvas->rectTransform();
    // The rect is centred on the pivot, yet the world corners run from (0, 0) to the screen size.
    EXPECT_EQ(rt->rect(), (Rect{-640, -360, 1280, 720}));
    EXPECT_EQ(Vector2(rt->GetWorldCorners()[0]), Vector2(0, 0));
    EXPECT_EQ(Vector2(rt->GetWorldCorners()[2]), Vector2(1280, 720));
    auto* stretched = GameObject::Create("S")->AddComponent<RectTransform>();
    stretched->SetParent(rt, false);
    stretched->set_anchorMin({0, 0});
    stretched->set_anchorMax({1, 1});
    stretched->set_sizeDelta({0, 0});
    Screen::SetResolution(800, 600);
    // The canvas is checked only after a frame has run, and the stretched child must follow it
    // without being written to.
    Frames();
    EXPECT_EQ(stretched->rect().width, 800);
    EXPECT_EQ(Vector2(stretched->GetWorldCorners()[2]), Vector2(800, 600));
}

TEST_F(ToolkitTest, ScalerModes) {
    // The scaler stands alone, with no canvas or object: the factor depends only on its fields and
    // the size passed in.
    CanvasScaler s;
    s.uiScaleMode = CanvasScaler::ScaleMode::ConstantPixelSize;
    s.scaleFactor = 1.5f;
    EXPECT_FLOAT_EQ(s.ComputeScaleFactor({1280, 720}), 1.5f);
    s.uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    // The width ratio is 1280 / 640 = 2 and the height ratio 720 / 480 = 1.5. Match 0 takes the
    // width, 1 the height, and a value between blends their logarithms, so 0.5 gives the square
    // root of 2 * 1.5. A NaN match acts as 0. Expand takes the smaller ratio and Shrink the
    // larger.
    s.referenceResolution = {640, 480};
    struct Case {
        CanvasScaler::ScreenMatchMode mode;
        float match;
        float want;
    } cases[] = {
        {CanvasScaler::ScreenMatchMode::MatchWidthOrHeight, 0, 2.0f},
        {CanvasScaler::ScreenMatchMode::MatchWidthOrHeight, 1, 1.5f},
        {CanvasScaler::ScreenMatchMode::MatchWidthOrHeight, 0.5f, std::sqrt(3.0f)},  // 2^((1+log2 1.5)/2)
        {CanvasScaler::ScreenMatchMode::MatchWidthOrHeight, NAN, 2.0f},
        {CanvasScaler::ScreenMatchMode::Expand, 0, 1.5f},
        {CanvasScaler::ScreenMatchMode::Shrink, 0, 2.0f},
    };
    for (auto& c : cases) {
        s.screenMatchMode = c.mode;
        s.matchWidthOrHeight = c.match;
        EXPECT_NEAR(s.ComputeScaleFactor({1280, 720}), c.want, 1e-4f) << int(c.mode) << " " << c.match;
    }
    s.referenceResolution = {0, -5};
    EXPECT_EQ(s.ComputeScaleFactor({1280, 720}), 1) << "a bad reference resolution scales by 1";
}

TEST_F(ToolkitTest, ScaledCanvasKeepsScreenCoordinates) {
    auto* canvas = MakeCanvas();
    auto* scaler = canvas->gameObject()->AddComponent<CanvasScaler>();
    scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    // Both ratios are 2 here, so the result is the same for any match setting.
    scaler->referenceResolution = {640, 360};
    Frames();
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2);
    RectTransform* rt = canvas->rectTransform();
    EXPECT_EQ(rt->rect().width, 640);
    auto* child = MakeRect("C", rt, {10, 10, 50, 50});
    // The child is placed in canvas units and its corners come out in pixels: 10 * 2 = 20 and (10
    // + 50) * 2 = 120.
    EXPECT_EQ(Vector2(child->GetWorldCorners()[0]), Vector2(20, 20));
    EXPECT_EQ(Vector2(child->GetWorldCorners()[2]), Vector2(120, 120));
}

TEST_F(ToolkitTest, CanvasGroupsNest) {
    auto* canvas = MakeCanvas();
    auto* outer = MakeRect("Outer", canvas->transform(), {0, 0, 10, 10});
    auto* inner = MakeRect("Inner", outer, {0, 0, 10, 10});
    auto* g1 = outer->gameObject()->AddComponent<CanvasGroup>();
    auto* g2 = inner->gameObject()->AddComponent<CanvasGroup>();
    g1->set_alpha(0.5f);
    g2->set_alpha(0.5f);
    g1->interactable = false;
    // Alphas multiply up the hierarchy, 0.5 * 0.5, and one group that is not interactable switches
    // off everything below it.
    EXPECT_FLOAT_EQ(GroupStateOf(*inner->gameObject()).alpha, 0.25f);
    EXPECT_FALSE(GroupStateOf(*inner->gameObject()).interactable);
    // From here the outer group no longer counts, so the inner one's own alpha and flag stand
    // alone. The answer changes without a frame in between.
    g2->ignoreParentGroups = true;
    EXPECT_TRUE(GroupStateOf(*inner->gameObject()).interactable);
    EXPECT_FLOAT_EQ(GroupStateOf(*inner->gameObject()).alpha, 0.5f);
    g1->set_alpha(7);
    EXPECT_EQ(g1->alpha(), 1);
}

TEST_F(ToolkitTest, InstantiateClonesRectTransforms) {
    auto* canvas = MakeCanvas();
    auto* rt = MakeRect("Item", canvas->transform(), {10, 20, 30, 40});
    GameObject* clone = Instantiate(rt->gameObject(), canvas->transform());
    // The cast fails if the clone was given a plain Transform, and the assertion then stops the
    // test before the pointer is used.
    auto* crt = dynamic_cast<RectTransform*>(clone->transform());
    ASSERT_NE(crt, nullptr);
    EXPECT_EQ(crt->sizeDelta(), Vector2(30, 40));
    EXPECT_EQ(crt->anchoredPosition(), Vector2(10, 20));
    EXPECT_EQ(Vector2(crt->GetWorldCorners()[0]), Vector2(10, 20));
}

}  // namespace
}  // namespace toolkit_test

namespace toolkit_test {
namespace {

TEST_F(ToolkitTest, InterfaceComponentsBringARectTransform) {
    for (const char* type : {"Image", "Text", "Button", "ScrollRect", "VerticalLayoutGroup"}) {
        auto* go = GameObject::Create(type);
        ASSERT_NE(go->AddComponent(type), nullptr) << type;
        // The transform is asked for after the add, because adding the component may have replaced
        // the one the object was created with.
        EXPECT_NE(dynamic_cast<RectTransform*>(go->transform()), nullptr) << type;
    }
}

}  // namespace
}  // namespace toolkit_test
