/*
 * Turns one frame of touches, scroll and key presses into calls on the handler interfaces of
 * interface objects. A hook installed by InstallToolkit runs Process on the current event system:
 * a touch is raycast through the canvases, its hit is stored in that finger's PointerEventData,
 * and the press, drag, release and hover steps read it from there. This data lives on in pointers_
 * between frames, so a release can be matched with its press and a press with the one before it.
 * Scroll and keys come after the touches, so keys go to whatever object the touches left selected.
 * Handlers run in the middle of these steps and may change selection, hierarchy or event data,
 * which is why the code often reads its references again after a call.
 */
#include "platform/toolkit/EventSystem.h"
#include "platform/core/Context.h"

#include <algorithm>

#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/system/Input.h"
#include "platform/system/Screen.h"
#include "platform/toolkit/Canvas.h"
#include "platform/toolkit/Graphic.h"

namespace engine {

namespace {

// Kept in order of enabling, the newest at the back; current() depends on that order.
struct EventSystems {
    std::vector<Ref<EventSystem>> list;
};

// One list per context (platform/core/Context.h), like the world.
std::vector<Ref<EventSystem>>& Systems() {
    return Context::Current().Get<EventSystems>().list;
}

// Seconds between two presses that count as one multi-click.
constexpr float kMultiClickSeconds = 0.3f;

// State of the walk through one canvas. It is passed by reference so that depth keeps counting
// across siblings, while what differs per branch (blocking, matrix, rectangle) travels as
// arguments of Collect.
struct Walk {
    Vector2 point;
    int sortingOrder;
    int depth = 0;
    std::vector<RaycastResult>* out;
    Camera* camera = nullptr;  // the canvas's event camera, or null: world units are pixels
    Vector2 screen{0, 0};
};

// Whether the point lies in the quad the corners make on screen (a ray
// along z through the pixel hits the rectangle exactly then). An edge-on
// rectangle has no area and is never hit.
bool InQuad(const Vector3 c[4], Vector2 p) {
    // Holds the side of the first edge that the point is not exactly on; the other edges must
    // agree, whichever way the corners wind. For the square (0,0), (0,10), (10,10), (10,0), the
    // point (5,5) gives -50 four times and is inside; (15,5) gives -150, -50, then +50 and is
    // outside.
    float sign = 0;
    for (int i = 0; i < 4; ++i) {
        Vector2 a(c[i]), b(c[(i + 1) % 4]);
        float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        // A point on an edge's line has no side, so the border of the quad counts as inside.
        if (cross == 0) continue;
        if (sign == 0)
            sign = cross;
        else if ((cross > 0) != (sign > 0))
            return false;
    }
    // Area spanned by the two sides that meet at the first corner. The loop alone would accept a
    // point on the line of a collapsed quad, since its cross products there are all zero.
    Vector2 e1 = Vector2(c[1]) - Vector2(c[0]), e2 = Vector2(c[3]) - Vector2(c[0]);
    return std::abs(e1.x * e2.y - e1.y * e2.x) > 1e-9f;
}

// Depth first in sibling order (later draws on top); masks cut whole
// subtrees, groups decide whether graphics below block. The parent's world
// matrix and rectangle come down the walk, so each object costs one matrix
// product rather than a walk up its chain.
void Collect(Transform* t, Walk& w, bool blocks, bool isCanvasRoot, const Matrix4x4& parentWorld,
             const Rect& parentRect) {
    GameObject* go = t->gameObject();
    if (!go->activeSelf()) return;
    auto* rt = dynamic_cast<RectTransform*>(t);
    Graphic* graphic = nullptr;
    for (auto& comp : go->components()) {
        Component* c = comp.get();
        if (c == t || c->IsDestroyRequested()) continue;
        if (auto* g = dynamic_cast<Graphic*>(c)) {
            // The first enabled raycast target stands for the object, so one object gives at most
            // one hit.
            if (!graphic && g->enabled() && g->raycastTarget) graphic = g;
        } else if (auto* cg = dynamic_cast<CanvasGroup*>(c)) {
            // A group that ignores its parents replaces the inherited answer; otherwise blocking
            // can only be switched off on the way down. The result is used after the loop, so it
            // covers this object's own graphic wherever the group sits among the components.
            if (cg->enabled())
                blocks = cg->ignoreParentGroups ? cg->blocksRaycasts : blocks && cg->blocksRaycasts;
        } else if (auto* m = dynamic_cast<RectMask2D*>(c)) {
            // Hits are added after this loop, so returning here also drops the graphic on the
            // mask's own object, not just its children.
            if (m->enabled() && !m->ScreenRect().Contains(w.point)) return;
        } else if (auto* nested = dynamic_cast<Canvas*>(c)) {
            // A nested canvas with its own sorting is not ordered by its place in this walk, so
            // its subtree is left out. The canvas the walk started from is exempt, or its own walk
            // would end here at once.
            if (!isCanvasRoot && nested->enabled() && nested->overrideSorting) return;
        }
    }
    Matrix4x4 world = parentWorld;
    Rect rect{};
    if (rt) {
        // The root takes its full world matrix because RaycastAll passes only an identity as its
        // parent; below it, the parent's matrix times the local one gives the same result more
        // cheaply.
        world = isCanvasRoot ? rt->localToWorldMatrix() : parentWorld * rt->LocalMatrix();
        rect = isCanvasRoot ? rt->rect() : rt->RectIn(parentRect);
    } else {
        // A plain transform has no rectangle, so rect stays empty and is what its children are
        // laid out in.
        world = t->localToWorldMatrix();
    }
    // Counted before the children and also for objects without a graphic, so a child is above its
    // parent and a later sibling above the whole subtree of an earlier one.
    ++w.depth;
    if (blocks && graphic && rt) {
        // The corners go round the rectangle; InQuad needs neighbours in sequence, as a crossed
        // order would give mixed signs.
        Vector3 corners[4] = {Vector3(world * Vector4(rect.xMin(), rect.yMin(), 0, 1)),
                              Vector3(world * Vector4(rect.xMin(), rect.yMax(), 0, 1)),
                              Vector3(world * Vector4(rect.xMax(), rect.yMax(), 0, 1)),
                              Vector3(world * Vector4(rect.xMax(), rect.yMin(), 0, 1))};
        bool seen = true;
        if (w.camera) {
            // Through the camera: a flat rectangle projects to a quad on
            // screen; one with a corner behind a perspective camera is missed.
            for (Vector3& c : corners) {
                std::optional<Vector3> p = w.camera->WorldToScreenPoint(c, w.screen);
                if (!p)
                    seen = false;
                else
                    c = *p;
            }
        }
        // Negative sizes are refused here because InQuad accepts either winding and would take a
        // flipped rectangle for a normal one. The filters come last, so they are asked only about
        // points inside the quad.
        if (seen && rect.width >= 0 && rect.height >= 0 && InQuad(corners, w.point) &&
            graphic->PassesRaycastFilters(w.point, w.camera))
            w.out->push_back(RaycastResult{Ref<GameObject>(go), Ref<Graphic>(graphic), w.sortingOrder,
                                           w.depth, w.point, Ref<Camera>(w.camera)});
    }
    // The blocking flag goes down by value, so a group in one branch has no effect on its
    // siblings.
    for (Transform* child : t->children()) Collect(child, w, blocks, false, world, rect);
}

bool IsLive(const Ref<GameObject>& go) {
    return go && !go->IsDestroyRequested();
}

}  // namespace

EventSystem* EventSystem::current() {
    auto& list = Systems();
    // Backwards, so the system enabled last wins and an earlier one takes over when it is
    // disabled.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (EventSystem* s = it->get(); s && s->isActiveAndEnabled()) return s;
    return nullptr;
}

void EventSystem::OnEnable() {
    // Removing the own entry first prevents duplicates and moves a system that is enabled again to
    // the back. References that have become empty are cleared out on the way.
    std::erase_if(Systems(), [this](const Ref<EventSystem>& r) { return !r || r.get() == this; });
    Systems().emplace_back(this);
}

void EventSystem::OnDisable() {
    std::erase_if(Systems(), [this](const Ref<EventSystem>& r) { return !r || r.get() == this; });
}

std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 screenPoint) const {
    std::vector<RaycastResult> all;
    // A NaN or infinite position cannot be compared with edges in a meaningful way, so it hits
    // nothing.
    if (!std::isfinite(screenPoint.x) || !std::isfinite(screenPoint.y)) return all;
    for (Canvas* canvas : Canvas::SortedCanvases()) {
        std::vector<RaycastResult> hits;
        Walk w{screenPoint,
               canvas->sortingOrder(),
               0,
               &hits,
               canvas->eventCamera(),
               Vector2(std::max(0, Screen::width()), std::max(0, Screen::height()))};
        // Groups above a nested canvas still apply to it.
        GroupState above = canvas->transform()->parent()
                               ? GroupStateOf(*canvas->transform()->parent()->gameObject())
                               : GroupState{};
        // The identity and the empty rectangle are unused for a RectTransform root: with
        // isCanvasRoot set, Collect reads both from the transform itself.
        Collect(canvas->transform(), w, above.blocksRaycasts, true, Matrix4x4(1), Rect{});
        // Depth starts again in each canvas, so hits are sorted per canvas and then appended in
        // canvas order. Sorting the joined list by depth would mix canvases. Callers rely on
        // front() being the topmost hit.
        std::stable_sort(hits.begin(), hits.end(),
                         [](const RaycastResult& a, const RaycastResult& b) { return a.depth > b.depth; });
        all.insert(all.end(), hits.begin(), hits.end());
    }
    return all;
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    // Having data is not enough, because it outlives the touch; pointerEnter is what a release or
    // cancel clears.
    auto it = pointers_.find(pointerId);
    return it != pointers_.end() && IsLive(it->second->pointerEnter);
}

const PointerEventData* EventSystem::GetPointerData(int pointerId) const {
    // Entries stay in the map once a finger has been seen, so a lifted finger still answers with
    // its last data.
    auto it = pointers_.find(pointerId);
    return it == pointers_.end() ? nullptr : it->second.get();
}

void EventSystem::SetSelectedGameObject(GameObject* go) {
    // While the handlers below run, a nested call is ignored, so a handler cannot redirect the
    // selection halfway. Selecting the current object again sends nothing.
    if (selecting_ || selected_.get() == go) return;
    selecting_ = true;
    BaseEventData data;
    // Deselect goes out while selected_ still names the old object; select goes out once it names
    // the new one.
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
        // A new touch has no movement yet, so its first frame cannot count as a drag.
        data.delta = t.phase == TouchPhase::Began ? Vector2(0) : t.deltaPosition;
        data.position = t.position;
        data.used = false;
        auto hits = RaycastAll(t.position);
        // With no hit, an empty result replaces last frame's, so the object that was under the
        // pointer gets its exit.
        data.pointerCurrentRaycast = hits.empty() ? RaycastResult{} : hits.front();
        ProcessTouch(data, static_cast<int>(t.phase));
    }
    // A pointer still held whose touch is gone (the input was reset) is
    // released as canceled. Data stays, so presses can count multi-clicks.
    for (auto& [id, data] : pointers_) {
        if (std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
        // Released pointers have all three references cleared and are skipped, so the cancel is
        // sent once and not in each later frame.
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
        // Enter comes before down, so a down handler finds the pointer already inside its object.
        HandleEnterExit(data, over);
        Press(data);
        return;
    }
    if (p == TouchPhase::Ended || p == TouchPhase::Canceled) {
        // Up, click, drop and end-drag are sent while the object is still hovered; the exit
        // follows them.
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
    // Set before any handler runs, so one that clears it, for instance in
    // OnInitializePotentialDrag, keeps its choice until the next press.
    data.useDragThreshold = true;
    data.pressPosition = data.position;
    data.pointerPressRaycast = data.pointerCurrentRaycast;
    GameObject* go = data.pointerCurrentRaycast.gameObject.get();

    GameObject* selectHandler = ExecuteEvents::GetEventHandler<ISelectHandler>(go);
    // Pressing anywhere that does not lead to the selected object clears the selection. The new
    // object is not selected here; that is left to its handlers.
    if (selectHandler != selected_.get()) SetSelectedGameObject(nullptr);

    GameObject* pressed = ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(
        go, [&](IPointerDownHandler& h) { h.OnPointerDown(data); });
    // Without a down handler, the nearest click handler holds the press, so an object that only
    // wants clicks still gets them.
    if (!pressed) pressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(go);
    float now = Time::unscaledTime();
    // The window runs from the previous press, not the first. Presses on one object at 1.0, 1.2
    // and 1.6 seconds count 1, 2 and 1 again, since the last gap of 0.4 is over the limit.
    if (pressed && pressed == data.lastPress.get() && now - data.clickTime < kMultiClickSeconds)
        ++data.clickCount;
    else
        data.clickCount = 1;
    data.clickTime = now;
    data.pointerPress = pressed;
    // Release clears pointerPress but leaves this one, which the next press compares against.
    data.lastPress = pressed;
    data.rawPointerPress = go;
    // Only a candidate for now; dragging stays false until ProcessDrag sees enough movement.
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
    // A click needs the nearest click handler under the release point to be the very object that
    // holds the press, so sliding off it before release cancels the click.
    GameObject* clickHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
    GameObject* pressed = data.pointerPress.get();
    // Click and drop exclude each other. Eligibility is lost when a drag moves the press to
    // another object, but an object that is both pressed and dragged keeps it.
    if (!canceled && pressed && pressed == clickHandler && data.eligibleForClick) {
        ExecuteEvents::Execute<IPointerClickHandler>(
            pressed, [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
    } else if (!canceled && data.pointerDrag && data.dragging) {
        ExecuteEvents::ExecuteHierarchy<IDropHandler>(over, [&](IDropHandler& h) { h.OnDrop(data); });
    }
    data.eligibleForClick = false;
    data.pointerPress = nullptr;
    data.rawPointerPress = nullptr;
    // End-drag follows drop, and dragging and pointerDrag are reset after both, so their handlers
    // can still see what was dragged.
    if (GameObject* drag = data.pointerDrag.get(); drag && data.dragging)
        ExecuteEvents::Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(data); });
    data.dragging = false;
    data.pointerDrag = nullptr;
}

void EventSystem::ProcessDrag(PointerEventData& data) {
    GameObject* drag = data.pointerDrag.get();
    // A resting pointer sends no drag events, even in the middle of a drag.
    if (!drag || !data.IsPointerMoving()) return;
    if (!data.dragging) {
        float threshold = static_cast<float>(std::max(0, pixelDragThreshold));
        // Reaching the threshold is enough: with 10 pixels, a press at (100,100) and a pointer at
        // (106,108) are exactly 10 apart, and the drag begins.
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
    // Fetched again because the begin-drag and up handlers may have run since the first read.
    if (GameObject* d = data.pointerDrag.get())
        ExecuteEvents::Execute<IDragHandler>(d, [&](IDragHandler& h) { h.OnDrag(data); });
}

// Exit from the old chain and enter into the new one, up to the ancestor
// they share (which stays hovered).
void EventSystem::HandleEnterExit(PointerEventData& data, GameObject* newEnter) {
    // Covers leaving altogether, and a pointerEnter that is empty while hovered may still list
    // objects owed an exit.
    if (!newEnter || !data.pointerEnter) {
        // Deepest first: the chain above the entered object, then the rest.
        std::vector<Ref<GameObject>> hovered;
        for (Transform* t = data.pointerEnter ? data.pointerEnter->transform() : nullptr; t; t = t->parent())
            if (std::find(data.hovered.begin(), data.hovered.end(), Ref<GameObject>(t->gameObject())) !=
                data.hovered.end())
                hovered.emplace_back(t->gameObject());
        // Objects hovered earlier but no longer in the parent chain, for example after being moved
        // in the hierarchy, still get their exit.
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
    // Nearest shared ancestor. Going from Panel/Button/Label to Panel/Icon, it is Panel: Label and
    // Button get an exit, Icon an enter, and Panel hears nothing.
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
    // Changed between the two passes, so exit handlers still see the old object and enter handlers
    // the new one.
    data.pointerEnter = newEnter;
    // Gathered before any enter handler runs, so a handler that moves objects cannot alter who is
    // notified.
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
    // A throwaway event with an id of its own, kept out of pointers_, so scrolling does not
    // disturb a finger's press, drag or hover.
    PointerEventData data;
    data.pointerId = -1;
    data.position = Vector2(Input::mousePosition());
    data.scrollDelta = delta;
    auto hits = RaycastAll(data.position);
    if (hits.empty()) return;
    data.pointerCurrentRaycast = hits.front();
    // Goes up from the hit object to the first scroll handler, so an item inside a scrolling list
    // need not handle scrolling itself.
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
    // A handler that used the keys (a focused input field) keeps them.
    if (data.used || !sendNavigationEvents || !selected_) return;
    // The update handler may have moved the selection; the keys belong to the new object.
    selected = selected_.get();
    auto anyDown = [](const std::vector<std::string>& keys) {
        return std::any_of(keys.begin(), keys.end(),
                           [](const std::string& k) { return Input::GetKeyDown(k); });
    };
    if (anyDown(submitKeys))
        ExecuteEvents::Execute<ISubmitHandler>(selected, [&](ISubmitHandler& h) { h.OnSubmit(data); });
    // Submit may have cleared or changed the selection, so it is checked and read again.
    if (selected_ && anyDown(cancelKeys))
        ExecuteEvents::Execute<ICancelHandler>(selected_.get(), [&](ICancelHandler& h) { h.OnCancel(data); });
    static const std::pair<const char*, MoveDirection> arrows[] = {{"LeftArrow", MoveDirection::Left},
                                                                   {"UpArrow", MoveDirection::Up},
                                                                   {"RightArrow", MoveDirection::Right},
                                                                   {"DownArrow", MoveDirection::Down}};
    // Matches arrows index by index, with y pointing up; both tables must keep the same order.
    static const Vector2 vectors[] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}};
    for (int i = 0; i < 4; ++i) {
        // A move usually changes the selection, so a second arrow pressed in the same frame acts
        // on the object the first one reached.
        if (!Input::GetKeyDown(arrows[i].first) || !selected_) continue;
        AxisEventData axis;
        axis.selectedObject = selected_;
        axis.moveDir = arrows[i].second;
        axis.moveVector = vectors[i];
        ExecuteEvents::Execute<IMoveHandler>(selected_.get(), [&](IMoveHandler& h) { h.OnMove(axis); });
    }
}

void InstallToolkit() {
    // The address identifies this installation; the value is not used.
    static const char key = 0;  // once per world
    if (!World::Instance().FirstInstall(&key)) return;
    Input::Install();
    World::Instance().AddSystemHook(FramePhase::Input, [] {
        // Canvases are updated before the events, so the raycasts test rectangles fitted for this
        // frame.
        Canvas::UpdateCanvases(false);
        if (EventSystem* es = EventSystem::current()) es->Process();
    });
    World::Instance().AddSystemHook(FramePhase::AfterLateUpdate, [] { Canvas::UpdateCanvases(); });
}

}  // namespace engine
