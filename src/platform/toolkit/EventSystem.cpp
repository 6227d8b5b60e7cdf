#include "platform/toolkit/EventSystem.h"

#include <algorithm>

#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/system/Input.h"
#include "platform/toolkit/Canvas.h"
#include "platform/toolkit/Graphic.h"

namespace engine {

namespace {

std::vector<Ref<EventSystem>>& Systems() {
    static std::vector<Ref<EventSystem>> systems;
    return systems;
}

// Seconds between two presses that count as one multi-click.
constexpr float kMultiClickSeconds = 0.3f;

struct Walk {
    Vector2 point;
    int sortingOrder;
    int depth = 0;
    std::vector<RaycastResult>* out;
};

// Depth first in sibling order (later draws on top); masks cut whole
// subtrees, groups decide whether graphics below block.
void Collect(Transform* t, Walk& w, bool blocks, bool isCanvasRoot) {
    GameObject* go = t->gameObject();
    if (!go->activeSelf()) return;
    if (!isCanvasRoot)
        if (auto* c = go->GetComponent<Canvas>(); c && c->enabled() && c->overrideSorting) return;
    for (auto& comp : go->components()) {
        Component* c = comp.get();
        if (auto* g = dynamic_cast<CanvasGroup*>(c); g && g->enabled() && !g->IsDestroyRequested())
            blocks = g->ignoreParentGroups ? g->blocksRaycasts : blocks && g->blocksRaycasts;
        else if (auto* m = dynamic_cast<RectMask2D*>(c); m && m->enabled() && !m->IsDestroyRequested())
            if (!m->ScreenRect().Contains(w.point)) return;
    }
    ++w.depth;
    if (blocks)
        for (auto& comp : go->components()) {
            auto* g = dynamic_cast<Graphic*>(comp.get());
            if (!g || !g->enabled() || !g->raycastTarget || g->IsDestroyRequested()) continue;
            if (!g->Raycast(w.point)) continue;
            w.out->push_back(
                RaycastResult{Ref<GameObject>(go), Ref<Graphic>(g), w.sortingOrder, w.depth, w.point});
            break;
        }
    for (Transform* child : t->children()) Collect(child, w, blocks, false);
}

bool IsLive(const Ref<GameObject>& go) {
    return go && !go->IsDestroyRequested();
}

}  // namespace

EventSystem* EventSystem::current() {
    auto& list = Systems();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (EventSystem* s = it->get(); s && s->isActiveAndEnabled()) return s;
    return nullptr;
}

void EventSystem::OnEnable() {
    std::erase_if(Systems(), [this](const Ref<EventSystem>& r) { return !r || r.get() == this; });
    Systems().emplace_back(this);
}

void EventSystem::OnDisable() {
    std::erase_if(Systems(), [this](const Ref<EventSystem>& r) { return !r || r.get() == this; });
}

std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 screenPoint) const {
    std::vector<RaycastResult> all;
    if (!std::isfinite(screenPoint.x) || !std::isfinite(screenPoint.y)) return all;
    for (Canvas* canvas : Canvas::SortedCanvases()) {
        std::vector<RaycastResult> hits;
        Walk w{screenPoint, canvas->sortingOrder(), 0, &hits};
        // Groups above a nested canvas still apply to it.
        GroupState above = canvas->transform()->parent()
                               ? GroupStateOf(*canvas->transform()->parent()->gameObject())
                               : GroupState{};
        Collect(canvas->transform(), w, above.blocksRaycasts, true);
        std::stable_sort(hits.begin(), hits.end(),
                         [](const RaycastResult& a, const RaycastResult& b) { return a.depth > b.depth; });
        all.insert(all.end(), hits.begin(), hits.end());
    }
    return all;
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    auto it = pointers_.find(pointerId);
    return it != pointers_.end() && IsLive(it->second->pointerEnter);
}

const PointerEventData* EventSystem::GetPointerData(int pointerId) const {
    auto it = pointers_.find(pointerId);
    return it == pointers_.end() ? nullptr : it->second.get();
}

void EventSystem::SetSelectedGameObject(GameObject* go) {
    if (selecting_ || selected_.get() == go) return;
    selecting_ = true;
    BaseEventData data;
    if (GameObject* old = selected_.get())
        ExecuteEvents::Execute<IDeselectHandler>(old, [&](IDeselectHandler& h) { h.OnDeselect(data); });
    selected_ = go;
    data.selectedObject = go;
    if (go) ExecuteEvents::Execute<ISelectHandler>(go, [&](ISelectHandler& h) { h.OnSelect(data); });
    selecting_ = false;
}

void EventSystem::Process() {
    std::vector<int> seen;
    for (const Touch& t : Input::touches()) {
        seen.push_back(t.fingerId);
        auto& slot = pointers_[t.fingerId];
        if (!slot) slot = std::make_unique<PointerEventData>();
        PointerEventData& data = *slot;
        data.pointerId = t.fingerId;
        data.delta = t.phase == TouchPhase::Began ? Vector2(0) : t.deltaPosition;
        data.position = t.position;
        data.used = false;
        auto hits = RaycastAll(t.position);
        data.pointerCurrentRaycast = hits.empty() ? RaycastResult{} : hits.front();
        ProcessTouch(data, static_cast<int>(t.phase));
    }
    // A pointer still held whose touch is gone (the input was reset) is
    // released as canceled. Data stays, so presses can count multi-clicks.
    for (auto& [id, data] : pointers_) {
        if (std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
        if (data->pointerPress || data->pointerDrag || data->pointerEnter) {
            Release(*data, true);
            HandleEnterExit(*data, nullptr);
        }
    }
    ProcessScroll();
    ProcessKeys();
}

void EventSystem::ProcessTouch(PointerEventData& data, int phase) {
    auto p = static_cast<TouchPhase>(phase);
    GameObject* over = data.pointerCurrentRaycast.gameObject.get();
    if (p == TouchPhase::Began) {
        HandleEnterExit(data, over);
        Press(data);
        return;
    }
    if (p == TouchPhase::Ended || p == TouchPhase::Canceled) {
        Release(data, p == TouchPhase::Canceled);
        HandleEnterExit(data, nullptr);
        return;
    }
    HandleEnterExit(data, over);
    ProcessDrag(data);
}

void EventSystem::Press(PointerEventData& data) {
    data.eligibleForClick = true;
    data.delta = Vector2(0);
    data.dragging = false;
    data.useDragThreshold = true;
    data.pressPosition = data.position;
    data.pointerPressRaycast = data.pointerCurrentRaycast;
    GameObject* go = data.pointerCurrentRaycast.gameObject.get();

    GameObject* selectHandler = ExecuteEvents::GetEventHandler<ISelectHandler>(go);
    if (selectHandler != selected_.get()) SetSelectedGameObject(nullptr);

    GameObject* pressed = ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(
        go, [&](IPointerDownHandler& h) { h.OnPointerDown(data); });
    if (!pressed) pressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(go);
    float now = Time::unscaledTime();
    if (pressed && pressed == data.lastPress.get() && now - data.clickTime < kMultiClickSeconds)
        ++data.clickCount;
    else
        data.clickCount = 1;
    data.clickTime = now;
    data.pointerPress = pressed;
    data.lastPress = pressed;
    data.rawPointerPress = go;
    data.pointerDrag = ExecuteEvents::GetEventHandler<IDragHandler>(go);
    if (GameObject* drag = data.pointerDrag.get())
        ExecuteEvents::Execute<IInitializePotentialDragHandler>(
            drag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(data); });
}

void EventSystem::Release(PointerEventData& data, bool canceled) {
    GameObject* over = data.pointerCurrentRaycast.gameObject.get();
    if (GameObject* pressed = data.pointerPress.get())
        ExecuteEvents::Execute<IPointerUpHandler>(pressed,
                                                  [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
    GameObject* clickHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
    GameObject* pressed = data.pointerPress.get();
    if (!canceled && pressed && pressed == clickHandler && data.eligibleForClick) {
        ExecuteEvents::Execute<IPointerClickHandler>(
            pressed, [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
    } else if (!canceled && data.pointerDrag && data.dragging) {
        ExecuteEvents::ExecuteHierarchy<IDropHandler>(over, [&](IDropHandler& h) { h.OnDrop(data); });
    }
    data.eligibleForClick = false;
    data.pointerPress = nullptr;
    data.rawPointerPress = nullptr;
    if (GameObject* drag = data.pointerDrag.get(); drag && data.dragging)
        ExecuteEvents::Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(data); });
    data.dragging = false;
    data.pointerDrag = nullptr;
}

void EventSystem::ProcessDrag(PointerEventData& data) {
    GameObject* drag = data.pointerDrag.get();
    if (!drag || !data.IsPointerMoving()) return;
    if (!data.dragging) {
        float threshold = static_cast<float>(std::max(0, pixelDragThreshold));
        if (data.useDragThreshold && glm::length(data.position - data.pressPosition) < threshold) return;
        ExecuteEvents::Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(data); });
        data.dragging = true;
    }
    if (!data.dragging) return;
    // A drag takes the press over: the pressed object gets its up, no click.
    if (data.pointerPress.get() != drag) {
        if (GameObject* pressed = data.pointerPress.get())
            ExecuteEvents::Execute<IPointerUpHandler>(pressed,
                                                      [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
        data.eligibleForClick = false;
        data.pointerPress = nullptr;
        data.rawPointerPress = nullptr;
    }
    if (GameObject* d = data.pointerDrag.get())
        ExecuteEvents::Execute<IDragHandler>(d, [&](IDragHandler& h) { h.OnDrag(data); });
}

// Exit from the old chain and enter into the new one, up to the ancestor
// they share (which stays hovered).
void EventSystem::HandleEnterExit(PointerEventData& data, GameObject* newEnter) {
    if (!newEnter || !data.pointerEnter) {
        // Deepest first: the chain above the entered object, then the rest.
        std::vector<Ref<GameObject>> hovered;
        for (Transform* t = data.pointerEnter ? data.pointerEnter->transform() : nullptr; t; t = t->parent())
            if (std::find(data.hovered.begin(), data.hovered.end(), Ref<GameObject>(t->gameObject())) !=
                data.hovered.end())
                hovered.emplace_back(t->gameObject());
        for (auto& h : data.hovered)
            if (h && std::find(hovered.begin(), hovered.end(), h) == hovered.end()) hovered.push_back(h);
        for (auto& h : hovered)
            if (GameObject* go = h.get())
                ExecuteEvents::Execute<IPointerExitHandler>(
                    go, [&](IPointerExitHandler& x) { x.OnPointerExit(data); });
        data.hovered.clear();
        if (!newEnter) {
            data.pointerEnter = nullptr;
            return;
        }
    }
    if (data.pointerEnter.get() == newEnter) return;
    Transform* common = nullptr;
    if (GameObject* old = data.pointerEnter.get())
        for (Transform* t = old->transform(); t && !common; t = t->parent())
            if (newEnter->transform()->IsChildOf(t)) common = t;
    if (GameObject* old = data.pointerEnter.get()) {
        for (Transform* t = old->transform(); t && t != common; t = t->parent()) {
            GameObject* go = t->gameObject();
            ExecuteEvents::Execute<IPointerExitHandler>(
                go, [&](IPointerExitHandler& x) { x.OnPointerExit(data); });
            std::erase_if(data.hovered, [go](const Ref<GameObject>& r) { return !r || r.get() == go; });
        }
    }
    data.pointerEnter = newEnter;
    std::vector<GameObject*> chain;
    for (Transform* t = newEnter->transform(); t && t != common; t = t->parent())
        chain.push_back(t->gameObject());
    for (GameObject* go : chain) {
        ExecuteEvents::Execute<IPointerEnterHandler>(
            go, [&](IPointerEnterHandler& x) { x.OnPointerEnter(data); });
        data.hovered.emplace_back(go);
    }
}

void EventSystem::ProcessScroll() {
    Vector2 delta = Input::mouseScrollDelta();
    if (delta == Vector2(0)) return;
    PointerEventData data;
    data.pointerId = -1;
    data.position = Vector2(Input::mousePosition());
    data.scrollDelta = delta;
    auto hits = RaycastAll(data.position);
    if (hits.empty()) return;
    data.pointerCurrentRaycast = hits.front();
    ExecuteEvents::ExecuteHierarchy<IScrollHandler>(hits.front().gameObject.get(),
                                                    [&](IScrollHandler& h) { h.OnScroll(data); });
}

void EventSystem::ProcessKeys() {
    GameObject* selected = selected_.get();
    if (!selected || selected->IsDestroyRequested()) return;
    BaseEventData data;
    data.selectedObject = selected;
    ExecuteEvents::Execute<IUpdateSelectedHandler>(
        selected, [&](IUpdateSelectedHandler& h) { h.OnUpdateSelected(data); });
    if (!sendNavigationEvents || !selected_) return;
    selected = selected_.get();
    auto anyDown = [](const std::vector<std::string>& keys) {
        return std::any_of(keys.begin(), keys.end(),
                           [](const std::string& k) { return Input::GetKeyDown(k); });
    };
    if (anyDown(submitKeys))
        ExecuteEvents::Execute<ISubmitHandler>(selected, [&](ISubmitHandler& h) { h.OnSubmit(data); });
    if (selected_ && anyDown(cancelKeys))
        ExecuteEvents::Execute<ICancelHandler>(selected_.get(), [&](ICancelHandler& h) { h.OnCancel(data); });
    static const std::pair<const char*, MoveDirection> arrows[] = {{"LeftArrow", MoveDirection::Left},
                                                                   {"UpArrow", MoveDirection::Up},
                                                                   {"RightArrow", MoveDirection::Right},
                                                                   {"DownArrow", MoveDirection::Down}};
    static const Vector2 vectors[] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}};
    for (int i = 0; i < 4; ++i) {
        if (!Input::GetKeyDown(arrows[i].first) || !selected_) continue;
        AxisEventData axis;
        axis.selectedObject = selected_;
        axis.moveDir = arrows[i].second;
        axis.moveVector = vectors[i];
        ExecuteEvents::Execute<IMoveHandler>(selected_.get(), [&](IMoveHandler& h) { h.OnMove(axis); });
    }
}

void InstallToolkit() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    Input::Install();
    World::Instance().AddSystemHook(FramePhase::Input, [] {
        Canvas::UpdateCanvases(false);
        if (EventSystem* es = EventSystem::current()) es->Process();
    });
    World::Instance().AddSystemHook(FramePhase::AfterLateUpdate, [] { Canvas::UpdateCanvases(); });
}

}  // namespace engine
