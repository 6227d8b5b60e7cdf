// Buttons, toggles and groups, sliders, scrollbars and scroll views driven
// by pointer events.
#include <cmath>

#include "ToolkitFixture.h"
#include "platform/toolkit/ScrollRect.h"
#include "platform/toolkit/Selectable.h"

namespace toolkit_test {
namespace {

// Drives buttons, toggles, sliders, scrollbars and scroll views with simulated input on a canvas
// and compares their state and events with worked-out numbers. Widgets get known rectangles, so an
// expected value follows from where the pointer lands. The base SetUp runs first, then the canvas
// is made, because Widget falls back to it as the parent. Raw events are followed by Frames before
// a result is checked. The scroll view tests build on the same fixture and add a content 800 units
// taller than its viewport.
class WidgetsTest : public ToolkitTest {
  protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        es = MakeEventSystem();
        canvas = MakeCanvas();
    }
    // Puts the widget on the same object as a new graphic, so r is both its drawn area and the
    // area the tests aim at. Without a parent it goes on the canvas, so SetUp must have run.
    template <class W>
    W* Widget(const std::string& name, Rect r, Transform* parent = nullptr) {
        auto* g = MakeGraphic(name, parent ? parent : canvas->transform(), r);
        return g->gameObject()->AddComponent<W>();
    }
    // Moves in equal steps and runs a frame after each event, so a widget sees separate moves
    // instead of one jump. The step size matters to callers: 100 px in the default 4 steps gives
    // moves of 25 px. steps must be at least 1, or no move is sent between press and release.
    void Drag(Vector2 from, Vector2 to, int steps = 4) {
        Pointer(InputEvent::Phase::Down, from.x, from.y);
        Frames();
        for (int i = 1; i <= steps; ++i) {
            Vector2 p = from + (to - from) * (float(i) / steps);
            Pointer(InputEvent::Phase::Move, p.x, p.y);
            Frames();
        }
        Pointer(InputEvent::Phase::Up, to.x, to.y);
        Frames();
    }
    EventSystem* es = nullptr;
    Canvas* canvas = nullptr;
};

TEST_F(WidgetsTest, ButtonClicksUnlessNotInteractable) {
    auto* button = Widget<Button>("Button", {100, 100, 200, 60});
    int clicks = 0;
    auto id = button->onClick.AddListener([&] { ++clicks; });
    Tap(150, 120);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(es->currentSelectedGameObject(), button->gameObject()) << "a press selects";
    // The key event carries no position. It reaches the button only because the tap before it left
    // the button selected.
    InputEvent submit;
    submit.kind = InputEvent::Kind::Key;
    submit.key = "Return";
    Input::Enqueue(submit);
    Frames();
    EXPECT_EQ(clicks, 2) << "submit clicks the selected button";

    // The two taps that follow, one on a disabled button and one under a blocking group, share the
    // click check further down, which must still read 2.
    button->set_interactable(false);
    Tap(150, 120);
    EXPECT_EQ(button->currentSelectionState(), SelectionState::Disabled);
    button->set_interactable(true);
    auto* group = button->gameObject()->AddComponent<CanvasGroup>();
    group->interactable = false;
    Tap(150, 120);
    EXPECT_EQ(clicks, 2) << "a group can make it not interactable";
    // The group allows clicks again before the listener goes, so the unchanged count can only come
    // from the removal.
    group->interactable = true;
    button->onClick.RemoveListener(id);
    Tap(150, 120);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(button->onClick.GetListenerCount(), 0);
}

TEST_F(WidgetsTest, ListenerChangesDuringInvokeAreSafe) {
    UIEvent<int> event;
    std::vector<int> calls;
    // Declared before the first listener, which captures it by reference, and filled in when the
    // second one is added. The id is therefore known by the time Invoke runs.
    UIEvent<int>::Id second = 0;
    event.AddListener([&](int v) {
        calls.push_back(v);
        event.RemoveListener(second);
        event.AddListener([&](int w) { calls.push_back(100 + w); });
    });
    second = event.AddListener([&](int v) { calls.push_back(-v); });
    event.AddListener([](int) { throw std::runtime_error("listener failed"); });
    event.Invoke(1);
    // The first listener records 1 and removes the second before its turn, so -1 is missing. The
    // listener it adds waits for the next Invoke, so 101 is missing too. The exception of the
    // third does not leave Invoke.
    EXPECT_EQ(calls, (std::vector<int>{1}));
    calls.clear();
    event.Invoke(2);
    // The listener added in the first round now runs and gives 102. The one added in this round
    // does not, or 102 would appear twice. Removing the same id a second time does no harm.
    EXPECT_EQ(calls, (std::vector<int>{2, 102}));
}

TEST_F(WidgetsTest, ToggleGroupKeepsOneOn) {
    auto* group = GameObject::Create("Group")->AddComponent<ToggleGroup>();
    Toggle* toggles[3];
    std::vector<std::string> changes;
    for (int i = 0; i < 3; ++i) {
        toggles[i] = Widget<Toggle>("T" + std::to_string(i), {i * 100.0f, 0, 80, 80});
        // The starting state is set before the toggle joins the group and before it has a
        // listener, so changes is empty when the first tap comes.
        toggles[i]->SetIsOnWithoutNotify(i == 0);
        toggles[i]->set_group(group);
        toggles[i]->onValueChanged.AddListener(
            [&changes, i](bool on) { changes.push_back(std::to_string(i) + (on ? "+" : "-")); });
    }
    Tap(150, 40);
    // The order is part of the check: the toggle that loses its place reports before the one that
    // was tapped.
    EXPECT_EQ(changes, (std::vector<std::string>{"0-", "1+"}));
    EXPECT_TRUE(toggles[1]->isOn());
    changes.clear();
    Tap(150, 40);
    EXPECT_TRUE(toggles[1]->isOn()) << "the last one on stays on";
    EXPECT_TRUE(changes.empty());
    group->allowSwitchOff = true;
    Tap(150, 40);
    EXPECT_FALSE(group->AnyTogglesOn());
    group->allowSwitchOff = false;
    // With every toggle off and switching off forbidden again, this call has to turn one back on.
    group->EnsureValidState();
    EXPECT_EQ(group->ActiveToggles().size(), 1u);
}

TEST_F(WidgetsTest, SliderFollowsThePointerAndClamps) {
    auto* slider = Widget<Slider>("Slider", {100, 100, 200, 20});
    auto* fillArea = MakeRect("FillArea", slider->transform(), {0, 0, 200, 20});
    auto* fill = MakeRect("Fill", fillArea, {0, 0, 0, 0});
    // The fill starts with no width. The slider sizes it by moving anchorMax.x to the normalized
    // value, so 2.5 of 10 gives 0.25.
    fill->set_anchorMax({0, 1});
    slider->fillRect = fill;
    slider->set_minValue(0);
    slider->set_maxValue(10);
    std::vector<float> values;
    slider->onValueChanged.AddListener([&](float v) { values.push_back(v); });
    Tap(150, 110);  // a quarter along
    EXPECT_FLOAT_EQ(slider->value(), 2.5f);
    EXPECT_FLOAT_EQ(fill->anchorMax().x, 0.25f);
    Drag({150, 110}, {400, 110});  // past the end: clamped
    EXPECT_FLOAT_EQ(slider->value(), 10);
    slider->set_wholeNumbers(true);
    slider->set_value(3.4f);
    EXPECT_EQ(slider->value(), 3);
    // A NaN would pass through ordinary comparisons, so the setter has to refuse it. The earlier 3
    // must remain.
    slider->set_value(NAN);
    EXPECT_EQ(slider->value(), 3) << "NaN keeps the value";
    slider->direction = SliderDirection::RightToLeft;
    // The same point as the first tap, a quarter from the left, now counts from the right: 0.75 of
    // 10 is 7.5, and whole numbers make it 8.
    Tap(150, 110);
    EXPECT_EQ(slider->value(), 8);  // 0.75 from the right, rounded
    EXPECT_FALSE(values.empty());
}

TEST_F(WidgetsTest, ScrollbarSnapsToSteps) {
    auto* bar = Widget<Scrollbar>("Bar", {0, 0, 20, 200});
    bar->direction = SliderDirection::BottomToTop;
    auto* area = MakeRect("Area", bar->transform(), {0, 0, 20, 200});
    auto* handle = MakeRect("Handle", area, {0, 0, 0, 0});
    handle->set_anchorMax({1, 0});
    bar->handleRect = handle;
    bar->set_size(0.25f);
    bar->set_value(0);
    // At value 0 with size 0.25 the handle covers the lowest quarter, 50 of 200 px, so the tap at
    // y 150 lands above it.
    EXPECT_FLOAT_EQ(handle->anchorMax().y, 0.25f);
    Tap(10, 150);  // beside the handle: one page up
    EXPECT_FLOAT_EQ(bar->value(), 0.25f);
    // Three steps allow 0, 0.5 and 1. The value 0.25 lies halfway between the first two and goes
    // up.
    bar->set_numberOfSteps(3);
    EXPECT_FLOAT_EQ(bar->value(), 0.5f);
    bar->set_size(-1);
    EXPECT_EQ(bar->size(), 0);
}

class ScrollViewTest : public WidgetsTest {
  protected:
    void SetUp() override {
        WidgetsTest::SetUp();
        // A 200x200 viewport at (100,100) over a 200x1000 content pinned to its top.
        scroll = Widget<ScrollRect>("Scroll", {100, 100, 200, 200});
        scroll->gameObject()->AddComponent<RectMask2D>();
        contentRt = MakeRect("Content", scroll->transform(), {0, 0, 200, 1000});
        contentRt->set_anchorMin({0, 1});
        contentRt->set_anchorMax({0, 1});
        contentRt->set_pivot({0, 1});
        // Set after the anchors and pivot, since the position is measured from them. From here y
        // is 0 at the top and grows to 1000 - 200 = 800 at the bottom.
        contentRt->set_anchoredPosition({0, 0});
        scroll->content = contentRt;
        scroll->horizontal = false;
        scroll->onValueChanged.AddListener([this](Vector2 p) { last = p; });
    }
    ScrollRect* scroll = nullptr;
    RectTransform* contentRt = nullptr;
    // Starts outside the range 0 to 1, so a check for a real position fails if onValueChanged
    // never fired.
    Vector2 last{-1, -1};
};

TEST_F(ScrollViewTest, DragMovesTheContentAndInertiaCarriesOn) {
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1) << "at the top";
    scroll->inertia = false;
    // The content follows from where the drag began (the first 25 px step
    // crosses the threshold), as the engine's scroll views do.
    Drag({200, 150}, {200, 250});
    // The drag starts at y 175, after the first step, and ends at 250, which leaves 75.
    EXPECT_FLOAT_EQ(contentRt->anchoredPosition().y, 75);
    Frames();
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1 - 75.0f / 800, 1e-4f);
    EXPECT_NEAR(last.y, 1 - 75.0f / 800, 1e-4f) << "onValueChanged reports it";
    scroll->inertia = true;
    Drag({200, 150}, {200, 250}, 2);
    float atRelease = contentRt->anchoredPosition().y;
    EXPECT_GT(scroll->velocity().y, 0);
    Frames(5);
    EXPECT_GT(contentRt->anchoredPosition().y, atRelease) << "keeps moving";
    Frames(600);
    // The comparison is exact, so a velocity that had only become small would fail.
    EXPECT_EQ(scroll->velocity(), Vector2(0)) << "and stops";
}

TEST_F(ScrollViewTest, MovementTypesAtTheEdge) {
    struct Case {
        ScrollRect::MovementType type;
        bool overshoots;
        bool settlesAtEdge;
    } cases[] = {{ScrollRect::MovementType::Elastic, true, true},
                 {ScrollRect::MovementType::Clamped, false, true},
                 {ScrollRect::MovementType::Unrestricted, true, false}};
    for (auto& c : cases) {
        scroll->movementType = c.type;
        // Without inertia, what moves the content after the release can only be its return to the
        // edge.
        scroll->inertia = false;
        // Each case starts exactly at the edge, as the one before may end up to 0.5 off it.
        contentRt->set_anchoredPosition({0, 0});
        Frames();
        Pointer(InputEvent::Phase::Down, 200, 250);
        Pointer(InputEvent::Phase::Move, 200, 240, 0, 1);  // the drag begins
        Pointer(InputEvent::Phase::Move, 200, 140, 0, 2);  // pull the top down 100 px
        Frames(3);
        float during = contentRt->anchoredPosition().y;
        EXPECT_EQ(during < 0, c.overshoots) << int(c.type);
        if (c.type == ScrollRect::MovementType::Elastic) {
            EXPECT_GT(during, -100) << "rubber band";
        }
        Pointer(InputEvent::Phase::Up, 200, 140);
        Frames(120);
        // Compares two truth values, so Unrestricted passes only if the content stays away from
        // the edge.
        EXPECT_EQ(std::abs(contentRt->anchoredPosition().y) < 0.5f, c.settlesAtEdge) << int(c.type);
    }
}

TEST_F(ScrollViewTest, NormalizedPositionAndScroll) {
    scroll->set_verticalNormalizedPosition(0);
    // Normalized 0 is the bottom, so the offset is (1 - 0) * 800. At 0.5 it is 400.
    EXPECT_FLOAT_EQ(contentRt->anchoredPosition().y, 800);
    scroll->set_normalizedPosition({0, 0.5f});
    EXPECT_FLOAT_EQ(contentRt->anchoredPosition().y, 400);
    scroll->movementType = ScrollRect::MovementType::Clamped;
    scroll->scrollSensitivity = 50;
    InputEvent wheel;
    wheel.kind = InputEvent::Kind::Scroll;
    wheel.position = {200, 200};
    wheel.scroll = 1;  // up: toward the top
    Input::Enqueue(wheel);
    Frames();
    // One wheel unit times the sensitivity of 50 takes 400 back to 350.
    EXPECT_FLOAT_EQ(contentRt->anchoredPosition().y, 350);
    scroll->set_verticalNormalizedPosition(NAN);
    EXPECT_FLOAT_EQ(contentRt->anchoredPosition().y, 350);
}

}  // namespace
}  // namespace toolkit_test
