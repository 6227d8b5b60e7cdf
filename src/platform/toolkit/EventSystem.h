#pragma once
// The event system: turns the engine's touches, scroll and keys into
// pointer and navigation events on interface objects.
//
// Each frame (input phase) every touch is raycast against the graphics of
// every canvas, topmost first: canvases in their sort order, then graphics
// later in the hierarchy above earlier ones. A graphic counts when it is
// active and enabled, a raycast target, inside every RectMask2D above it,
// and no CanvasGroup above it stops blocking raycasts. A handler is the
// first component up the parent chain (the hit object first) that
// implements the event's interface and is active and enabled.
//
// A press sends down (to the handler of down, else the click handler keeps
// the press) and initialize-potential-drag; a release sends up, then click
// when released over the pressed object's click handler and no drag began,
// or drop on the object under the pointer after a drag, then end-drag. A
// drag begins once the pointer moved dragThreshold pixels from the press.
// Enter and exit follow the object under each pointer, up to the common
// ancestor. Cancel releases without click or drop. Several pointers are
// tracked at once, each with its own press, drag and hover.
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/render/Camera.h"

namespace engine {

class Graphic;

enum class MoveDirection { Left = 0, Up = 1, Right = 2, Down = 3, None = 4 };

struct RaycastResult {
    Ref<GameObject> gameObject;
    Ref<Graphic> graphic;
    int sortingOrder = 0;
    int depth = 0;  // place in draw order, higher on top
    Vector2 screenPosition{0, 0};
    Ref<Camera> eventCamera;  // the camera the hit canvas is seen through, or none
    bool isValid() const { return gameObject != nullptr; }
};

class BaseEventData {
  public:
    virtual ~BaseEventData() = default;
    bool used = false;
    void Use() { used = true; }
    Ref<GameObject> selectedObject;
};

class PointerEventData : public BaseEventData {
  public:
    int pointerId = 0;
    Vector2 position{0, 0};
    Vector2 delta{0, 0};
    Vector2 pressPosition{0, 0};
    Vector2 scrollDelta{0, 0};
    float clickTime = 0;
    int clickCount = 0;
    bool eligibleForClick = false;
    bool dragging = false;
    bool useDragThreshold = true;
    Ref<GameObject> pointerEnter;
    Ref<GameObject> pointerPress;
    Ref<GameObject> lastPress;
    Ref<GameObject> rawPointerPress;
    Ref<GameObject> pointerDrag;
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    std::vector<Ref<GameObject>> hovered;
    bool IsPointerMoving() const { return delta != Vector2(0); }
    // The cameras of the canvases under the pointer now and at the press.
    Camera* enterEventCamera() const { return pointerCurrentRaycast.eventCamera.get(); }
    Camera* pressEventCamera() const { return pointerPressRaycast.eventCamera.get(); }
};

class AxisEventData : public BaseEventData {
  public:
    Vector2 moveVector{0, 0};
    MoveDirection moveDir = MoveDirection::None;
};

// The handler interfaces; a component implements those it wants.
struct IEventSystemHandler {
    virtual ~IEventSystemHandler() = default;
};
struct IPointerEnterHandler : virtual IEventSystemHandler {
    virtual void OnPointerEnter(PointerEventData&) = 0;
};
struct IPointerExitHandler : virtual IEventSystemHandler {
    virtual void OnPointerExit(PointerEventData&) = 0;
};
struct IPointerDownHandler : virtual IEventSystemHandler {
    virtual void OnPointerDown(PointerEventData&) = 0;
};
struct IPointerUpHandler : virtual IEventSystemHandler {
    virtual void OnPointerUp(PointerEventData&) = 0;
};
struct IPointerClickHandler : virtual IEventSystemHandler {
    virtual void OnPointerClick(PointerEventData&) = 0;
};
struct IInitializePotentialDragHandler : virtual IEventSystemHandler {
    virtual void OnInitializePotentialDrag(PointerEventData&) = 0;
};
struct IBeginDragHandler : virtual IEventSystemHandler {
    virtual void OnBeginDrag(PointerEventData&) = 0;
};
struct IDragHandler : virtual IEventSystemHandler {
    virtual void OnDrag(PointerEventData&) = 0;
};
struct IEndDragHandler : virtual IEventSystemHandler {
    virtual void OnEndDrag(PointerEventData&) = 0;
};
struct IDropHandler : virtual IEventSystemHandler {
    virtual void OnDrop(PointerEventData&) = 0;
};
struct IScrollHandler : virtual IEventSystemHandler {
    virtual void OnScroll(PointerEventData&) = 0;
};
struct ISelectHandler : virtual IEventSystemHandler {
    virtual void OnSelect(BaseEventData&) = 0;
};
struct IDeselectHandler : virtual IEventSystemHandler {
    virtual void OnDeselect(BaseEventData&) = 0;
};
struct ISubmitHandler : virtual IEventSystemHandler {
    virtual void OnSubmit(BaseEventData&) = 0;
};
struct ICancelHandler : virtual IEventSystemHandler {
    virtual void OnCancel(BaseEventData&) = 0;
};
struct IMoveHandler : virtual IEventSystemHandler {
    virtual void OnMove(AxisEventData&) = 0;
};
struct IUpdateSelectedHandler : virtual IEventSystemHandler {
    virtual void OnUpdateSelected(BaseEventData&) = 0;
};

namespace ExecuteEvents {
// The first active, enabled component on the object implementing H.
template <class H>
H* HandlerOn(GameObject* go) {
    if (!go || !go->activeInHierarchy()) return nullptr;
    for (auto& c : go->components()) {
        if (c->IsDestroyRequested()) continue;
        auto* h = dynamic_cast<H*>(c.get());
        if (!h) continue;
        if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && !b->enabled()) continue;
        return h;
    }
    return nullptr;
}
// The object up the chain (itself first) that handles H, or null.
template <class H>
GameObject* GetEventHandler(GameObject* go) {
    for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
        if (HandlerOn<H>(t->gameObject())) return t->gameObject();
    return nullptr;
}
// Calls f on every H of the object; answers whether one ran.
template <class H, class F>
bool Execute(GameObject* go, F&& f) {
    if (!go || !go->activeInHierarchy()) return false;
    std::vector<Ref<Component>> targets;
    for (auto& c : go->components())
        if (dynamic_cast<H*>(c.get())) targets.emplace_back(c.get());
    bool ran = false;
    for (auto& r : targets) {
        Component* c = r.get();
        if (!c || c->IsDestroyRequested()) continue;
        if (auto* b = dynamic_cast<Behaviour*>(c); b && !b->isActiveAndEnabled()) continue;
        f(*dynamic_cast<H*>(c));
        ran = true;
    }
    return ran;
}
// Execute on the first handler up the chain; answers that object.
template <class H, class F>
GameObject* ExecuteHierarchy(GameObject* go, F&& f) {
    GameObject* target = GetEventHandler<H>(go);
    if (target) Execute<H>(target, f);
    return target;
}
}  // namespace ExecuteEvents

class EventSystem : public Behaviour {
  public:
    const char* TypeName() const override { return "EventSystem"; }

    // The enabled event system (the last one enabled), or null.
    static EventSystem* current();

    // Pixels a pointer moves from its press before a drag begins.
    int pixelDragThreshold = 10;
    bool sendNavigationEvents = true;
    // Keys that submit, cancel and move the selection.
    std::vector<std::string> submitKeys{"Return", "KeypadEnter", "Space"};
    std::vector<std::string> cancelKeys{"Escape"};

    GameObject* currentSelectedGameObject() const { return selected_.get(); }
    void SetSelectedGameObject(GameObject* go);
    bool alreadySelecting() const { return selecting_; }

    // Every graphic under the point, topmost first.
    std::vector<RaycastResult> RaycastAll(Vector2 screenPoint) const;
    // Whether a pointer is over an interface object.
    bool IsPointerOverGameObject(int pointerId = 0) const;
    // The pointer's data this frame (null when the pointer is not down or hovering).
    const PointerEventData* GetPointerData(int pointerId) const;

    // One frame of input: the touches, scroll and keys of Input.
    void Process();

    void OnEnable() override;
    void OnDisable() override;

  private:
    void ProcessTouch(PointerEventData& data, int phase);
    void Press(PointerEventData& data);
    void Release(PointerEventData& data, bool canceled);
    void ProcessDrag(PointerEventData& data);
    void HandleEnterExit(PointerEventData& data, GameObject* newEnter);
    void ProcessScroll();
    void ProcessKeys();

    std::map<int, std::unique_ptr<PointerEventData>> pointers_;
    Ref<GameObject> selected_;
    bool selecting_ = false;
};

// Adds the toolkit's frame work to the loop (once): input, canvas fitting
// and pointer events in the input phase; layouts again before render.
void InstallToolkit();

}  // namespace engine
