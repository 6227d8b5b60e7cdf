// The table view: the fill routine across frames, recycling, inserting and
// removing rows, count changes, the scroll-end call and cell positions.
#include <algorithm>
#include <set>
#include <utility>

#include "UiFixture.h"
#include "platform/toolkit/ScrollRect.h"
#include "ui/TableView.h"

namespace ui_test {
namespace {

using ZebFramework::TableView;
using ZebFramework::TableViewItem;
using A = TableView::Arrangement;

// Builds list views and records their fill callbacks. MakeView overwrites scroll, content and
// prefab, so after a second call these, and ScrollToLine with them, belong to the newer view. The
// updates vector is shared by every view that uses Recorder().
class TableViewTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        MakeEventSystem();
        canvas = MakeCanvas();
    }

    // A 300x250 list at (100, 100) with Viewport/Content, and a 100x50 template.
    TableView* MakeView(A arrangement, int perLine, int lines) {
        auto* root = MakeRect("List", canvas->transform(), {100, 100, 300, 250});
        // Gives the list something for raycasts to hit, which the drag in
        // ScrollEndComesOnlyAfterADrag needs.
        root->gameObject()->AddComponent<Image>();
        auto* viewport = MakeRect("Viewport", root, {0, 0, 300, 250});
        content = MakeRect("Content", viewport, {0, 0, 300, 250});
        scroll = root->gameObject()->AddComponent<ScrollRect>();
        scroll->content = content;
        scroll->viewport = viewport;
        // Scrolling is limited to the axis along which the arrangement adds lines.
        scroll->horizontal = arrangement == A::Horizontal;
        scroll->vertical = arrangement == A::Vertical;
        // Without inertia the position stops changing once the pointer does, so frame counts in
        // the tests stay exact.
        scroll->inertia = false;
        auto* view = root->gameObject()->AddComponent<TableView>();
        view->arrangement = arrangement;
        view->maxPerLine = perLine;
        view->viewCount = lines;
        prefab = GameObject::Create("Item");
        auto* rt = prefab->AddComponent<RectTransform>();
        rt->set_sizeDelta({100, 50});
        prefab->AddComponent<Image>();
        // The template itself stays hidden; the view has to activate the items it makes from it.
        prefab->SetActive(false);
        return view;
    }
    // Appends one (object, index) pair per call, so the vector shows which object was filled, for
    // which row and in what order.
    TableView::UpdateFunc Recorder() {
        return [this](GameObject* go, int index) { updates.emplace_back(go, index); };
    }
    // Returns a set, so order in the list does not matter and duplicates would merge; tests that
    // care about the number of items check a size as well.
    static std::set<int> Indices(const TableView* v) {
        std::set<int> out;
        for (auto& r : v->listItem()) out.insert(r->index);
        return out;
    }
    // Half-open: Range(4, 10) is rows 4 to 9.
    static std::set<int> Range(int from, int to) {
        std::set<int> out;
        for (int i = from; i < to; ++i) out.insert(i);
        return out;
    }
    // Looks up by the row an item currently shows, which lets tests follow one object as it is
    // recycled. Gives nullptr when the row is not on display.
    static GameObject* ObjectShowing(const TableView* v, int index) {
        for (auto& r : v->listItem())
            if (r->index == index) return r->gameObject();
        return nullptr;
    }
    // Scrolls the content to a line and reports it as the scroll view would.
    void ScrollToLine(TableView* v, float line) {
        content->set_anchoredPosition({0, line * (v->cellHeight() + v->cellHeightSpace)});
        scroll->onValueChanged.Invoke({0.5f, 0.5f});
    }

    Canvas* canvas = nullptr;
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    GameObject* prefab = nullptr;
    // The pointers are kept for comparison; an object may already be destroyed, so they must not
    // be followed.
    std::vector<std::pair<GameObject*, int>> updates;
};

// With 2 per line and 3 lines the window holds 6 items. InitTableView makes the first, the next
// five frames make one each, and then the first is filled again, giving 7 updates.
TEST_F(TableViewTest, FillsOneItemPerFrameThenRefreshesTheFirst) {
    auto* view = MakeView(A::Vertical, 2, 3);
    view->InitTableView(prefab, 100, Recorder());
    ASSERT_EQ(view->listItem().size(), 1u) << "the first item is made at once";
    EXPECT_EQ(updates, (std::vector<std::pair<GameObject*, int>>{{view->GetItem(0), 0}}));
    EXPECT_EQ(view->viewMaxCount, 6);
    for (int frame = 1; frame < 6; ++frame) {
        Frames();
        EXPECT_EQ(view->listItem().size(), std::size_t(frame + 1)) << "frame " << frame;
    }
    Frames(3);
    EXPECT_EQ(Indices(view), Range(0, 6)) << "the window holds maxPerLine x viewCount items";
    EXPECT_FALSE(view->filling());
    ASSERT_EQ(updates.size(), 7u);
    EXPECT_EQ(updates.back(), std::make_pair(view->GetItem(0), 0))
        << "the first entry is placed again at the end";
    // 100 rows at 2 per line make 50 lines, so the height is 50 x 50 = 2500.
    EXPECT_EQ(content->sizeDelta().y, 50 * 50) << "50 lines of 50";
    EXPECT_EQ(view->GetItem(0)->transform()->parent(), content);
    EXPECT_TRUE(view->GetItem(0)->activeSelf());
    EXPECT_EQ(view->IndexOf(view->GetItem(3)), 3);
    EXPECT_EQ(view->IndexOf(prefab), -1);
    // The table has 100 rows, but just 6 items exist, so 6 is out of range here.
    EXPECT_EQ(view->GetItem(6), nullptr);
    EXPECT_EQ(view->GetItem(-1), nullptr);
}

// The window could hold 6 items, but 3 rows make 3. A negative count is logged and refused, while
// zero simply shows nothing.
TEST_F(TableViewTest, SmallCountsMakeOnlyTheirRowsAndBadCountsDoNothing) {
    auto* view = MakeView(A::Vertical, 2, 3);
    view->InitTableView(prefab, 3, Recorder());
    Frames(6);
    EXPECT_EQ(Indices(view), Range(0, 3));
    EXPECT_EQ(content->childCount(), 3);

    // From here on content refers to the new list, so the child count of the first had to be
    // checked before.
    auto* other = MakeView(A::Vertical, 1, 3);
    other->InitTableView(prefab, -2, Recorder());
    Frames(2);
    EXPECT_TRUE(other->listItem().empty());
    EXPECT_TRUE(Logged("count below zero"));
    other->InitList(0);
    EXPECT_TRUE(other->listItem().empty());
}

TEST_F(TableViewTest, MissingPartsAreLoggedAndTheFrameGoesOn) {
    auto* view = MakeView(A::Vertical, 1, 3);
    view->InitTableView(nullptr, 10, Recorder());
    EXPECT_TRUE(Logged("itemPrefab null"));
    // The failed start leaves the view without a prefab. Each of these calls must cope with that,
    // and the frames after them must not fill anything.
    view->ReLoad(5);
    view->UpdateViewList(5);
    view->AddItem(0);
    view->DelItem(0);
    Frames(3);
    EXPECT_TRUE(view->listItem().empty());
    EXPECT_TRUE(updates.empty());

    auto* bare = GameObject::Create("Bare")->AddComponent<TableView>();
    bare->InitTableView(prefab, 10, Recorder());
    EXPECT_TRUE(Logged("content null"));
    // Once the content is supplied the check moves on to the next missing part, the scroll view.
    bare->content = content;
    bare->InitList(10);
    EXPECT_TRUE(Logged("scrollRect null"));
    Frames();

    // The view that failed before can be started properly later. It shows 3 of the 4 rows, and the
    // refused counts below leave those in place.
    view->InitTableView(prefab, 4, Recorder());
    Frames(5);
    view->ReLoad(-1);
    view->UpdateViewList(-3);
    Frames(2);
    EXPECT_EQ(Indices(view), Range(0, 3)) << "a negative count is refused and changes nothing";
}

// Follows individual objects through one scroll. Items that leave the window wait in a queue and
// are reused in the order they were freed, one per frame after the first.
TEST_F(TableViewTest, ScrollingRecyclesTheOldestFreeItemFirst) {
    auto* view = MakeView(A::Vertical, 2, 3);
    view->InitTableView(prefab, 100, Recorder());
    Frames(8);
    std::vector<GameObject*> firstLine{ObjectShowing(view, 0), ObjectShowing(view, 1), ObjectShowing(view, 2),
                                       ObjectShowing(view, 3)};
    updates.clear();
    ScrollToLine(view, 2);
    EXPECT_EQ(view->curScrollPerLineIndex(), 2);
    // Walked from the last entry: indices 3, 2, 1, 0 are freed in that order.
    ASSERT_EQ(view->unUseItem().size(), 3u) << "one of the four freed was reused at once";
    EXPECT_EQ(ObjectShowing(view, 6), firstLine[3]) << "the oldest free item (last shown 3) is taken first";
    Frames();
    EXPECT_EQ(ObjectShowing(view, 7), firstLine[2]);
    // A waiting item carries index -1, so it cannot be mistaken for one that shows a row.
    EXPECT_EQ(view->unUseItem().front()->index, -1);
    EXPECT_EQ(view->unUseItem().front()->gameObject(), firstLine[1]);
    Frames(4);
    EXPECT_EQ(Indices(view), Range(4, 10));
    EXPECT_EQ(ObjectShowing(view, 9), firstLine[0]);
    EXPECT_EQ(content->childCount(), 6) << "no object is made while free ones wait";
    EXPECT_TRUE(view->unUseItem().empty());
    EXPECT_EQ(ObjectShowing(view, 6)->transform()->localPosition(), view->GetLocalPositionByIndex(6));

    updates.clear();
    ScrollToLine(view, 2.5f);
    EXPECT_TRUE(updates.empty()) << "the same line costs nothing";
    content->set_anchoredPosition({0, 0});
    scroll->onValueChanged.Invoke({0.5f, 1.0f});
    scroll->onValueChanged.Invoke({0.5f, 0.0f});
    EXPECT_EQ(view->curScrollPerLineIndex(), 2) << "events at either end of the range are ignored";
}

TEST_F(TableViewTest, AddItemAtBothEnds) {
    auto* view = MakeView(A::Vertical, 1, 5);
    view->InitTableView(prefab, 3, Recorder());
    Frames(4);
    GameObject* showing0 = ObjectShowing(view, 0);
    // All 3 rows are on display and the window has room for 5. The object of row 0 becomes row 1,
    // and a further item is filled for the new row.
    view->AddItem(0);  // the last row is shown: indices move up and the gap is filled
    EXPECT_EQ(view->dataCount(), 4);
    EXPECT_EQ(ObjectShowing(view, 1), showing0);
    Frames(3);
    EXPECT_EQ(Indices(view), Range(0, 4));
    // An index equal to the row count is valid and means append; 6 with 5 rows is beyond that.
    view->AddItem(4);  // appends
    Frames(3);
    EXPECT_EQ(Indices(view), Range(0, 5));
    view->AddItem(6);  // beyond the end: ignored
    view->AddItem(-1);
    EXPECT_EQ(view->dataCount(), 5);

    auto* longer = MakeView(A::Vertical, 1, 3);
    longer->InitTableView(prefab, 20, Recorder());
    Frames(4);
    updates.clear();
    // The window shows rows 0 to 2 of 20. The items keep their indices and the update function is
    // not called, so the caller must refresh them if the shown data has shifted.
    longer->AddItem(0);  // the last row is not on display: only the count rises
    Frames(2);
    EXPECT_EQ(longer->dataCount(), 21);
    EXPECT_EQ(Indices(longer), Range(0, 3));
    EXPECT_TRUE(updates.empty());
}

TEST_F(TableViewTest, DelItemAtBothEnds) {
    auto* view = MakeView(A::Vertical, 1, 5);
    view->InitTableView(prefab, 4, Recorder());
    Frames(5);
    // A Ref turns false when its object is destroyed, which a raw pointer cannot report.
    Ref<GameObject> first = ObjectShowing(view, 0);
    GameObject* second = ObjectShowing(view, 1);
    view->DelItem(0);  // every row is shown: the object is destroyed
    Frames();
    EXPECT_FALSE(first) << "destroyed";
    EXPECT_EQ(ObjectShowing(view, 0), second);
    EXPECT_EQ(Indices(view), Range(0, 3));
    // Row 2 is the last of the 3 left, so it goes; 5 is out of range and changes nothing.
    view->DelItem(2);
    view->DelItem(5);
    Frames();
    EXPECT_EQ(Indices(view), Range(0, 2));
    EXPECT_EQ(view->dataCount(), 2);

    auto* longer = MakeView(A::Vertical, 1, 3);
    longer->InitTableView(prefab, 10, Recorder());
    Frames(4);
    GameObject* head = ObjectShowing(longer, 0);
    // Rows 1 and 2 move up to 0 and 1, and the freed head is filled for row 2 within the call,
    // without waiting for a frame.
    longer->DelItem(0);  // a longer list recycles the item for the row that moves in
    EXPECT_EQ(ObjectShowing(longer, 2), head);
    EXPECT_EQ(Indices(longer), Range(0, 3));
    // 9 rows are left, so this removes row 8, which lies outside the window 0 to 2.
    longer->DelItem(longer->dataCount() - 1);  // the tail is not shown: nothing moves
    Frames(2);
    EXPECT_EQ(longer->dataCount(), 8);
    EXPECT_EQ(Indices(longer), Range(0, 3));
    EXPECT_EQ(content->childCount(), 3);
}

// What UpdateViewList does depends on how the old and new counts compare with viewMaxCount, here
// 4. The steps take the count from 10 to 50, then 2, then 3.
TEST_F(TableViewTest, UpdateViewListBothWays) {
    auto* view = MakeView(A::Vertical, 1, 4);
    view->InitTableView(prefab, 10, Recorder());
    Frames(6);
    // Moves away from the start so that the reset of the scroll position can be seen.
    ScrollToLine(view, 3);
    Frames(6);
    updates.clear();
    view->UpdateViewList(50);  // old count at or above viewMaxCount (4): no refill, no refresh
    Frames(2);
    EXPECT_TRUE(updates.empty());
    EXPECT_EQ(view->dataCount(), 50);
    EXPECT_EQ(content->anchoredPosition(), Vector2(0, 0)) << "scrolled back to the start";
    EXPECT_EQ(content->sizeDelta().y, 50 * 50);

    view->UpdateViewList(2);  // smaller than viewMaxCount: the tail goes, the rest is refreshed
    // Checked before any frame runs: every item still listed was refreshed during the call itself.
    std::set<GameObject*> refreshed;
    for (auto& u : updates) refreshed.insert(u.first);
    for (auto& r : view->listItem()) EXPECT_TRUE(refreshed.count(r->gameObject()));
    Frames(4);
    EXPECT_EQ(Indices(view), Range(0, 2));
    EXPECT_EQ(view->dataCount(), 2);

    updates.clear();
    // The old count 2 left the window partly empty, so a fill is needed here, unlike in the step
    // from 10 to 50.
    view->UpdateViewList(3);  // larger, old below viewMaxCount: fills from line 0
    Frames(3);
    EXPECT_EQ(Indices(view), Range(0, 3));
    EXPECT_FALSE(updates.empty());

    scroll->onValueChanged.Invoke({0.5f, 0.5f});
    // Repeated updates must not stack listeners, or one scroll event would be handled several
    // times.
    EXPECT_EQ(scroll->onValueChanged.GetListenerCount(), 1) << "the listener is attached once again";
}

TEST_F(TableViewTest, ReloadDataRefreshesDisplayedItemsByPosition) {
    auto* view = MakeView(A::Vertical, 1, 3);
    view->InitTableView(prefab, 10, Recorder());
    Frames(4);
    updates.clear();
    view->ReloadData();
    EXPECT_EQ(updates.size(), 3u);
    updates.clear();
    // Position 1 refreshes a single item; position 3 is past the 3 displayed items and does
    // nothing, which leaves one update.
    view->ReloadData(1);
    view->ReloadData(3);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].first, view->GetItem(1));

    // Unlike ReloadData, which reuses the displayed items, this builds the list anew with the
    // given count.
    view->ReLoad(2);
    Frames(3);
    EXPECT_EQ(Indices(view), Range(0, 2));
    EXPECT_EQ(content->childCount(), 2) << "ReLoad destroys every earlier item";
}

// The end of a scroll is reported when a drag has ended and the position has then stayed the same
// for a frame. Movement made by code does not count.
TEST_F(TableViewTest, ScrollEndComesOnlyAfterADrag) {
    auto* view = MakeView(A::Vertical, 1, 3);
    std::vector<Vector2> ends;
    view->SetScrollEndEvent([&](Vector2 v) { ends.push_back(v); });
    view->InitTableView(prefab, 40, Recorder());
    Frames(4);
    // Starting in the middle leaves room both ways: the content is 40 x 50 = 2000 high in a 250
    // viewport, so the 120 dragged below is at most about 0.07 of the 1750 range and the reported
    // y stays between 0 and 1.
    view->ScrollToPosition(0.5f);
    Frames(5);
    EXPECT_TRUE(ends.empty()) << "a scroll without a drag does not call";
    EXPECT_NEAR(view->GetScrollPosition(), 0.5f, 1e-4);

    // Drag the list up by 120 pixels through the event system.
    Pointer(InputEvent::Phase::Down, 250, 200);
    Frames();
    for (int i = 1; i <= 4; ++i) {
        Pointer(InputEvent::Phase::Move, 250, 200 + 30.0f * i);
        Frames();
    }
    // Released where the last move ended, so the release adds no travel of its own.
    Pointer(InputEvent::Phase::Up, 250, 320);
    Frames();
    EXPECT_TRUE(ends.empty()) << "the position changed in the frame of the drag's end";
    Frames(10);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_GT(ends[0].y, 0);
    EXPECT_LT(ends[0].y, 1);
    Frames(5);
    EXPECT_EQ(ends.size(), 1u) << "once per ended drag";
}

TEST_F(TableViewTest, CellPositions) {
    auto* view = MakeView(A::Horizontal, 2, 3);
    // Spacing and margins are set before InitTableView, which sizes the content from the spacing.
    view->cellWidthSpace = 10;
    view->cellHeightSpace = 4;
    view->marginLeft = 7;
    view->marginTop = 3;
    view->InitTableView(prefab, 10, Recorder());
    // offy = (content height 250 - cell 50) x 0.5 = 100; pitch 110 x 54.
    EXPECT_EQ(view->GetLocalPositionByIndex(3), Vector3(110 + 7, 100 - 54 - 3, 0));
    // Index 0 has no pitch to add, so the margins show alone: x is 7 and y is 100 - 3 = 97. Index
    // 3 above is column 3 / 2 = 1 and row 3 % 2 = 1, one pitch each way.
    EXPECT_EQ(view->GetLocalPositionByIndex(0), Vector3(7, 100 - 3, 0));
    EXPECT_EQ(content->pivot(), Vector2(0, 0.5f));
    // 10 rows at 2 per line make 5 columns with 4 gaps: 500 + 40 = 540. The left margin is not
    // part of the width.
    EXPECT_EQ(content->sizeDelta().x, 5 * 100 + 4 * 10);

    auto* vertical = MakeView(A::Vertical, 3, 2);
    vertical->cellHeightSpace = 5;
    vertical->InitTableView(prefab, 10, Recorder());
    // offx = (300 - 100) x -0.5 = -100.
    EXPECT_EQ(vertical->GetLocalPositionByIndex(4), Vector3(-100 + 100, -55, 0));
    EXPECT_EQ(content->pivot(), Vector2(0.5f, 1));
}

}  // namespace
}  // namespace ui_test
