// The widgets as a user touches them: every gesture goes through
// InputSimulator and the event system, as the device's would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../platform/toolkit/ToolkitFixture.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"
#include "platform/system/Input.h"
#include "platform/toolkit/InputWidgets.h"
#include "platform/toolkit/ScrollRect.h"
#include "platform/toolkit/Selectable.h"
#include "ui/ColorPicker.h"
#include "ui/ScrollFlow.h"
#include "ui/ScrollSnap.h"
#include "ui/SmallWidgets.h"
#include "ui/bind_widgets.h"

namespace {

using namespace engine;
using toolkit_test::ToolkitTest;

// Adds an event system to the usual canvas, since these tests reach the widgets through simulated
// input and not by calling their methods. The widget types are registered before any test adds
// one.
class WidgetsInputTest : public ToolkitTest {
  protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        ZebFramework::RegisterWidgetTypes();
        MakeEventSystem();
        canvas = MakeCanvas();
    }
    // Runs the frames the simulator's queued steps need, and some more.
    static void Play(int frames) { Frames(frames); }
    Canvas* canvas = nullptr;
};

// The default wheel is dragged by hand and left to settle. It must report the new value once,
// after the release.
TEST_F(WidgetsInputTest, WheelDraggedUpSettlesOnTheNextValueOnce) {
    auto* tpl = MakeGraphic<Text>("Tpl", canvas->transform(), {0, 0, 100, 40});
    // The wheel's items are made from this template. If their texts caught the pointer, the drag
    // would land on an item instead of on the wheel's own area.
    tpl->raycastTarget = false;
    tpl->gameObject()->AddComponent<UI_Control_ScrollFlow_Item>();
    // The template itself stays hidden.
    tpl->gameObject()->SetActive(false);
    auto* area = MakeGraphic("Wheel", canvas->transform(), {490, 110, 300, 500});
    auto* wheel = area->gameObject()->AddComponent<UI_Control_ScrollFlow>();
    // The template has to be in place before Init, which builds the items from it.
    wheel->ItemPre = tpl->gameObject();
    wheel->Init();
    std::vector<std::string> told;
    wheel->SetValueChangeFunc([&](const std::string& s) { told.push_back(s); });
    ASSERT_EQ(wheel->CurrentItem->text, "01");

    // 120 pixels up in twelve 10-pixel moves: 2 place units each (10 * 100 / 500).
    InputSimulator::Drag({640, 200}, {640, 320}, 12);
    Play(14);
    EXPECT_TRUE(told.empty()) << "nothing is reported while the finger is down or before settling";
    // The settling runs over these frames; the single report comes with its end and not with each
    // step.
    Play(120);
    EXPECT_FALSE(wheel->_anim);
    EXPECT_EQ(told, (std::vector<std::string>{"03"}));
    EXPECT_EQ(wheel->CurrentItem->text, "03");
    // The cast drops the fraction, so a place slightly above 30 passes as well.
    EXPECT_EQ(static_cast<int>(wheel->CurrentItem->v), 30);
    EXPECT_NEAR(wheel->CurrentItem->rect->localPosition().y, 0, 1e-3) << "the middle of the curve";

    // A tap is no drag: the wheel stays where it is.
    InputSimulator::Tap({640, 300});
    Play(60);
    EXPECT_EQ(told.size(), 1u);
}

// Off screen space the pad carries the pointer to its own depth through the
// interface camera at its fixed path.
TEST_F(WidgetsInputTest, PadSeenThroughTheInterfaceCamera) {
    // The three names form the path by which the pad finds its camera, so they must match exactly,
    // the "(Clone)" included.
    auto* parent = GameObject::Create("CanvasParent");
    auto* holder = GameObject::Create("UICanvas(Clone)");
    holder->transform()->SetParent(parent->transform(), false);
    auto* camGo = GameObject::Create("GuiCamera");
    camGo->transform()->SetParent(holder->transform(), false);
    // The camera is moved aside and turned by 25 degrees. A conversion that ignored its pose would
    // miss the expected point.
    camGo->transform()->set_position({3, 1, -8});
    camGo->transform()->set_eulerAngles({0, 25, 0});
    auto* cam = camGo->AddComponent<Camera>();
    cam->orthographic = false;
    auto* world = MakeCanvas("CameraCanvas");
    world->renderMode = RenderMode::ScreenSpaceCamera;
    world->worldCamera = cam;
    // The canvas plane lies 20 units in front of the camera, which is the depth the pad must use
    // to turn a screen point into a point on itself.
    world->planeDistance = 20;
    Frames();
    auto* pad = MakeGraphic<RawImage>("Pad", world->transform(), {400, 200, 256, 256});
    // With the pivot in the middle, local (0, 0) is the centre of the pad, and reported values are
    // offsets from there.
    pad->rectTransform()->set_pivot({0.5f, 0.5f});
    pad->rectTransform()->set_anchoredPosition({528, 328});
    auto* handle = MakeGraphic("Handle", pad->transform(), {0, 0, 10, 10});
    handle->raycastTarget = false;
    auto* click = pad->gameObject()->AddComponent<ZebScrollRectClick>();
    click->content = handle->rectTransform();
    click->isScreenSpace = false;
    // Checked before any frame has run: the camera is found when the component is created.
    EXPECT_EQ(click->m_camera.get(), cam);
    std::vector<Vector2> told;
    click->onValueChanged.AddListener([&](Vector2 v) { told.push_back(v); });
    // The tap lies 64 pixels left of the centre and 32 above it, and the same offset must come
    // back despite the tilted view.
    InputSimulator::Tap({528 - 64, 328 + 32});
    Play(4);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NEAR(told[0].x, -64, 1e-2f);
    EXPECT_NEAR(told[0].y, 32, 1e-2f);
    EXPECT_NEAR(click->screenPoint.z, 20, 1e-3f) << "the pad's depth along the view";
}

TEST_F(WidgetsInputTest, ColourPadPressedAndDraggedPastItsEdge) {
    auto* pad = MakeGraphic<RawImage>("Pad", canvas->transform(), {400, 200, 256, 256});
    // Moving the pivot to the middle changes what the position refers to, so the position is set
    // again. The pad then covers 400 to 656 across and 200 to 456 up.
    pad->rectTransform()->set_pivot({0.5f, 0.5f});
    pad->rectTransform()->set_anchoredPosition({528, 328});  // the square's centre
    auto* handle = MakeGraphic("Handle", pad->transform(), {0, 0, 10, 10});
    handle->raycastTarget = false;
    auto* click = pad->gameObject()->AddComponent<ZebScrollRectClick>();
    click->content = handle->rectTransform();
    auto* picker = GameObject::Create("Picker")->AddComponent<ZebFramework::ZebColorPicker>();
    picker->saturation = pad;
    // The picker sits on an object of its own and learns of presses on the pad only through this
    // reference.
    picker->scrollRectSaturation = click;
    std::vector<std::string> told;
    picker->onColorChanged = [&](Color c) { told.push_back(ZebFramework::ColorToHexRGB(c)); };
    Frames();

    InputSimulator::Tap({528 + 127, 328 + 127});  // just inside the top-right corner
    InputSimulator::Tap({528 - 64, 328});         // a quarter saturation, half value
    Play(6);
    ASSERT_EQ(told.size(), 2u);
    // An offset turns into a share of the square by dividing by its side and adding one half: x
    // gives saturation, y gives value. For the second tap, -64 / 256 + 0.5 = 0.25 and 0 + 0.5 =
    // 0.5.
    float high = 127 / 256.0f + 0.5f;
    EXPECT_EQ(told[0], ZebFramework::ColorToHexRGB(ZebFramework::HSVToRGB(0, high, high)));
    EXPECT_EQ(told[1], ZebFramework::ColorToHexRGB(ZebFramework::HSVToRGB(0, 0.25f, 0.5f)));
    EXPECT_EQ(handle->rectTransform()->anchoredPosition(), Vector2(-64, 0));

    // Past the square's corners: the handle stops on the corner.
    told.clear();
    // The drag ends 372 pixels beyond the centre on both axes. The offset is cut to half the side,
    // 128, and 128 / 256 + 0.5 = 1 for both saturation and value.
    InputSimulator::Drag({528, 328}, {900, 700}, 4);
    Play(8);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), "FF0000") << "full saturation and value";
    EXPECT_EQ(handle->rectTransform()->anchoredPosition(), Vector2(128, 128));
    InputSimulator::Drag({528, 328}, {200, 20}, 4);
    Play(8);
    // The opposite corner gives 0 for both, which is black. The list was not cleared in between,
    // so only its last entry is compared.
    EXPECT_EQ(told.back(), "000000");
    EXPECT_EQ(handle->rectTransform()->anchoredPosition(), Vector2(-128, -128));
}

// A horizontal scroll view of `pages` 400-wide children in a 400-wide view.
class PageViewInputTest : public WidgetsInputTest {
  protected:
    // Content 400 * count wide in a view 400 wide can scroll by 400 * (count - 1), so page i rests
    // at i / (count - 1). PageView is added last, when the scroll view already knows its content.
    PageView* Build(int count) {
        auto* view = MakeGraphic("View", canvas->transform(), {100, 100, 400, 300});
        scroll = view->gameObject()->AddComponent<ScrollRect>();
        content = MakeRect("Content", view->transform(), {0, 0, 400.0f * count, 300});
        for (int i = 0; i < count; ++i)
            children.push_back(MakeRect("Page" + std::to_string(i), content, {400.0f * i, 0, 400, 300}));
        scroll->content = content;
        scroll->vertical = false;
        // Without inertia the content does not coast on after the release, so what follows the
        // drag is the page view's own easing.
        scroll->inertia = false;
        return view->gameObject()->AddComponent<PageView>();
    }
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    // Kept so that a test can hide single pages later.
    std::vector<RectTransform*> children;
};

TEST_F(PageViewInputTest, FourPagesThenThreeAndTheDragPicksTheNearest) {
    PageView* pv = Build(4);
    // Three frames are 0.05 seconds and nine are 0.15, so the two checks lie on either side of the
    // delay.
    Frames(3);
    EXPECT_TRUE(pv->pages.empty()) << "nothing during the first 0.1 s";
    Frames(6);
    EXPECT_EQ(pv->pages, (std::vector<float>{0, 1.0f / 3, 2.0f / 3, 1}));

    // 420 pixels to the left moves 0.35 of the 1200-pixel range: page 1 (1/3) is nearest.
    InputSimulator::Drag({450, 250}, {30, 250}, 6);
    Play(8);
    EXPECT_FALSE(pv->isDrag);
    // The target is fixed at the release, while the content reaches it only by easing over the
    // following frames.
    EXPECT_FLOAT_EQ(pv->targethorizontal, 1.0f / 3);
    Play(240);
    EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 1.0f / 3, 1e-3);

    // A hidden page no longer counts. Three pages remain, the range shrinks to 800 pixels and the
    // resting places become 0, 1/2 and 1.
    children[3]->gameObject()->SetActive(false);
    Frames();
    EXPECT_EQ(pv->pages, (std::vector<float>{0, 0.5f, 1}));
    EXPECT_FLOAT_EQ(pv->targethorizontal, 0.5f) << "re-targeted at once: 1/3 is nearest 0.5";
}

// Without pages there is no range to divide by and no nearest page to choose; the drag must leave
// the target at 0.
TEST_F(PageViewInputTest, ZeroPagesEaseNowhere) {
    PageView* pv = Build(0);
    Frames(12);
    InputSimulator::Drag({450, 250}, {30, 250}, 6);
    Play(20);
    EXPECT_TRUE(pv->pages.empty());
    EXPECT_FLOAT_EQ(pv->targethorizontal, 0);
}

class DropdownInputTest : public WidgetsInputTest {
  protected:
    ZebFramework::DropdownExtend* Build() {
        // The dropdown covers 100 to 300 across and 500 to 540 up; the taps in Choose rely on
        // these numbers.
        auto* dd = MakeGraphic("Dropdown", canvas->transform(), {100, 500, 200, 40})
                       ->gameObject()
                       ->AddComponent<ZebFramework::DropdownExtend>();
        dd->captionText = MakeGraphic<Text>("Label", dd->transform(), {0, 0, 200, 40});
        // The label lies over the whole dropdown, so it must let taps through to the widget below.
        dd->captionText->raycastTarget = false;
        // The template's top edge meets the dropdown's lower edge at 500, and its row is 40 high,
        // which sets the row positions used in Choose.
        auto* tpl = MakeRect("Template", dd->transform(), {0, -200, 200, 200});
        auto* item = MakeGraphic("Item", tpl, {0, 160, 200, 40});
        item->gameObject()->AddComponent<Toggle>();
        MakeGraphic<Text>("ItemLabel", item->transform(), {0, 0, 200, 40})->raycastTarget = false;
        tpl->gameObject()->SetActive(false);
        dd->templateRect = tpl;
        dd->AddOptions({"Low", "Mid", "High"});
        dd->onValueChanged.AddListener([this](int v) { picked.push_back(v); });
        return dd;
    }
    // Opens the list and taps its row (0-based), rows going down from the top.
    void Choose(int row) {
        // The list must be closed beforehand, or the first tap would not open it. Row centres lie
        // at 480, 440 and 400 for rows 0, 1 and 2. Both taps are queued together and delivered
        // during the frames that follow.
        InputSimulator::Tap({150, 520});
        InputSimulator::Tap({150, 500 - 40 * row - 20});
        Play(6);
    }
    std::vector<int> picked;
};

// The first choice changes the value and is reported. Choosing the same row again tells the two
// modes apart.
TEST_F(DropdownInputTest, ReselectingReportsAgainOnlyWithAlwaysCallback) {
    auto* dd = Build();
    Choose(1);
    EXPECT_EQ(picked, (std::vector<int>{1}));
    EXPECT_EQ(dd->captionText->text(), "Mid");
    EXPECT_FALSE(dd->IsExpanded());

    Choose(1);  // the same entry again
    EXPECT_EQ(picked, (std::vector<int>{1})) << "without AlwaysCallback it only closes";
    EXPECT_FALSE(dd->IsExpanded());

    // The flag adds a report for an unchanged choice; a real change must still be reported once
    // and not twice.
    dd->AlwaysCallback = true;
    Choose(1);
    EXPECT_EQ(picked, (std::vector<int>{1, 1}));
    Choose(2);
    EXPECT_EQ(picked, (std::vector<int>{1, 1, 2}));
    EXPECT_EQ(dd->captionText->text(), "High");
    EXPECT_FALSE(dd->IsExpanded());
}

TEST_F(WidgetsInputTest, HyperlinkClickReportsTheLinkUnderTheFinger) {
    auto* h = MakeGraphic<HyperlinkText>("Link", canvas->transform(), {100, 100, 600, 40});
    // Left alignment puts "Go" at the left edge of the box, so the last tap, 5 pixels inside it,
    // is sure to hit plain text.
    h->alignment = TextAnchor::MiddleLeft;
    h->set_text("Go to <a href=shop>the shop</a> or <a href=bag>the bag</a>");
    std::vector<std::string> told;
    h->SetClickLinkFunc([&](const std::string& s) { told.push_back(s); });
    ASSERT_EQ(h->HrefInfos().size(), 2u);
    h->GetMesh();  // the boxes come with the mesh
    auto centre = [&](int link) {
        // A link without a box throws here and fails the test instead of reading past the end.
        const Rect& b = h->HrefInfos()[link].boxes.at(0);
        // Boxes are in the text's local space and must go through its transform to give a point
        // that can be tapped.
        Vector3 w = h->transform()->TransformPoint(Vector3(b.x + b.width / 2, b.y + b.height / 2, 0));
        return Vector2(w.x, w.y);
    };
    // The second link is tapped first, so the order of the reports shows that the position decides
    // and not the order in the text. The target of the link is reported, not its visible words.
    InputSimulator::Tap(centre(1));
    InputSimulator::Tap(centre(0));
    InputSimulator::Tap({105, 120});  // "Go": plain text
    Play(8);
    EXPECT_EQ(told, (std::vector<std::string>{"bag", "shop"}));
}

}  // namespace
