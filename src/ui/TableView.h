#pragma once
// A virtualized list on a scroll view: only the lines in the visible window
// hold item objects, placed on a grid of fixed cells; items that scroll out
// are recycled oldest first, and a script function fills each placed item
// with the data of its (zero-based) index. Making or reusing items is spread
// over frames, one per frame. A second script function hears when a drag has
// ended and the scroll position has come to rest.
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/toolkit/EventSystem.h"
#include "platform/toolkit/RectTransform.h"
#include "platform/toolkit/ScrollRect.h"

namespace ZebFramework {

// Records which data index an item object shows (-1 while it is free).
class TableViewItem : public engine::Behaviour {
  public:
    int index = -1;
    int Index() const { return index; }
    void set_Index(int v) { index = v; }
};

class TableView : public engine::Behaviour, public engine::IEndDragHandler {
  public:
    enum class Arrangement : std::int32_t { Horizontal = 0, Vertical = 1 };
    // Called with (item object, data index) whenever an item is placed or refreshed.
    using UpdateFunc = std::function<void(engine::GameObject*, int)>;
    // Called with the normalized scroll position once an ended drag has come to rest.
    using ScrollEndFunc = std::function<void(engine::Vector2)>;

    Arrangement arrangement = Arrangement::Vertical;
    int maxPerLine = 1;
    float cellWidthSpace = 0;
    float cellHeightSpace = 0;
    int viewCount = 5;
    int extraViewCount = 0;
    int marginLeft = 0;
    int marginTop = 0;
    int viewMaxCount = 0;
    engine::Ref<engine::ScrollRect> scrollRect;
    engine::Ref<engine::RectTransform> content;
    engine::Ref<engine::GameObject> itemPrefab;

    void InitTableView(engine::GameObject* prefab, int maxCount, UpdateFunc func);
    void InitList(int count);
    void UpdateViewList(int count);
    void ReLoad(int count);
    void ReloadData();
    void ReloadData(int position);
    void AddItem(int dataIndex);
    void DelItem(int dataIndex);
    engine::GameObject* GetItem(int position) const;
    int IndexOf(const engine::GameObject* item) const;
    engine::Vector3 GetLocalPositionByIndex(int index) const;
    float GetScrollPosition();
    void ScrollToPosition(float pos);
    void SetScrollEndEvent(ScrollEndFunc func) { scrollEndFunc_ = std::move(func); }
    // The fill routine; the view starts it itself (one running at a time).
    engine::Routine SetUpdateRectItem(int line);
    // Stops the running fill routine and starts one at that line.
    void StartFill(int line);

    void OnEndDrag(engine::PointerEventData&) override { needDetectDrag_ = true; }
    void Awake() override;
    void Update() override;

    // State, for tests and tools.
    int dataCount() const { return dataCount_; }
    int curScrollPerLineIndex() const { return curScrollPerLineIndex_; }
    float cellWidth() const { return cellWidth_; }
    float cellHeight() const { return cellHeight_; }
    const std::vector<engine::Ref<TableViewItem>>& listItem() const { return listItem_; }
    const std::deque<engine::Ref<TableViewItem>>& unUseItem() const { return unUseItem_; }
    bool filling() const;

  private:
    bool CheckArgeIsNull();
    void SetDataCount(int count);
    void SetUpdateContentSize();
    int GetCurScrollPerLineIndex() const;
    void SetPostion(TableViewItem* item);
    void CreateItem(int dataIndex);
    engine::GameObject* AddChild(engine::GameObject* prefab, engine::Transform* parent);
    void OnValueChanged(engine::Vector2 v);
    void Listen();
    void StopListening();
    bool HasIndex(int d) const;

    float cellWidth_ = 100, cellHeight_ = 100;
    int dataCount_ = 0;
    int curScrollPerLineIndex_ = -1;
    float offx_ = 0, offy_ = 0;
    std::vector<engine::Ref<TableViewItem>> listItem_;
    std::deque<engine::Ref<TableViewItem>> unUseItem_;
    engine::RoutineHandle co_;
    UpdateFunc updateFunc_;
    ScrollEndFunc scrollEndFunc_;
    bool needDetectDrag_ = false;
    engine::Vector2 curPos_{0, 0}, lastPos_{0, 0};
};

}  // namespace ZebFramework
