// Layout groups and fitters: placement, sizes from children, alignment,
// the grid's corners and axes, and bad values that clamp.
#include "platform/toolkit/Layout.h"
#include "ToolkitFixture.h"

namespace toolkit_test {
namespace {

// Each test puts layout components and children on a 300 by 400 panel under a canvas, forces a
// rebuild, and compares the resulting sizes and corners with sums worked out by hand. SetUp makes
// the canvas before the panel because the panel is parented to it. Tests change fields first and
// then call Layout, and results are read only after that rebuild. Positions are compared as lower
// left corners in the panel's space, with y growing upwards, so a distance from the top appears as
// 400 minus something.
class LayoutTest : public ToolkitTest {
  protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        canvas = MakeCanvas();
        panel = MakeRect("Panel", canvas->transform(), {0, 0, 300, 400});
    }
    // A negative preference means "not set", while zero counts as a real value. With all three
    // left at -1 the child gets no LayoutElement, and its size is just the one passed in.
    RectTransform* Child(const std::string& name, Vector2 size, float prefW = -1, float prefH = -1,
                         float flexW = -1) {
        auto* rt = MakeRect(name, panel, {0, 0, size.x, size.y});
        if (prefW >= 0 || prefH >= 0 || flexW >= 0) {
            auto* le = rt->gameObject()->AddComponent<LayoutElement>();
            le->preferredWidthValue = prefW;
            le->preferredHeightValue = prefH;
            le->flexibleWidthValue = flexW;
        }
        return rt;
    }
    // Lower left corner in the panel's space (its pivot is the lower left).
    static Vector2 Corner(RectTransform* rt) {
        // The rect is measured from the child's own pivot, so adding its minimum to the local
        // position gives the corner wherever that pivot lies.
        Rect r = rt->rect();
        return Vector2(rt->localPosition()) + Vector2(r.x, r.y);
    }
    void Layout() { LayoutRebuilder::ForceRebuildLayoutImmediate(panel); }
    Canvas* canvas = nullptr;
    RectTransform* panel = nullptr;
};

TEST_F(LayoutTest, VerticalGroupStacksFromTheTopWithSpacingAndPadding) {
    auto* group = panel->gameObject()->AddComponent<VerticalLayoutGroup>();
    // The order is left, right, top, bottom: the width left for children is 300 - 10 - 20 = 270,
    // and the first child starts 5 below the top.
    group->padding = {10, 20, 5, 0};
    group->spacing = 8;
    group->childForceExpandHeight = false;
    auto* a = Child("A", {0, 0}, -1, 50);
    auto* b = Child("B", {0, 0}, -1, 30);
    // The huge height makes a mistake plain: if inactive children counted, the preferred height
    // could not stay at 93.
    auto* hidden = Child("Hidden", {0, 0}, -1, 999);
    hidden->gameObject()->SetActive(false);
    Layout();
    EXPECT_EQ(a->rect().width, 270) << "expanded across, minus the padding";
    EXPECT_EQ(a->rect().height, 50);
    EXPECT_EQ(Corner(a), Vector2(10, 400 - 5 - 50));
    EXPECT_EQ(Corner(b), Vector2(10, 400 - 5 - 50 - 8 - 30));
    EXPECT_FLOAT_EQ(group->preferredHeight(), 5 + 50 + 8 + 30);
    // With the order reversed B comes first from the top, so its lower edge is at 400 - 5 - 30 =
    // 365.
    group->reverseArrangement = true;
    Layout();
    EXPECT_EQ(Corner(b), Vector2(10, 400 - 5 - 30));
}

TEST_F(LayoutTest, HorizontalGroupSharesSurplusByFlexibleWeight) {
    auto* group = panel->gameObject()->AddComponent<HorizontalLayoutGroup>();
    group->childForceExpandWidth = false;
    // Fixed takes its 100 and has weight 0, so the remaining 200 is split 1 to 2 between the
    // others, whose preferred width is 0: 66.67 and 133.33.
    auto* fixed = Child("Fixed", {0, 0}, 100, -1, 0);
    auto* one = Child("One", {0, 0}, 0, -1, 1);
    auto* two = Child("Two", {0, 0}, 0, -1, 2);
    Layout();
    EXPECT_FLOAT_EQ(fixed->rect().width, 100);
    EXPECT_FLOAT_EQ(one->rect().width, 200.0f / 3);
    EXPECT_FLOAT_EQ(two->rect().width, 400.0f / 3);
    EXPECT_FLOAT_EQ(Corner(two).x, 100 + 200.0f / 3);
}

TEST_F(LayoutTest, UncontrolledChildrenKeepTheirSizeAndAlign) {
    auto* group = panel->gameObject()->AddComponent<HorizontalLayoutGroup>();
    // With control off the group only moves the children; their sizes come from sizeDelta.
    group->childControlWidth = group->childControlHeight = false;
    group->childForceExpandWidth = group->childForceExpandHeight = false;
    group->childAlignment = TextAnchor::LowerRight;
    auto* a = Child("A", {40, 20});
    auto* b = Child("B", {60, 30});
    Layout();
    EXPECT_EQ(a->sizeDelta(), Vector2(40, 20));
    // The row is aligned as one block: 40 + 60 = 100 wide, so it starts at x = 200 and B follows
    // at 240.
    EXPECT_EQ(Corner(a), Vector2(300 - 100, 0));
    EXPECT_EQ(Corner(b), Vector2(300 - 60, 0));
}

TEST_F(LayoutTest, GridFillsFromTheStartCornerAlongTheStartAxis) {
    auto* grid = panel->gameObject()->AddComponent<GridLayoutGroup>();
    // Three columns of 100 fit in 300, so five cells fill two rows when going horizontally. The
    // upper row's lower edge is at 400 - 50 = 350, the next at 350 - 10 - 50 = 290. LowerLeft
    // swaps the rows within that block, which itself stays at the top. Vertically, 6 * 50 + 5 * 10
    // = 350 fits in 400 and a seventh row would need 410, so all five cells share one column.
    grid->cellSize = {100, 50};
    grid->spacing = {0, 10};
    RectTransform* cells[5];
    for (int i = 0; i < 5; ++i) cells[i] = Child("C" + std::to_string(i), {1, 1});
    struct Case {
        GridLayoutGroup::Corner corner;
        GridLayoutGroup::Axis axis;
        Vector2 third, fifth;  // lower left corners of cells 2 and 4
    } cases[] = {
        {GridLayoutGroup::Corner::UpperLeft, GridLayoutGroup::Axis::Horizontal, {200, 350}, {100, 290}},
        {GridLayoutGroup::Corner::UpperRight, GridLayoutGroup::Axis::Horizontal, {0, 350}, {100, 290}},
        {GridLayoutGroup::Corner::LowerLeft, GridLayoutGroup::Axis::Horizontal, {200, 290}, {100, 350}},
        {GridLayoutGroup::Corner::UpperLeft,
         GridLayoutGroup::Axis::Vertical,
         {0, 230},
         {0, 110}},  // 6 rows fit
    };
    for (auto& c : cases) {
        grid->startCorner = c.corner;
        grid->startAxis = c.axis;
        Layout();
        EXPECT_EQ(Corner(cells[2]), c.third) << int(c.corner) << "/" << int(c.axis);
        EXPECT_EQ(Corner(cells[4]), c.fifth) << int(c.corner) << "/" << int(c.axis);
        EXPECT_EQ(cells[0]->rect().width, 100);
    }
    grid->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    // Five cells in two columns need three rows, which gives the preferred height of 170.
    grid->constraintCount = 2;
    grid->startAxis = GridLayoutGroup::Axis::Horizontal;
    Layout();
    EXPECT_FLOAT_EQ(grid->preferredWidth(), 200);
    EXPECT_FLOAT_EQ(grid->preferredHeight(), 3 * 50 + 2 * 10);
}

TEST_F(LayoutTest, BadGridValuesClampAndTheFrameGoesOn) {
    auto* grid = panel->gameObject()->AddComponent<GridLayoutGroup>();
    Layout();  // no children
    EXPECT_EQ(grid->preferredWidth(), 0);
    auto* a = Child("A", {1, 1});
    // Both a negative and a NaN cell size must end up as zero, and the zero row count must not put
    // a NaN into the position.
    grid->cellSize = {-10, NAN};
    grid->spacing = {-5, -5};
    grid->constraint = GridLayoutGroup::Constraint::FixedRowCount;
    grid->constraintCount = 0;
    Layout();
    EXPECT_EQ(a->sizeDelta(), Vector2(0, 0));
    EXPECT_FALSE(std::isnan(a->localPosition().x) || std::isnan(a->localPosition().y));
    grid->constraint = GridLayoutGroup::Constraint::Flexible;
    Frames(2);  // the per-frame pass over the canvas takes it too
    EXPECT_EQ(a->sizeDelta(), Vector2(0, 0));
}

TEST_F(LayoutTest, FittersSizeToContentAndAspect) {
    auto* group = panel->gameObject()->AddComponent<VerticalLayoutGroup>();
    // The top and bottom padding count towards the fitted height: 10 + 40 + 60 + 10 = 120. The
    // width is that of the widest child, also 120.
    group->padding = {0, 0, 10, 10};
    group->childForceExpandHeight = false;
    Child("A", {0, 0}, 80, 40);
    Child("B", {0, 0}, 120, 60);
    auto* fitter = panel->gameObject()->AddComponent<ContentSizeFitter>();
    fitter->horizontalFit = ContentSizeFitter::FitMode::PreferredSize;
    fitter->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    Layout();
    EXPECT_EQ(panel->rect().width, 120);
    EXPECT_EQ(panel->rect().height, 120);

    auto* pic = MakeRect("Picture", canvas->transform(), {0, 0, 200, 10});
    auto* aspect = pic->gameObject()->AddComponent<AspectRatioFitter>();
    // The width of 200 is kept and the height follows as 200 / 2 = 100, replacing the initial 10.
    aspect->aspectMode = AspectRatioFitter::AspectMode::WidthControlsHeight;
    aspect->aspectRatio = 2;
    LayoutRebuilder::ForceRebuildLayoutImmediate(pic);
    EXPECT_EQ(pic->rect().height, 100);
    aspect->aspectMode = AspectRatioFitter::AspectMode::FitInParent;
    aspect->aspectRatio = 0;  // clamped above zero: a very tall picture
    LayoutRebuilder::ForceRebuildLayoutImmediate(pic);
    EXPECT_EQ(pic->rect().height, 720);
    // The parent canvas is 720 high, so a width of 0.72 corresponds to a ratio clamped to about
    // 0.001.
    EXPECT_NEAR(pic->rect().width, 0.72f, 1e-3f);
}

}  // namespace
}  // namespace toolkit_test
