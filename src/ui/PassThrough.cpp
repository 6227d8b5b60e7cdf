/*
 * Lets pointer events reach objects under the one that was hit, in three ways that share the
 * raycast in Beneath. UITouchPass forwards to the first handler below unless a raycast target
 * blocks it, and remembers a drag target until the drag ends. PointerPassEvent offers the event to
 * one lower object after another until one accepts it. UIPermeate picks a component of a listed
 * type on press and sends later events straight to it, judging presses, clicks and drags by a
 * touch rectangle.
 */
#include "ui/PassThrough.h"

#include "platform/core/GameObject.h"
#include "platform/system/Input.h"
#include "platform/toolkit/Canvas.h"
#include "platform/toolkit/Graphic.h"

namespace ZebFramework {

using engine::EventSystem;
using engine::GameObject;
using engine::PointerEventData;
namespace X = engine::ExecuteEvents;

namespace {
std::vector<engine::RaycastResult> Beneath(const PointerEventData& e) {
    EventSystem* es = EventSystem::current();
    return es ? es->RaycastAll(e.position) : std::vector<engine::RaycastResult>{};
}
}  // namespace

// ---- UITouchPass ----

template <class H, class F>
GameObject* UITouchPass::Pass(PointerEventData& e, F&& f) {
    // The object that was hit is skipped, or it would receive its own event again; the dragged
    // object stands in when the raycast holds none.
    GameObject* excluded = e.pointerCurrentRaycast.gameObject.get();
    if (!excluded) excluded = e.pointerDrag.get();
    result_ = Beneath(e);
    // Copied refs: a handler may destroy objects or start another raycast.
    auto results = result_;
    for (auto& r : results) {
        GameObject* go = r.gameObject.get();
        if (!go || go == excluded) continue;
        if (GameObject* handler = X::GetEventHandler<H>(go)) {
            // Stopping at another UITouchPass keeps two of them from handing one event back and
            // forth.
            if (handler->GetComponent<UITouchPass>()) return nullptr;
            X::Execute<H>(handler, f);
            return handler;
        }
        auto* g = go->GetComponent<engine::Graphic>();
        // A graphic that takes raycasts but leads to no handler blocks whatever lies below it.
        if (g && g->raycastTarget) return nullptr;
    }
    return nullptr;
}

void UITouchPass::OnPointerClick(PointerEventData& e) {
    Pass<engine::IPointerClickHandler>(e, [&](auto& h) { h.OnPointerClick(e); });
}

void UITouchPass::OnPointerDown(PointerEventData& e) {
    Pass<engine::IPointerDownHandler>(e, [&](auto& h) { h.OnPointerDown(e); });
    EventSystem* es = EventSystem::current();
    if (!es) return;
    bool submit = false;
    for (auto& key : es->submitKeys) submit = submit || engine::Input::GetKeyDown(key);
    // Submit goes to the object that was hit, not to the one below that Pass found.
    if (submit)
        X::Execute<engine::ISubmitHandler>(e.pointerCurrentRaycast.gameObject.get(),
                                           [&](auto& h) { h.OnSubmit(e); });
}

void UITouchPass::OnPointerUp(PointerEventData& e) {
    Pass<engine::IPointerUpHandler>(e, [&](auto& h) { h.OnPointerUp(e); });
}

void UITouchPass::OnPointerEnter(PointerEventData& e) {
    Pass<engine::IPointerEnterHandler>(e, [&](auto& h) { h.OnPointerEnter(e); });
}

void UITouchPass::OnInitializePotentialDrag(PointerEventData& e) {
    // Later drag and scroll events go to this object without a new raycast, so a drag stays with
    // it when the pointer moves off. OnBeginDrag is the exception and searches afresh.
    dragTarget_ =
        Pass<engine::IInitializePotentialDragHandler>(e, [&](auto& h) { h.OnInitializePotentialDrag(e); });
}

void UITouchPass::OnBeginDrag(PointerEventData& e) {
    Pass<engine::IBeginDragHandler>(e, [&](auto& h) { h.OnBeginDrag(e); });
}

void UITouchPass::OnDrag(PointerEventData& e) {
    X::Execute<engine::IDragHandler>(dragTarget_.get(), [&](auto& h) { h.OnDrag(e); });
}

void UITouchPass::OnEndDrag(PointerEventData& e) {
    X::Execute<engine::IEndDragHandler>(dragTarget_.get(), [&](auto& h) { h.OnEndDrag(e); });
    dragTarget_.reset();
}

void UITouchPass::OnScroll(PointerEventData& e) {
    X::Execute<engine::IScrollHandler>(dragTarget_.get(), [&](auto& h) { h.OnScroll(e); });
}

// ---- PointerPassEvent ----

template <class H, class F>
void PointerPassEvent::Pass(PointerEventData& e, F&& f) {
    // Guards against re-entry: a handler run below may pass the event on and reach this object
    // again. The flag is cleared after the loop, so the next event goes through.
    if (hasPassedEvent) return;
    hasPassedEvent = true;
    for (auto& r : Beneath(e)) {
        GameObject* go = r.gameObject.get();
        if (!go || go == gameObject()) continue;
        if (X::Execute<H>(go, f)) break;
    }
    hasPassedEvent = false;
}

void PointerPassEvent::OnPointerDown(PointerEventData& e) {
    Pass<engine::IPointerDownHandler>(e, [&](auto& h) { h.OnPointerDown(e); });
}

void PointerPassEvent::OnPointerUp(PointerEventData& e) {
    Pass<engine::IPointerUpHandler>(e, [&](auto& h) { h.OnPointerUp(e); });
}

void PointerPassEvent::OnPointerClick(PointerEventData& e) {
    Pass<engine::IPointerClickHandler>(e, [&](auto& h) { h.OnPointerClick(e); });
}

// ---- UIPermeate ----

engine::Component* UIPermeate::GetPermeateBtn(const PointerEventData& e) const {
    GameObject* hit = e.pointerCurrentRaycast.gameObject.get();
    // Raycast order outranks type order: the first object holding a listed type wins, even if a
    // later object holds an earlier type.
    for (auto& r : Beneath(e)) {
        GameObject* go = r.gameObject.get();
        if (!go || go == hit) continue;
        for (auto& type : buttonTypes)
            if (engine::Component* c = go->GetComponent(type)) return c;
    }
    return nullptr;
}

void UIPermeate::Start() {
    if (GameObject* go = GameObject::Find(kCanvasPath))
        if (auto* canvas = go->GetComponent<engine::Canvas>()) uiCamera = canvas->worldCamera;
}

bool UIPermeate::InArea(const PointerEventData& e) const {
    if (!touchRect) return false;
    engine::Camera* cam = uiCamera ? uiCamera.get() : engine::EventCameraOf(*touchRect);
    return engine::RectangleContainsScreenPoint(*touchRect, e.position, cam);
}

void UIPermeate::OnPointerDown(PointerEventData& e) {
    if (!touchRect) return;
    if (!InArea(e)) {
        // With the button forgotten, the release, click and drag that follow have no target.
        curBtn.reset();
        return;
    }
    curBtn = GetPermeateBtn(e);
    if (auto* h = dynamic_cast<engine::IPointerDownHandler*>(curBtn.get())) {
        h->OnPointerDown(e);
        isDragExit = false;
    } else if (curBtn) {
        isDragExit = false;
    }
    if (onPointerRectDown) onPointerRectDown();
}

// The release is sent even outside the area, so a button that got the press also gets its end.
// curBtn stays set for OnPointerClick.
void UIPermeate::OnPointerUp(PointerEventData& e) {
    if (auto* h = dynamic_cast<engine::IPointerUpHandler*>(curBtn.get())) h->OnPointerUp(e);
}

void UIPermeate::OnPointerClick(PointerEventData& e) {
    if (!touchRect) return;
    if (curBtn && InArea(e)) {
        if (auto* h = dynamic_cast<engine::IPointerClickHandler*>(curBtn.get())) h->OnPointerClick(e);
        if (clickCallBack) clickCallBack();
    } else if (notClickCallBack) {
        notClickCallBack();
    }
}

// Exit is sent once per departure: positions inside, outside, outside, inside, outside send it
// twice. Coming back only rearms isDragExit; no enter event is sent.
void UIPermeate::OnDrag(PointerEventData& e) {
    if (!curBtn) return;
    bool inside = InArea(e);
    if (!isDragExit && !inside) {
        if (auto* h = dynamic_cast<engine::IPointerExitHandler*>(curBtn.get())) h->OnPointerExit(e);
        isDragExit = true;
    } else if (isDragExit && inside) {
        isDragExit = false;
    }
}

}  // namespace ZebFramework
