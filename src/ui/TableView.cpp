/*
 * Shows a long data list through a small window of item objects. Scrolling to another line calls
 * StartFill, whose routine moves items outside the window from listItem_ to unUseItem_, then has
 * CreateItem reuse or instantiate one for each index not yet shown. SetPostion places an item and
 * hands it to the update function. InitList, UpdateViewList and ReLoad go on only after
 * CheckArgeIsNull, which also measures the cell that positions rest on. The last two work without
 * the scroll listener, so their own scroll changes start no extra fill.
 */
#include "ui/TableView.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/Debug.h"
#include "platform/core/World.h"

namespace ZebFramework {

using engine::GameObject;
using engine::RectTransform;
using engine::Vector2;
using engine::Vector3;

namespace {
// The engine's approximate vector equality.
bool Approximately(Vector2 a, Vector2 b) {
    Vector2 d = a - b;
    return glm::dot(d, d) < 9.99999944e-11f;
}
Vector2 LineAnchor(TableView::Arrangement a) {
    return a == TableView::Arrangement::Vertical ? Vector2(0.5f, 1) : Vector2(0, 0.5f);
}
bool CountBelowZero(const char* op, int count) {
    if (count >= 0) return false;
    engine::Debug::LogError(std::string("TableView ") + op + ": count below zero (" + std::to_string(count) +
                            ")");
    return true;
}
}  // namespace

void TableView::Awake() {
    scrollRect = GetComponent<engine::ScrollRect>();
    if (!content) {
        if (auto* t = transform()->Find("Viewport/Content")) content = dynamic_cast<RectTransform*>(t);
        // A view built by code names its content on the scroll view instead.
        if (!content && scrollRect) content = scrollRect->content;
    }
    auto* own = dynamic_cast<RectTransform*>(transform());
    if (content && own) {
        // SetUpdateContentSize later changes only the scrolling axis, so the other one keeps the
        // size set here, from which the cell offsets are derived.
        engine::Rect r = own->rect();
        content->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, r.width);
        content->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, r.height);
    }
}

// True means a needed object is missing and the caller must stop, since SetDataCount uses content
// without a test.
bool TableView::CheckArgeIsNull() {
    if (!content) {
        engine::Debug::LogError("content null");
        return true;
    }
    if (!scrollRect) {
        engine::Debug::LogError("scrollRect null");
        return true;
    }
    if (!itemPrefab) {
        engine::Debug::LogError("itemPrefab null");
        return true;
    }
    auto* prefabRect = dynamic_cast<RectTransform*>(itemPrefab->transform());
    engine::Rect cell = prefabRect ? prefabRect->rect() : engine::Rect{0, 0, 100, 100};
    cellWidth_ = cell.width;
    cellHeight_ = cell.height;
    engine::Rect c = content->rect();
    // Offset of the first cell across the line, from the content's middle: a content 400 wide with
    // cells 100 wide gives offx_ -150, which puts the cell's left edge at -200, the content's own.
    // Vertical lists use offx_, horizontal ones offy_.
    offx_ = (c.width - cellWidth_) * -0.5f;
    offy_ = (c.height - cellHeight_) * 0.5f;
    return false;
}

void TableView::SetDataCount(int count) {
    if (count == dataCount_) return;
    dataCount_ = count;
    Vector2 a = LineAnchor(arrangement);
    content->set_anchorMin(a);
    content->set_anchorMax(a);
    content->set_pivot(a);
}

void TableView::SetUpdateContentSize() {
    int per = std::max(1, maxPerLine);
    // Float division keeps a part-filled last line: 10 items at 3 per line need 4 lines, and with
    // height 100, space 10 and no extra lines the content is 4 * 100 + 3 * 10 = 430 high.
    int n = static_cast<int>(std::ceil(static_cast<float>(dataCount_) / static_cast<float>(per))) +
            extraViewCount;
    if (arrangement == Arrangement::Vertical) {
        content->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical,
                                           n * cellHeight_ + (n - 1) * cellHeightSpace);
    } else if (arrangement == Arrangement::Horizontal) {
        content->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal,
                                           n * cellWidth_ + (n - 1) * cellWidthSpace);
    }
    content->set_anchoredPosition({0, 0});
}

// Index 7 at 3 per line is column 1, row 2 of a vertical list; with a pitch of 110 both ways it
// lies at offx_ + 110, -220 before margins. A horizontal list fills downwards first, then to the
// right.
Vector3 TableView::GetLocalPositionByIndex(int i) const {
    int per = std::max(1, maxPerLine);
    float pitchX = cellWidth_ + cellWidthSpace, pitchY = cellHeight_ + cellHeightSpace;
    switch (arrangement) {
        case Arrangement::Vertical:
            return {offx_ + static_cast<float>(i % per) * pitchX + static_cast<float>(marginLeft),
                    -static_cast<float>(i / per) * pitchY - static_cast<float>(marginTop), 0};
        case Arrangement::Horizontal:
            return {static_cast<float>(i / per) * pitchX + static_cast<float>(marginLeft),
                    offy_ - static_cast<float>(i % per) * pitchY - static_cast<float>(marginTop), 0};
    }
    return {0, 0, 0};
}

int TableView::GetCurScrollPerLineIndex() const {
    if (!content) return 0;
    Vector2 p = content->anchoredPosition();
    float pitch =
        arrangement == Arrangement::Vertical ? cellHeight_ + cellHeightSpace : cellWidth_ + cellWidthSpace;
    float along = arrangement == Arrangement::Vertical ? p.y : p.x;
    if (!(pitch > 0)) return 0;
    return static_cast<int>(std::floor(std::fabs(along) / pitch));
}

void TableView::SetPostion(TableViewItem* item) {
    if (!item || item->index < 0) return;
    if (auto* rt = dynamic_cast<RectTransform*>(item->transform())) {
        Vector2 a = LineAnchor(arrangement);
        rt->set_anchorMin(a);
        rt->set_anchorMax(a);
        rt->set_pivot(a);
    }
    item->transform()->set_localPosition(GetLocalPositionByIndex(item->index));
    if (updateFunc_) updateFunc_(item->gameObject(), item->index);
}

GameObject* TableView::AddChild(GameObject* prefab, engine::Transform* parent) {
    if (!prefab || !parent) {
        engine::Debug::LogError("异常 TableView AddChild(goPrefab = null  || parent = null)");
        return nullptr;
    }
    GameObject* go = engine::Instantiate(prefab);
    go->SetActive(true);
    go->transform()->SetParent(parent, false);
    return go;
}

void TableView::CreateItem(int dataIndex) {
    TableViewItem* item = nullptr;
    while (!item && !unUseItem_.empty()) {
        item = unUseItem_.front().get();  // an item destroyed meanwhile is skipped
        unUseItem_.pop_front();
    }
    if (!item) {
        GameObject* go = AddChild(itemPrefab.get(), content.get());
        if (!go) return;
        // A template that carries an item component already keeps it, so
        // IndexOf finds the one the view uses.
        item = go->GetComponent<TableViewItem>();
        if (!item) item = go->AddComponent<TableViewItem>();
    }
    // The index comes first because SetPostion reads it. The update function runs in there, before
    // the item joins listItem_, so IndexOf gives -1 for it during that call.
    item->index = dataIndex;
    SetPostion(item);
    listItem_.emplace_back(item);
}

bool TableView::HasIndex(int d) const {
    for (auto& r : listItem_)
        if (r && r->index == d) return true;
    return false;
}

engine::Routine TableView::SetUpdateRectItem(int line) {
    if (line < 0) co_await engine::NextFrame{};
    curScrollPerLineIndex_ = line;
    int per = std::max(1, maxPerLine);
    int first = line * per;
    int end = (line + viewCount) * per;
    // Runs backwards so that erasing an entry does not shift those still to visit. Entries whose
    // item was destroyed are dropped without going to the pool.
    for (int i = static_cast<int>(listItem_.size()) - 1; i >= 0; --i) {
        TableViewItem* item = listItem_[i].get();
        if (item && item->index >= first && item->index < end) continue;
        if (item) {
            item->index = -1;
            unUseItem_.emplace_back(item);
        }
        listItem_.erase(listItem_.begin() + i);
    }
    for (int d = first; d < end; ++d) {
        if (d < 0 || d >= dataCount_ || HasIndex(d)) continue;
        CreateItem(d);
        co_await engine::NextFrame{};
    }
    if (!listItem_.empty()) SetPostion(listItem_.front().get());
}

bool TableView::filling() const {
    auto task = co_.lock();
    return task && !task->IsDone();
}

void TableView::StartFill(int line) {
    // Two running fills would work on the same lists for different windows. Items made by the
    // stopped one stay in listItem_, where the next fill keeps or releases them.
    if (!co_.expired()) StopCoroutine(co_);
    co_ = StartCoroutine(SetUpdateRectItem(line));
}

void TableView::OnValueChanged(Vector2 v) {
    float along = arrangement == Arrangement::Horizontal ? v.x : v.y;
    if (arrangement != Arrangement::Horizontal && arrangement != Arrangement::Vertical) return;
    // Values at or beyond either end are ignored, so an overscroll, whose offset fabs would turn
    // into an ordinary line number, starts no fill.
    if (!(along > 0 && along < 1)) return;
    lastPos_ = v;
    int line = GetCurScrollPerLineIndex();
    if (line == curScrollPerLineIndex_) return;
    StartFill(line);
}

void TableView::Listen() {
    if (!scrollRect) return;
    // Holds a Ref and tests it, so an event arriving after the view is destroyed does nothing.
    scrollRect->onValueChanged.AddListener([self = engine::Ref<TableView>(this)](Vector2 v) {
        if (self) self->OnValueChanged(v);
    });
}

void TableView::StopListening() {
    if (scrollRect) scrollRect->onValueChanged.RemoveAllListeners();
}

void TableView::Update() {
    // curPos_ still holds the value from the previous Update, so rest means no change between two
    // frames. Clearing the flag first makes one ended drag report once.
    if (needDetectDrag_ && Approximately(curPos_, lastPos_)) {
        needDetectDrag_ = false;
        if (scrollEndFunc_) scrollEndFunc_(curPos_);
    }
    curPos_ = lastPos_;
}

void TableView::InitTableView(GameObject* prefab, int maxCount, UpdateFunc func) {
    itemPrefab = prefab;
    updateFunc_ = std::move(func);
    if (CheckArgeIsNull()) return;
    InitList(maxCount);
    // A viewMaxCount set beforehand is kept; 0 is replaced by the window's capacity, such as 3 * 5
    // = 15.
    if (viewMaxCount == 0) viewMaxCount = maxPerLine * viewCount;
}

void TableView::InitList(int count) {
    if (CheckArgeIsNull()) return;
    if (count < 1) {
        CountBelowZero("InitList", count);
        return;
    }
    SetDataCount(count);
    unUseItem_.clear();
    listItem_.clear();
    StartFill(0);
    StopListening();
    Listen();
    SetUpdateContentSize();
}

void TableView::UpdateViewList(int count) {
    StopListening();
    // A view that was never set up cannot rebuild: the check has logged why.
    if (CheckArgeIsNull()) return;
    if (CountBelowZero("UpdateViewList", count)) {
        Listen();
        return;
    }
    int old = dataCount_, max = viewMaxCount;
    if (count > old) {
        SetDataCount(count);
        // With fewer old entries than viewMaxCount the window had room left, so new items may be
        // needed at once.
        if (old < max) StartFill(0);
    } else {
        if (count < max) {
            int shown = static_cast<int>(listItem_.size());
            SetDataCount(count);
            if (shown > count) {
                // Going from 8 entries to 5 with 8 shown removes positions 7, 6 and 5. The lower
                // bound of 0 matters when more entries vanish than are shown; the fill below then
                // makes the missing items again.
                for (int p = shown - 1; p >= std::max(0, shown - (old - count)); --p) {
                    if (auto* item = listItem_[p].get()) engine::Destroy(item->gameObject());
                    listItem_.erase(listItem_.begin() + p);
                }
            }
            StartFill(0);
        } else {
            SetDataCount(count);
        }
        // A fill skips indices already shown, so the items that stay get their fresh data here,
        // also when the count is unchanged.
        ReloadData();
    }
    scrollRect->set_normalizedPosition({1, 1});
    SetUpdateContentSize();
    Listen();
}

// Unlike UpdateViewList this destroys shown and free items alike, so the fill instantiates new
// ones from the present itemPrefab.
void TableView::ReLoad(int count) {
    StopListening();
    if (CheckArgeIsNull()) return;
    if (CountBelowZero("ReLoad", count)) {
        Listen();
        return;
    }
    for (int p = static_cast<int>(listItem_.size()) - 1; p >= 0; --p)
        if (auto* item = listItem_[p].get()) engine::Destroy(item->gameObject());
    while (!unUseItem_.empty()) {
        if (auto* item = unUseItem_.front().get()) engine::Destroy(item->gameObject());
        unUseItem_.pop_front();
    }
    SetDataCount(count);
    listItem_.clear();
    scrollRect->set_normalizedPosition({1, 1});
    StartFill(0);
    SetUpdateContentSize();
    Listen();
}

void TableView::ReloadData() {
    // Copied: the update function may change the list.
    auto items = listItem_;
    for (auto& r : items)
        if (r && updateFunc_) updateFunc_(r->gameObject(), r->index);
}

// Takes a place in listItem_, not a data index.
void TableView::ReloadData(int position) {
    if (position < 0 || position >= static_cast<int>(listItem_.size())) return;
    TableViewItem* item = listItem_[position].get();
    if (item && updateFunc_) updateFunc_(item->gameObject(), item->index);
}

void TableView::AddItem(int d) {
    if (d < 0 || d > dataCount_) return;
    bool lastShown = false;
    // Must run before the count rises, because the last index is taken from the old dataCount_.
    for (int p = static_cast<int>(listItem_.size()) - 1; p >= 0 && !lastShown; --p)
        lastShown = listItem_[p] && listItem_[p]->index >= dataCount_ - 1;
    if (!content) return;
    SetDataCount(dataCount_ + 1);
    if (!lastShown) return;
    for (auto& r : listItem_)
        if (r && r->index >= d) ++r->index;
    StartFill(GetCurScrollPerLineIndex());
}

void TableView::DelItem(int d) {
    if (d < 0 || d >= dataCount_ || !content) return;
    int shown = static_cast<int>(listItem_.size()), old = dataCount_;
    SetDataCount(old - 1);
    for (int p = shown - 1; p >= 0; --p) {
        TableViewItem* item = listItem_[p].get();
        if (!item) continue;
        if (item->index == d) {
            listItem_.erase(listItem_.begin() + p);
            // Fewer items shown than entries means another entry may need the object, so it is
            // pooled. With 4 of 4 shown none is left to need it, and it is destroyed.
            if (shown < old) {
                item->index = -1;
                unUseItem_.emplace_back(item);
            } else {
                engine::Destroy(item->gameObject());
            }
        } else if (item->index > d) {
            --item->index;
        }
    }
    StartFill(GetCurScrollPerLineIndex());
}

// Places follow the order in which items were created or reused, so after scrolling back index 0
// may stand last.
GameObject* TableView::GetItem(int position) const {
    if (position < 0 || position >= static_cast<int>(listItem_.size())) return nullptr;
    TableViewItem* item = listItem_[position].get();
    return item ? item->gameObject() : nullptr;
}

// The result is a place that GetItem accepts, not the data index. A free item gives -1.
int TableView::IndexOf(const GameObject* go) const {
    auto* item = go ? go->GetComponent<TableViewItem>() : nullptr;
    if (!item) return -1;
    for (std::size_t p = 0; p < listItem_.size(); ++p)
        if (listItem_[p].get() == item) return static_cast<int>(p);
    return -1;
}

float TableView::GetScrollPosition() {
    if (!scrollRect) return 0;
    if (arrangement == Arrangement::Vertical) return scrollRect->verticalNormalizedPosition();
    if (arrangement == Arrangement::Horizontal) return scrollRect->horizontalNormalizedPosition();
    return 0;
}

void TableView::ScrollToPosition(float pos) {
    if (!scrollRect) return;
    if (arrangement == Arrangement::Vertical)
        scrollRect->set_verticalNormalizedPosition(pos);
    else if (arrangement == Arrangement::Horizontal)
        scrollRect->set_horizontalNormalizedPosition(pos);
}

}  // namespace ZebFramework
