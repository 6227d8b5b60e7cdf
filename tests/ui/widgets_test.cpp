// The widgets' algorithms with the numbers their behaviour is known by.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../platform/toolkit/ToolkitFixture.h"
#include "platform/system/Screen.h"
#include "platform/toolkit/Layout.h"
#include "ui/ColorPicker.h"
#include "ui/ScrollFlow.h"
#include "ui/ScrollSnap.h"
#include "ui/SmallWidgets.h"
#include "ui/bind_widgets.h"

namespace {

using namespace engine;
using toolkit_test::ToolkitTest;

// Prepares an empty canvas for tests that mostly call the widgets directly, without an event
// system.
class WidgetsTest : public ToolkitTest {
  protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        ZebFramework::RegisterWidgetTypes();
        canvas = MakeCanvas();
    }
    void TearDown() override {
        // The safe area is shared by the whole process; left in place it would carry over into
        // tests that run later.
        Screen::ClearSafeArea();
        ToolkitTest::TearDown();
    }
    Canvas* canvas = nullptr;
};

// Follows two drags: one that ends exactly between two children, and one that ends near the last
// child and eases onto it.
TEST_F(WidgetsTest, CenterChildPositionsNearestAndTie) {
    auto* view = MakeRect("View", canvas->transform(), {0, 0, 200, 300});
    auto* sr = view->gameObject()->AddComponent<ScrollRect>();
    auto* content = MakeRect("Content", view, {0, 0, 200, 320});
    // Three children of 100 with two gaps of 10 fill the content's 320. The layout also explains
    // the step of 110 between the expected positions.
    content->gameObject()->AddComponent<VerticalLayoutGroup>()->spacing = 10;
    for (int i = 0; i < 3; ++i) MakeRect("C" + std::to_string(i), content, {0, 0, 200, 100});
    sr->content = content;
    sr->movementType = ScrollRect::MovementType::Unrestricted;
    auto* cc = view->gameObject()->AddComponent<ScrollRectCenterChild>();
    cc->Init();
    EXPECT_EQ(cc->childrenPos(), (std::vector<float>{100, 210, 320}));
    std::vector<int> told;
    cc->SetValueChangeFunc([&](int i) { told.push_back(i); });
    // Beginning a drag clears the index. The child from before is still remembered, since the
    // release below tells no change.
    cc->DOBeginDrag();
    EXPECT_EQ(cc->centerIndex, -1);
    // The positions are in local space but the content is moved through its anchored position, so
    // the missing difference is added. 155 lies 55 from both 100 and 210.
    content->set_anchoredPosition(content->anchoredPosition() + Vector2(0, 155 - content->localPosition().y));
    cc->DOEndDrag();
    EXPECT_EQ(cc->centerIndex, 0) << "halfway between 100 and 210 picks the first";
    EXPECT_TRUE(told.empty()) << "same child as before the drag";
    cc->DOBeginDrag();
    // 300 is 20 away from 320 and 90 away from 210, so the third child wins and is reported as a
    // change.
    content->set_anchoredPosition(content->anchoredPosition() + Vector2(0, 300 - content->localPosition().y));
    cc->DOEndDrag();
    EXPECT_EQ(told, (std::vector<int>{2}));
    // Two seconds of easing bring the content close to the resting position but need not hit it
    // exactly, hence the tolerance.
    Frames(120);
    EXPECT_NEAR(content->localPosition().y, 320, 0.02);
}

// The object has no scroll view. Init must then leave the positions empty, and the later calls
// must cope with that: no index and no current child.
TEST_F(WidgetsTest, CenterChildErrorsLeaveNoPositions) {
    auto* cc = MakeRect("Bare", canvas->transform(), {0, 0, 10, 10})
                   ->gameObject()
                   ->AddComponent<ScrollRectCenterChild>();
    cc->Init();
    EXPECT_TRUE(cc->childrenPos().empty());
    cc->DOEndDrag();
    EXPECT_EQ(cc->centerIndex, -1);
    EXPECT_EQ(cc->CurCenterChildItem(), nullptr);
}

TEST_F(WidgetsTest, PadClampsToItsRectangle) {
    auto* pad = MakeRect("Pad", canvas->transform(), {100, 100, 200, 100});
    // The anchored position stays (100, 100) while the pivot moves to the middle, so the centre of
    // the pad now lies at that point, level with the y tracked below.
    pad->set_pivot({0.5f, 0.5f});
    auto* handle = MakeRect("Handle", pad, {0, 0, 10, 10});
    auto* click = pad->gameObject()->AddComponent<ZebScrollRectClick>();
    click->content = handle;
    Vector2 got{};
    click->onValueChanged.AddListener([&](Vector2 p) { got = p; });
    // Tracking is called directly, without a pointer event. The point is 900 to the right of the
    // centre and is cut to half the width, 100; the y offset of 0 is kept.
    click->Track({1000, 100});  // right of the pad, level with its centre
    EXPECT_EQ(got, Vector2(100, 0));
    EXPECT_EQ(handle->anchoredPosition(), Vector2(100, 0));
}

TEST_F(WidgetsTest, ColorPickerSquareCornersAndHex) {
    auto* go = GameObject::Create("Picker");
    auto* sat = MakeGraphic<RawImage>("Sat", canvas->transform(), {0, 0, 256, 256});
    auto* picker = go->AddComponent<ZebFramework::ZebColorPicker>();
    picker->saturation = sat;
    // The picker builds its textures during this frame, so they can only be read afterwards.
    Frames();
    Texture2D* t = picker->saturationTexture2D();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetPixel32(255, 0), (Color32{0, 0, 0, 255})) << "value 0: black";
    // In this texture x stands for saturation and y for value. The last row has value 255 / 256,
    // and 255 times that is 254.004, which is stored as 254.
    EXPECT_EQ(t->GetPixel32(0, 255), (Color32{254, 254, 254, 255})) << "saturation 0, value 255/256";
    EXPECT_EQ(picker->hueTexture2D()->GetPixel32(0, 0), (Color32{255, 0, 0, 255})) << "red at the bottom";
    EXPECT_EQ(ZebFramework::ColorToHexRGB(ZebFramework::HSVToRGB(1.0f / 3, 1, 1)), "00FF00");
    picker->currentColorHSV = {0.5f, 0, 0, 1};
    // Hue is a circle, so 1 means the same red as 0. The picker stores 0, and starting from 0.5
    // shows that the click did change it.
    picker->OnHueClick(1);  // the scrollbar's top
    EXPECT_FLOAT_EQ(picker->currentColorHSV.x, 0);
}

TEST_F(WidgetsTest, GradientOneCharacterSevenAndEmpty) {
    auto* g = GameObject::Create("G")->AddComponent<ZebGradient>();
    // Builds one character 10 wide and 10 high as two triangles. Index 0 is the lower left corner,
    // 1 the upper left and 2 the upper right, which the checks below rely on.
    auto quad = [](float x0) {
        std::vector<UIVertex> q;
        Vector2 c[4] = {{x0, 0}, {x0, 10}, {x0 + 10, 10}, {x0 + 10, 0}};
        for (int i : {0, 1, 2, 2, 3, 0}) q.push_back({Vector3(c[i].x, c[i].y, 0)});
        return q;
    };
    auto one = quad(0);
    g->Apply(one);
    EXPECT_EQ(one[1].color, (Color{1, 1, 1, 1})) << "top white";
    EXPECT_EQ(one[0].color, (Color{0, 0, 0, 1})) << "bottom black";
    std::vector<UIVertex> seven;
    for (int i = 0; i < 7; ++i) {
        auto q = quad(i * 10.0f);
        seven.insert(seven.end(), q.begin(), q.end());
    }
    g->m_GradientType = ZebGradient::GradientType::LeftToRight;
    // Apply changes the vertices in place, so both runs start from a copy of the untouched text.
    auto every = seven;
    g->Apply(every);
    // Index 6 * 6 + 2 is the upper right corner of the seventh character, the end of its own
    // gradient.
    EXPECT_EQ(every[6 * 6 + 2].color, (Color{0, 0, 0, 1})) << "each character restarts";
    g->m_Whole = ZebGradient::Whole::Whole;
    auto whole = seven;
    g->Apply(whole);
    EXPECT_EQ(whole[0].color, (Color{1, 1, 1, 1}));
    // The right edge of the fourth character is at 40 of 70. 255 - 255 * 40 / 70 is about 109.3
    // and loses its fraction, so the colour is 109 / 255.
    EXPECT_NEAR(whole[3 * 6 + 2].color.r, int(255 - 255 * 40 / 70.0f) / 255.0f, 1e-6);
    std::vector<UIVertex> none;
    // An empty text has no first vertex to take bounds from; it must pass through unchanged.
    g->ModifyMesh(none);
    EXPECT_TRUE(none.empty());
}

// The safe area covers the full screen in each case, so the inset follows from the resolution
// alone. The portrait screen gives -1 and not 0.
TEST_F(WidgetsTest, SafeAreaInsetsForThreeScreens) {
    struct Case {
        int w, h, inset;
    } cases[] = {{2400, 1080, 88}, {2160, 1080, 44}, {1080, 1920, -1}};
    for (auto c : cases) {
        Screen::SetResolution(c.w, c.h);
        Screen::SetSafeArea({0, 0, float(c.w), float(c.h)});
        EXPECT_EQ(ZebFramework::SafeAreaUtils::Inset(), c.inset) << c.w << "x" << c.h;
    }
    // The factor depends on the screen's width divided by its height. It is 1 at 1.78 and at
    // 1.303, and above 1 both for the wider 2.5 and for the narrower 1.3027.
    EXPECT_FLOAT_EQ(FullScreenImage::Factor(100, 100, 1600, 900, true), 1);
    EXPECT_GT(FullScreenImage::Factor(100, 100, 2500, 1000, true), 1);
    EXPECT_GT(FullScreenImage::Factor(100, 100, 1302.7f, 1000, true), 1) << "below 1.302734375";
    EXPECT_FLOAT_EQ(FullScreenImage::Factor(100, 100, 1303, 1000, true), 1);
}

TEST_F(WidgetsTest, HyperlinkIndicesAndMalformedTags) {
    auto* h = MakeGraphic<HyperlinkText>("Link", canvas->transform(), {0, 0, 400, 40});
    h->set_text("abc<a href=shop><color=red>Buy!</color></a>d<a href=x>y</a>");
    ASSERT_EQ(h->HrefInfos().size(), 2u);
    EXPECT_EQ(h->OutputText(), "abc<color=red>Buy!</color>dy");
    // Indices count vertices, four for each character of the output text. The link starts after
    // "abc", at 3 * 4 = 12.
    EXPECT_EQ(h->HrefInfos()[0].startIndex, 12);
    // Colour tags count as characters too. The link's text with its tags is 23 long, so its last
    // character is number 25 and its last vertex 25 * 4 + 3 = 103.
    EXPECT_EQ(h->HrefInfos()[0].endIndex, 103);
    EXPECT_EQ(h->HrefInfos()[0].name, "shop");
    // An empty target, a target with a space and a link that is not closed are not taken as links,
    // and the text stays as written.
    h->set_text("<a href=>x</a><a href=a b>y</a><a href=z>open");
    EXPECT_TRUE(h->HrefInfos().empty());
    EXPECT_EQ(h->OutputText(), h->text());
}

// Four characters have three gaps of 10, so the line grows by 30. The alignment decides where the
// growth goes: half to each side, all to the right, or all to the left.
TEST_F(WidgetsTest, TextSpacingThreeAlignments) {
    struct Case {
        TextAnchor a;
        std::vector<float> dx;
    } cases[] = {{TextAnchor::MiddleCenter, {-15, -5, 5, 15}},
                 {TextAnchor::UpperLeft, {0, 10, 20, 30}},
                 {TextAnchor::LowerRight, {-30, -20, -10, 0}}};
    for (auto& c : cases) {
        auto* t = MakeGraphic<Text>("T", canvas->transform(), {0, 0, 400, 40});
        t->set_text("abcd");
        t->alignment = c.a;
        // Taken before the spacing component exists, so the comparison shows its effect alone.
        auto before = t->GetMesh();
        t->gameObject()->AddComponent<TextSpacing>()->Spacing = 10;
        auto after = t->GetMesh();
        ASSERT_EQ(after.size(), 24u);
        // Each character has six vertices, and the first one stands for the whole character.
        for (int q = 0; q < 4; ++q)
            EXPECT_FLOAT_EQ(after[q * 6].position.x - before[q * 6].position.x, c.dx[q]);
    }
}

// Prepares the wheel but leaves Init to the tests, because the number range has to be set before
// it. The wheel is driven by direct calls, so the template needs no care about pointer hits.
class WheelTest : public WidgetsTest {
  protected:
    void SetUp() override {
        WidgetsTest::SetUp();
        auto* tpl = MakeGraphic<Text>("Tpl", canvas->transform(), {0, 0, 100, 40});
        tpl->gameObject()->AddComponent<UI_Control_ScrollFlow_Item>();
        tpl->gameObject()->SetActive(false);
        wheel = MakeRect("Wheel", canvas->transform(), {0, 0, 200, 500})
                    ->gameObject()
                    ->AddComponent<UI_Control_ScrollFlow>();
        wheel->ItemPre = tpl->gameObject();
        wheel->SetValueChangeFunc([this](const std::string& s) { told.push_back(s); });
    }
    // Copies the places in the order of the item list, which need not be their order on the wheel
    // once items have wrapped around.
    std::vector<float> Places() const {
        std::vector<float> out;
        for (auto& i : wheel->Items) out.push_back(i->v);
        return out;
    }
    UI_Control_ScrollFlow* wheel = nullptr;
    std::vector<std::string> told;
};

// Twelve items stand 20 units apart from 220 down to 0. "01" is the tenth, at 220 - 9 * 20 = 40,
// and becomes the current one.
TEST_F(WheelTest, InitialPlacesTextsAndCentre) {
    wheel->Init();
    ASSERT_EQ(wheel->Items.size(), 12u);
    std::vector<std::string> texts;
    for (auto& i : wheel->Items) texts.push_back(i->text);
    EXPECT_EQ(texts, (std::vector<std::string>{"04", "05", "06", "07", "08", "09", "10", "11", "12", "01",
                                               "02", "03"}));
    EXPECT_EQ(Places().front(), 220);
    EXPECT_EQ(Places().back(), 0);
    EXPECT_EQ(wheel->CurrentItem->text, "01");
    EXPECT_EQ(wheel->CurrentItem->v, 40);
}

TEST_F(WheelTest, SmallDragWrapSettleAndOneReport) {
    wheel->Init();
    // The calls to Drag that follow take the movement since the last call and not a position.
    // Upward movement raises the places.
    wheel->BeginDrag(0);
    // A hundredth of the height is 5 pixels. A smaller movement still counts as a whole unit, so
    // slow dragging does not get stuck.
    wheel->Drag(2);  // under Height/100: one place unit
    EXPECT_EQ(wheel->Items.back()->v, 1);
    // Up until the top items pass 65: they go below the lowest.
    for (int k = 0; k < 30; ++k) wheel->Drag(10);
    for (float p : Places()) EXPECT_LE(p, 65);
    wheel->EndDrag();
    // Long enough for the settling to end. The whole drag, many moves long, gives one report.
    Frames(200);
    EXPECT_FALSE(wheel->_anim);
    EXPECT_EQ(static_cast<int>(wheel->CurrentItem->v), 30);
    EXPECT_EQ(told.size(), 1u);
    // Down: places below -5 go above the highest.
    wheel->BeginDrag(0);
    // 300 pixels down are 60 units, three items further on a wheel of twelve, so the value really
    // changes and a second report is due.
    for (int k = 0; k < 30; ++k) wheel->Drag(-10);
    for (float p : Places()) EXPECT_GE(p, -5);
    wheel->EndDrag();
    Frames(200);
    EXPECT_EQ(told.size(), 2u);
}

// A minimum above the maximum gives no numbers at all. Dragging, releasing and running frames must
// then work without a current item and report nothing.
TEST_F(WheelTest, EmptyRangeMakesNoItems) {
    wheel->MinNum = 5;
    wheel->MaxNum = 4;
    wheel->Init();
    EXPECT_TRUE(wheel->Items.empty());
    wheel->BeginDrag(0);
    wheel->Drag(30);
    wheel->EndDrag();
    Frames(10);
    EXPECT_TRUE(told.empty());
}

}  // namespace
