// ButtonBase and ButtonExtension: every timing rule of the long press, its
// repeats, the double-click window and CancelPress, driven frame by frame
// with chosen frame times (binary fractions, so sums are exact).
#include "EventBridgeFixture.h"
#include "ui/ButtonExtension.h"
#include "ui/PassThrough.h"

namespace ui_test {
namespace {

using ZebFramework::ButtonBase;
using ZebFramework::ButtonExtension;

class ButtonExtensionTest : public EventBridgeTest {
  protected:
    void SetUp() override {
        EventBridgeTest::SetUp();
        b = GameObject::Create("Button")->AddComponent<ButtonExtension>();
        b->SetPointerFunc(Rec("pointer"));
        b->SetClickFunc(Rec("click"));
    }
    ButtonExtension* b = nullptr;
    PointerEventData e;
};

TEST_F(ButtonExtensionTest, BaseForwardsPointerEventsAndClicksWithTheEventData) {
    auto* base = GameObject::Create("Plain")->AddComponent<ButtonBase>();
    base->OnPointerDown(e);  // nothing set: skipped
    lua::LuaFunction click = Rec("click");
    base->SetPointerFunc(Rec("pointer"));
    base->SetClickFunc(click);
    EXPECT_TRUE(base->GetClickFunc() == click);
    base->OnPointerDown(e);
    base->OnPointerUp(e);
    base->OnPointerExit(e);
    base->OnPointerClick(e);
    EXPECT_EQ(Calls(),
              "pointer:OnPointerDown:data pointer:OnPointerUp:data pointer:OnPointerExit:data click:data");
}

TEST_F(ButtonExtensionTest, PressFiresOnlyOnceTheHoldExceedsTheDuration) {
    b->SetPressFunc(Rec("press"), 0.5f, Rec("pressUp"));
    b->OnPointerDown(e);
    b->Tick(0.25f);
    b->Tick(0.25f);  // exactly the duration: not yet
    EXPECT_EQ(Calls(), "pointer:OnPointerDown:data");
    EXPECT_FALSE(b->isPress);
    b->Tick(0.25f);
    EXPECT_EQ(Calls(), "press");
    EXPECT_TRUE(b->isPress);
    EXPECT_FLOAT_EQ(b->downTime, 0.25f);
    b->Tick(10);  // no repeat period: the press is done
    EXPECT_EQ(Calls(), "");
    // Leaving the button does not end the press; the release does.
    b->OnPointerExit(e);
    b->OnPointerUp(e);
    b->OnPointerClick(e);  // the click of a long press is ignored
    EXPECT_EQ(Calls(), "pointer:OnPointerExit:data pointer:OnPointerUp:data pressUp");
    EXPECT_FALSE(b->isPress);
    EXPECT_EQ(b->clickTimes, 0);
}

TEST_F(ButtonExtensionTest, RepeatsCarryTimeOverAtOneCallAFrame) {
    b->SetPressFunc(Rec("press"), 0.5f, {});
    b->SetPressCallInterval(0.2f);
    b->OnPointerDown(e);
    Calls();
    b->Tick(0.75f);
    EXPECT_EQ(Calls(), "press");
    EXPECT_FLOAT_EQ(b->downTime, 0.25f);
    b->downTime = 0;
    b->Tick(0.5f);  // 2.5 periods: one call, the rest carried
    EXPECT_EQ(Calls(), "press");
    EXPECT_NEAR(b->downTime, 0.3f, 1e-6);
    // Exact periods from here: the carried time alone is more than one,
    // and exactly one is not enough.
    b->SetPressCallInterval(0.25f);
    b->downTime = 0;
    b->Tick(0.625f);
    EXPECT_EQ(Calls(), "press");
    b->Tick(0);
    EXPECT_EQ(Calls(), "press");
    EXPECT_FLOAT_EQ(b->downTime, 0.125f);
    b->Tick(0.125f);
    EXPECT_EQ(Calls(), "");
    b->Tick(0.0625f);
    EXPECT_EQ(Calls(), "press");
}

TEST_F(ButtonExtensionTest, WithoutAPressFunctionClicksAreNeverSuppressed) {
    b->OnPointerDown(e);
    b->Tick(100);
    EXPECT_FALSE(b->isPress);
    b->OnPointerUp(e);
    b->OnPointerClick(e);
    EXPECT_EQ(Calls(), "pointer:OnPointerDown:data pointer:OnPointerUp:data click:data");
}

TEST_F(ButtonExtensionTest, DoubleClickWindowReportsOneCallAtItsEnd) {
    b->SetDoubleClickFunc(Rec("double"), 0.3f);
    struct Case {
        int clicks;
        const char* atEnd;
    } cases[] = {{1, "click"}, {2, "double"}, {3, "double"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.clicks);
        for (int i = 0; i < c.clicks; ++i) b->OnPointerClick(e);
        EXPECT_EQ(Calls(), "") << "no call inside the window";
        b->Tick(0.25f);
        EXPECT_EQ(Calls(), "");
        b->Tick(0.0625f);             // 0.3125 >= 0.3
        EXPECT_EQ(Calls(), c.atEnd);  // a single click comes without the event data
        EXPECT_EQ(b->clickTimes, 0);
        EXPECT_EQ(b->clickIntervalTime, 0);
    }
}

TEST_F(ButtonExtensionTest, ClicksCountedBeforeADoubleClickFunctionIsSetStillCount) {
    b->OnPointerClick(e);
    b->OnPointerClick(e);
    EXPECT_EQ(Calls(), "click:data click:data");
    b->Tick(5);  // no double-click function: the count stays
    EXPECT_EQ(b->clickTimes, 2);
    b->SetDoubleClickFunc(Rec("double"), 0.5f);
    b->Tick(0.5f);
    EXPECT_EQ(Calls(), "double");
}

TEST_F(ButtonExtensionTest, CancelSilencesTheRestOfThePressAndKeepsItLong) {
    b->SetPressFunc(Rec("press"), 0.5f, Rec("pressUp"));
    b->OnPointerDown(e);
    b->Tick(0.75f);
    b->CancelPress();
    b->Tick(1);
    b->OnPointerExit(e);
    b->OnPointerUp(e);
    b->OnPointerClick(e);
    EXPECT_EQ(Calls(), "pointer:OnPointerDown:data press");
    EXPECT_TRUE(b->isDown) << "a canceled release changes nothing";
    EXPECT_TRUE(b->isPress);
    // The next press is treated as already long: no press call, its release ends it.
    b->OnPointerDown(e);
    b->Tick(5);
    b->OnPointerUp(e);
    EXPECT_EQ(Calls(), "pointer:OnPointerDown:data pointer:OnPointerUp:data pressUp");
    // With a repeat period it repeats after one period.
    b->SetPressCallInterval(0.25f);
    b->isPress = true;
    b->OnPointerDown(e);
    b->Tick(0.25f);
    EXPECT_EQ(Calls(), "pointer:OnPointerDown:data");
    b->Tick(0.125f);
    EXPECT_EQ(Calls(), "press");
}

TEST_F(ButtonExtensionTest, RunsItsTimersInTheFrameLoop) {
    b->SetPressFunc(Rec("press"), 0.05f, {});
    b->OnPointerDown(e);
    Calls();
    Frames(4);  // four sixtieths of a second exceed 0.05
    EXPECT_EQ(Calls(), "press");
}

TEST_F(ButtonExtensionTest, APassThroughAreaReachesTheButtonBeneathByItsTypeName) {
    Canvas* canvas = MakeCanvas();
    MakeEventSystem();
    auto* beneath = MakeGraphic("Beneath", canvas->transform(), {100, 100, 200, 100})->gameObject();
    auto* button = beneath->AddComponent<ButtonExtension>();
    button->SetPointerFunc(Rec("pointer"));
    button->SetClickFunc(Rec("click"));
    auto* cover = MakeGraphic("Cover", canvas->transform(), {0, 0, 1280, 720})->gameObject();
    auto* permeate = cover->AddComponent<ZebFramework::UIPermeate>();
    permeate->SetPermeateAreaWithRectTrf(MakeRect("Hole", canvas->transform(), {100, 100, 200, 100}));
    Tap(150, 150);
    EXPECT_EQ(permeate->curBtn.get(), button);
    EXPECT_EQ(Calls(), "pointer:OnPointerDown:data pointer:OnPointerUp:data click:data");
}

}  // namespace
}  // namespace ui_test
