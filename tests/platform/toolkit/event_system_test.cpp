// The event system: what a pointer hits (order, masks, groups), which
// handler gets which event, drags, several pointers, selection and keys.
#include <string>
#include <vector>

#include "ToolkitFixture.h"

namespace toolkit_test {
namespace {

// Records every event it receives as "name:event".
class Recorder : public Behaviour,
                 public IPointerEnterHandler,
                 public IPointerExitHandler,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IInitializePotentialDragHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler,
                 public IDropHandler,
                 public IScrollHandler,
                 public ISelectHandler,
                 public IDeselectHandler,
                 public ISubmitHandler,
                 public IMoveHandler {
  public:
    // One log shared by the recorders, so the order of events across objects can be checked. Add
    // uses it without a null test, so the fixture's SetUp has to point it at its own vector before
    // an event arrives, and it is valid only while that fixture lives.
    static inline std::vector<std::string>* log = nullptr;
    void Add(const std::string& what) { log->push_back(gameObject()->name() + ":" + what); }
    void OnPointerEnter(PointerEventData&) override { Add("enter"); }
    void OnPointerExit(PointerEventData&) override { Add("exit"); }
    void OnPointerDown(PointerEventData& d) override {
        // Pointer 0 logs plain "down" and pointer 1 logs "down1", so single-pointer tests stay
        // short.
        Add("down" + (d.pointerId ? std::to_string(d.pointerId) : ""));
        // Selecting from inside the down handler puts "select" between "down" and "init" in the
        // log.
        if (selectOnDown) EventSystem::current()->SetSelectedGameObject(gameObject());
    }
    void OnPointerUp(PointerEventData&) override { Add("up"); }
    void OnPointerClick(PointerEventData& d) override {
        Add("click" + (d.pointerId ? std::to_string(d.pointerId) : ""));
    }
    void OnInitializePotentialDrag(PointerEventData&) override { Add("init"); }
    void OnBeginDrag(PointerEventData&) override { Add("begin"); }
    // The position is cut to a whole number, which keeps the expected strings exact: x 60 logs
    // "drag60".
    void OnDrag(PointerEventData& d) override { Add("drag" + std::to_string(int(d.position.x))); }
    void OnEndDrag(PointerEventData&) override { Add("end"); }
    void OnDrop(PointerEventData&) override { Add("drop"); }
    void OnScroll(PointerEventData& d) override { Add("scroll" + std::to_string(int(d.scrollDelta.y))); }
    void OnSelect(BaseEventData&) override { Add("select"); }
    void OnDeselect(BaseEventData&) override { Add("deselect"); }
    void OnSubmit(BaseEventData&) override { Add("submit"); }
    void OnMove(AxisEventData& d) override { Add("move" + std::to_string(int(d.moveDir))); }
    bool selectOnDown = false;
};

// Only clicks: the press is kept by the click handler, no down handler.
class ClickOnly : public Behaviour, public IPointerClickHandler {
  public:
    int clicks = 0;
    void OnPointerClick(PointerEventData&) override { ++clicks; }
};

// Keeps the order of RaycastAll, topmost hit first, so tests can compare the whole stack or just
// its front or back.
std::vector<std::string> Names(EventSystem* es, Vector2 p) {
    std::vector<std::string> out;
    for (auto& r : es->RaycastAll(p)) out.push_back(r.gameObject->name());
    return out;
}

class EventSystemTest : public ToolkitTest {
  protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        Recorder::log = &log;
        es = MakeEventSystem();
        canvas = MakeCanvas();
    }
    Recorder* Record(Graphic* g) { return g->gameObject()->AddComponent<Recorder>(); }
    // Hands over the events so far and leaves the log empty, so an expectation covers just what
    // happened since the previous Take.
    std::vector<std::string> Take() { return std::exchange(log, {}); }
    using V = std::vector<std::string>;
    std::vector<std::string> log;
    EventSystem* es = nullptr;
    Canvas* canvas = nullptr;
};

// The point (55, 55) lies in all four graphics: A covers 0 to 100, B 50 to 150, BChild 50 to 60 as
// a child placed at B's corner, and C 0 to 200. Only the drawing order decides the result.
TEST_F(EventSystemTest, RaycastOrderIsCanvasOrderThenHierarchy) {
    MakeGraphic("A", canvas->transform(), {0, 0, 100, 100});
    auto* b = MakeGraphic("B", canvas->transform(), {50, 50, 100, 100});
    auto* bChild = MakeGraphic("BChild", b->transform(), {0, 0, 10, 10});
    auto* top = MakeCanvas("Top", 5);
    MakeGraphic("C", top->transform(), {0, 0, 200, 200});
    EXPECT_EQ(Names(es, {55, 55}), (V{"C", "BChild", "B", "A"}));
    top->set_sortingOrder(-1);
    EXPECT_EQ(Names(es, {55, 55}), (V{"BChild", "B", "A", "C"}));
    // Same order: the later root draws on top.
    top->set_sortingOrder(0);
    EXPECT_EQ(Names(es, {55, 55}).front(), "C");
    // No worldCamera is set, so the canvas is still hit at the same pixels; even a sorting order
    // of 100 does not lift it above the overlay canvas with order 0.
    top->renderMode = RenderMode::ScreenSpaceCamera;
    top->set_sortingOrder(100);
    EXPECT_EQ(Names(es, {55, 55}).back(), "C") << "camera canvases lie below overlays";
    top->gameObject()->SetActive(false);
    // Turning raycastTarget off takes out B alone, so BChild has to be disabled separately to
    // leave just A.
    b->raycastTarget = false;
    bChild->set_enabled(false);
    EXPECT_EQ(Names(es, {55, 55}), (V{"A"}));
    bChild->set_enabled(true);
    b->gameObject()->SetActive(false);
    EXPECT_EQ(Names(es, {55, 55}), (V{"A"})) << "an inactive parent hides its children";
}

TEST_F(EventSystemTest, MasksAndGroupsFilterHits) {
    auto* viewport = MakeRect("Viewport", canvas->transform(), {100, 100, 100, 100});
    auto* mask = viewport->gameObject()->AddComponent<RectMask2D>();
    // Offset by -50 from the viewport at 100, this covers 50 to 350, well past the viewport's 100
    // to 200. The point (50, 50) is therefore inside the graphic but outside the mask.
    MakeGraphic("Inside", viewport, {-50, -50, 300, 300});
    EXPECT_EQ(Names(es, {150, 150}), (V{"Inside"}));
    EXPECT_TRUE(Names(es, {50, 50}).empty()) << "clipped outside the mask";
    // Taking 60 off one side of the 100-unit viewport leaves a strip of 40, which no longer
    // reaches the middle at 150.
    mask->padding = {0, 0, 60, 0};
    EXPECT_TRUE(Names(es, {150, 150}).empty()) << "padding narrows the mask";
    // With the mask off, (50, 50) hits again, so the misses below can come only from the group.
    mask->set_enabled(false);
    EXPECT_EQ(Names(es, {50, 50}), (V{"Inside"}));

    auto* group = viewport->gameObject()->AddComponent<CanvasGroup>();
    group->blocksRaycasts = false;
    EXPECT_TRUE(Names(es, {50, 50}).empty());
    // The new group sits on the graphic itself and stops the search upward, so the blocksRaycasts
    // = false on the viewport no longer reaches it.
    viewport->GetChild(0)->gameObject()->AddComponent<CanvasGroup>()->ignoreParentGroups = true;
    EXPECT_EQ(Names(es, {50, 50}), (V{"Inside"})) << "a group ignoring its parents blocks again";
}

// Lets pointers through its right half (a custom hit area).
struct LeftHalfOnly : Behaviour, ICanvasRaycastFilter {
    // At the default 0 every point on the screen is refused, so a test must set the split before
    // expecting hits.
    float split = 0;
    bool IsRaycastLocationValid(Vector2 p, const Camera*) const override { return p.x < split; }
};

TEST_F(EventSystemTest, RaycastFiltersNarrowHitsBelowThem) {
    auto* panel = MakeGraphic("Panel", canvas->transform(), {0, 0, 200, 100});
    MakeGraphic("Child", panel->transform(), {0, 0, 200, 100});
    // The filter is on Panel, yet it decides for Child as well, because a hit is checked against
    // the filters on the way up from the graphic.
    auto* filter = panel->gameObject()->AddComponent<LeftHalfOnly>();
    filter->split = 100;
    EXPECT_EQ(Names(es, {50, 50}), (V{"Child", "Panel"}));
    EXPECT_TRUE(Names(es, {150, 50}).empty()) << "the filter covers its children too";
    // Graphic::Raycast applies the filter by itself, not just the event system's RaycastAll.
    EXPECT_FALSE(panel->Raycast({150, 50}));
    filter->set_enabled(false);
    EXPECT_EQ(Names(es, {150, 50}).size(), 2u);
}

TEST_F(EventSystemTest, TapRoutesDownUpClickToTheHandlersUpTheChain) {
    auto* button = MakeGraphic("Button", canvas->transform(), {100, 100, 200, 80});
    Record(button);
    auto* label = MakeGraphic("Label", button->transform(), {10, 10, 50, 20});  // no handler of its own
    (void)label;
    // The point hits Label, which covers 110 to 160 by 110 to 130. It has no handler, so the
    // events go up to Button. The exit after the click shows that a released pointer no longer
    // hovers over anything.
    Tap(115, 115);
    EXPECT_EQ(Take(),
              (V{"Button:enter", "Button:down", "Button:init", "Button:up", "Button:click", "Button:exit"}));
    // Released elsewhere: no click.
    Pointer(InputEvent::Phase::Down, 150, 150);
    Frames();
    // The pointer jumps away with the Up itself and no Move comes before it, so no drag begins
    // although Recorder handles drags. Button still gets the up because it holds the press,
    // whatever lies under the pointer now.
    Pointer(InputEvent::Phase::Up, 900, 600);
    Frames();
    EXPECT_EQ(Take(), (V{"Button:enter", "Button:down", "Button:init", "Button:up", "Button:exit"}));
    // Canceled: up, no click.
    Pointer(InputEvent::Phase::Down, 150, 150);
    // The cancel comes at the very spot of the press, so the missing click is due to the phase and
    // not to the position.
    Pointer(InputEvent::Phase::Cancel, 150, 150, 0, 1);
    Frames(2);
    EXPECT_EQ(Take(), (V{"Button:enter", "Button:down", "Button:init", "Button:up", "Button:exit"}));
}

TEST_F(EventSystemTest, ClickHandlerKeepsThePressWithoutDownHandler) {
    auto* g = MakeGraphic("Plain", canvas->transform(), {0, 0, 100, 100});
    auto* clicks = g->gameObject()->AddComponent<ClickOnly>();
    Tap(50, 50);
    EXPECT_EQ(clicks->clicks, 1);
    // The second tap is the same as the first; the count stays at 1 because disabled components
    // are passed over when a handler is looked for.
    clicks->set_enabled(false);
    Tap(50, 50);
    EXPECT_EQ(clicks->clicks, 1) << "a disabled handler gets nothing";
}

TEST_F(EventSystemTest, DragBeginsPastTheThresholdAndDropsOnTheTarget) {
    // Set here so the numbers below don't hang on the default: 59 - 50 = 9 stays a press, while 60
    // - 50 = 10 reaches the threshold and begins the drag.
    es->pixelDragThreshold = 10;
    auto* source = MakeGraphic("Source", canvas->transform(), {0, 0, 100, 100});
    auto* target = MakeGraphic("Target", canvas->transform(), {300, 0, 100, 100});
    Record(source);
    Record(target);
    Pointer(InputEvent::Phase::Down, 50, 50);
    Frames();
    Pointer(InputEvent::Phase::Move, 59, 50);  // 9 px: still a press
    Frames();
    EXPECT_EQ(Take(), (V{"Source:enter", "Source:down", "Source:init"}));
    Pointer(InputEvent::Phase::Move, 60, 50);
    Frames();
    EXPECT_EQ(Take(), (V{"Source:begin", "Source:drag60"}));
    // During a drag the hover still follows the pointer, so exit and enter come before the drag
    // event of the same frame. Source goes on receiving the drag although Target is now below the
    // pointer.
    Pointer(InputEvent::Phase::Move, 350, 50);
    Frames();
    Pointer(InputEvent::Phase::Up, 350, 50);
    Frames();
    EXPECT_EQ(Take(), (V{"Source:exit", "Target:enter", "Source:drag350", "Source:up", "Target:drop",
                         "Source:end", "Target:exit"}))
        << "no click: released over another click handler";
}

// The pressed object is not the dragged one: the drag takes the press
// over, the pressed object gets its up at once and no click follows.
class DragOnly : public Behaviour, public IDragHandler, public IBeginDragHandler {
  public:
    int drags = 0;
    void OnBeginDrag(PointerEventData&) override {}
    void OnDrag(PointerEventData&) override { ++drags; }
};

TEST_F(EventSystemTest, DragOfAParentTakesThePressFromTheChild) {
    auto* list = MakeGraphic("List", canvas->transform(), {0, 0, 400, 400});
    auto* drag = list->gameObject()->AddComponent<DragOnly>();
    auto* item = MakeGraphic("Item", list->transform(), {0, 0, 100, 100});
    auto* clicks = item->gameObject()->AddComponent<ClickOnly>();
    Pointer(InputEvent::Phase::Down, 50, 50);
    Frames();
    // Press and drag handler are looked up separately from the hit graphic upward: Item takes the
    // click, and List is the nearest object that handles drags.
    EXPECT_EQ(es->GetPointerData(0)->pointerPress.get(), item->gameObject());
    EXPECT_EQ(es->GetPointerData(0)->pointerDrag.get(), list->gameObject());
    // 30 pixels up is past the drag threshold but still over Item. The click is lost because the
    // drag has cleared pointerPress, not because the pointer left the item.
    Pointer(InputEvent::Phase::Move, 50, 80);
    Frames();
    EXPECT_EQ(es->GetPointerData(0)->pointerPress.get(), nullptr);
    Pointer(InputEvent::Phase::Up, 50, 80);
    Frames();
    // The one drag event comes from the Move; releasing adds none.
    EXPECT_EQ(drag->drags, 1);
    EXPECT_EQ(clicks->clicks, 0);
}

// As in the engine: an object that is both pressed and dragged still gets
// its click when the pointer comes up over it.
TEST_F(EventSystemTest, DraggedPressedObjectStillClicksOverItself) {
    Record(MakeGraphic("Both", canvas->transform(), {0, 0, 200, 200}));
    Pointer(InputEvent::Phase::Down, 50, 50);
    // Three events in three successive frames, with the release 40 pixels along but still inside
    // the 200-wide graphic. The log fixes the order at release: up, click, then end.
    Pointer(InputEvent::Phase::Move, 90, 50, 0, 1);
    Pointer(InputEvent::Phase::Up, 90, 50, 0, 2);
    Frames(3);
    EXPECT_EQ(Take(), (V{"Both:enter", "Both:down", "Both:init", "Both:begin", "Both:drag90", "Both:up",
                         "Both:click", "Both:end", "Both:exit"}));
}

TEST_F(EventSystemTest, EnterAndExitStopAtTheCommonAncestor) {
    auto* panel = MakeGraphic("Panel", canvas->transform(), {0, 0, 400, 400});
    auto* a = MakeGraphic("A", panel->transform(), {0, 0, 100, 100});
    auto* b = MakeGraphic("B", panel->transform(), {200, 0, 100, 100});
    Record(panel);
    Record(a);
    Record(b);
    // A and Panel both record, and enter goes to both from the inside out, but down stops at the
    // first handler, which is A.
    Pointer(InputEvent::Phase::Down, 50, 50);
    Frames();
    EXPECT_EQ(Take(), (V{"A:enter", "Panel:enter", "A:down", "A:init"}));
    // The pointer goes from A to B, and both lie in Panel. Panel stays hovered, so it logs neither
    // exit nor a second enter; it gets its exit once the pointer is released.
    Pointer(InputEvent::Phase::Move, 250, 50);
    Frames();
    EXPECT_EQ(Take(), (V{"A:exit", "B:enter", "A:begin", "A:drag250"}));
    Pointer(InputEvent::Phase::Up, 250, 50);
    Frames();
    EXPECT_EQ(Take(), (V{"A:up", "B:drop", "A:end", "B:exit", "Panel:exit"}));
}

TEST_F(EventSystemTest, SeveralPointersAtOnce) {
    auto* left = MakeGraphic("Left", canvas->transform(), {0, 0, 100, 100});
    auto* right = MakeGraphic("Right", canvas->transform(), {500, 0, 100, 100});
    Record(left);
    Record(right);
    // Both presses arrive in one frame and are handled in the order queued. Pointer 0 is then
    // released while pointer 1 is still down, which must leave the press on Right untouched.
    Pointer(InputEvent::Phase::Down, 50, 50, 0);
    Pointer(InputEvent::Phase::Down, 550, 50, 1);
    Frames();
    Pointer(InputEvent::Phase::Up, 50, 50, 0);
    Frames();
    Pointer(InputEvent::Phase::Up, 550, 50, 1);
    Frames();
    EXPECT_EQ(Take(), (V{"Left:enter", "Left:down", "Left:init", "Right:enter", "Right:down1", "Right:init",
                         "Left:up", "Left:click", "Left:exit", "Right:up", "Right:click1", "Right:exit"}));
}

TEST_F(EventSystemTest, ScrollGoesToTheHandlerUnderThePoint) {
    Record(MakeGraphic("List", canvas->transform(), {0, 0, 100, 100}));
    InputEvent e;
    e.kind = InputEvent::Kind::Scroll;
    e.position = {50, 50};
    e.scroll = -2;
    Input::Enqueue(e);
    // The second scroll reuses the event with a point outside the list, a frame later; it adds
    // nothing to the log.
    e.position = {500, 500};
    Input::Enqueue(e, 1);  // over nothing
    Frames(2);
    EXPECT_EQ(Take(), (V{"List:scroll-2"}));
}

TEST_F(EventSystemTest, SelectionSubmitAndMoveFollowKeys) {
    auto* a = Record(MakeGraphic("A", canvas->transform(), {0, 0, 100, 100}));
    auto* b = Record(MakeGraphic("B", canvas->transform(), {200, 0, 100, 100}));
    a->selectOnDown = b->selectOnDown = true;
    Tap(50, 50);
    EXPECT_EQ(es->currentSelectedGameObject(), a->gameObject());
    // Drops the events of the tap and the selection, so the next check sees just what the keys
    // cause.
    Take();
    auto key = [](const char* name, bool down, int after = 0) {
        InputEvent e;
        e.kind = InputEvent::Kind::Key;
        e.key = name;
        e.down = down;
        Input::Enqueue(e, after);
    };
    // Down and up of one key queued for the same frame are spread over two, so the press can be
    // seen. Submit comes from the first frame and the arrow's move from the second.
    key("Return", true);
    key("Return", false);  // same frame: waits one
    key("RightArrow", true, 1);
    Frames(2);
    EXPECT_EQ(Take(), (V{"A:submit", "A:move2"}));
    EXPECT_TRUE(Input::GetKey("RightArrow"));
    // A is deselected before B hears of the press, and B then selects itself in its down handler.
    // The arrow is still held during this tap, yet it adds no further move to the log.
    Tap(250, 50);
    EXPECT_EQ(Take(),
              (V{"B:enter", "A:deselect", "B:down", "B:select", "B:init", "B:up", "B:click", "B:exit"}));
    Tap(900, 600);
    EXPECT_EQ(Take(), (V{"B:deselect"})) << "pressing nothing clears the selection";
}

TEST_F(EventSystemTest, DestroyingAHandlerMidGestureIsSafe) {
    auto* g = MakeGraphic("Doomed", canvas->transform(), {0, 0, 100, 100});
    Record(g);
    Pointer(InputEvent::Phase::Down, 50, 50);
    Frames();
    // The destroyed object was pressed and under the pointer. The Move and the Up that follow must
    // find it gone, so the log ends with the events from before it was destroyed.
    World::Instance().DestroyImmediate(g->gameObject());
    Pointer(InputEvent::Phase::Move, 90, 50);
    Pointer(InputEvent::Phase::Up, 90, 50, 0, 1);
    Frames(2);
    EXPECT_EQ(Take(), (V{"Doomed:enter", "Doomed:down", "Doomed:init"}));
    // Input reset while held: released as canceled, nothing crashes.
    Record(MakeGraphic("Held", canvas->transform(), {0, 0, 100, 100}));
    Pointer(InputEvent::Phase::Down, 50, 50);
    Frames();
    // The reset takes the held pointer away without an Up. The next frame ends the gesture as a
    // cancel does: up and exit, but no click.
    Input::Reset();
    Frames();
    EXPECT_EQ(Take(), (V{"Held:enter", "Held:down", "Held:init", "Held:up", "Held:exit"}));
}

}  // namespace
}  // namespace toolkit_test
