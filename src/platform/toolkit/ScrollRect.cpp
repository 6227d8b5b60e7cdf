/*
 * Scrolls a content rectangle inside a view by drag, wheel, scrollbars or code. UpdateBounds
 * measures both boxes in the view's local space, and CalculateOffset reads those cached boxes to
 * tell how far the content must move to close a gap, so the bounds have to be fresh before it is
 * called. Pointer handlers move the content at once; LateUpdate then adds inertia and spring-back,
 * and reports a change to the scrollbars and listeners. It compares against the values saved at
 * the last report, so these are stored last.
 */
#include "platform/toolkit/ScrollRect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/toolkit/Canvas.h"

namespace engine {

// Moves current towards target like a damped spring, where e approximates exp(-x). From 0 to 10
// with no velocity, smoothTime 0.1 and deltaTime 0.02, x is 0.4, e about 0.67, and the step ends
// near 0.62 with velocity about 54. The caller keeps velocity between steps.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime) {
    // Keeps omega finite when smoothTime is zero or negative.
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    // No overshoot past the target.
    if ((target - current > 0) == (out > target)) {
        out = target;
        velocity = deltaTime > 0 ? (out - target) / deltaTime : 0;
    }
    return out;
}

namespace {
// Damps a pull past the edge: the result keeps the sign of over and nears viewSize without
// reaching it. Pulling 100 past a view of 100 gives about 35.5.
float RubberDelta(float over, float viewSize) {
    if (!(viewSize > 0)) return 0;
    return (1 - 1 / (std::abs(over) * 0.55f / viewSize + 1)) * viewSize * (over < 0 ? -1.0f : 1.0f);
}
}  // namespace

RectTransform* ScrollRect::View() {
    if (RectTransform* v = viewport.get()) return v;
    return dynamic_cast<RectTransform*>(transform());
}

Bounds2 ScrollRect::viewBounds() {
    UpdateBounds();
    return view_;
}
Bounds2 ScrollRect::contentBounds() {
    UpdateBounds();
    return content_;
}

void ScrollRect::UpdateBounds() {
    RectTransform* v = View();
    RectTransform* c = content.get();
    if (!v) return;
    Rect r = v->rect();
    view_ = {{r.xMin(), r.yMin()}, {r.xMax(), r.yMax()}};
    // Without content both boxes match, so nothing is hidden and no offset arises.
    if (!c) {
        content_ = view_;
        return;
    }
    // Taking the box of all four corners covers content that is scaled or rotated against the
    // view.
    Matrix4x4 toView = v->worldToLocalMatrix() * c->localToWorldMatrix();
    Vector2 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
    for (Vector3 corner : c->GetLocalCorners()) {
        Vector2 p(toView * Vector4(corner, 1));
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    content_ = {lo, hi};
    // Content smaller than the view counts as the view's size, placed by
    // the content's pivot, so it rests against its pivot's side.
    Vector2 size = content_.size(), viewSize = view_.size(), centre = content_.center();
    Vector2 pivot = c->pivot();
    for (int i = 0; i < 2; ++i) {
        float excess = viewSize[i] - size[i];
        if (excess > 0) {
            // With a view of -50 to 50 and content from 10 to 50 at pivot 1, excess is 60 and the
            // centre moves from 30 to 0. The box then equals the view, so no correction pulls the
            // content away from its side.
            centre[i] -= excess * (pivot[i] - 0.5f);
            size[i] = viewSize[i];
        }
    }
    content_ = {centre - size * 0.5f, centre + size * 0.5f};
}

// The correction to add after moving the content by delta, zero on a disabled axis. A view of 0 to
// 100 with content at 20 to 220 gives -20. UpdateBounds makes the content at least as large as the
// view, so an axis has a gap on one side at most.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
    Vector2 offset(0);
    if (movementType == MovementType::Unrestricted) return offset;
    Vector2 min = content_.min + delta, max = content_.max + delta;
    if (horizontal) {
        if (min.x > view_.min.x)
            offset.x = view_.min.x - min.x;
        else if (max.x < view_.max.x)
            offset.x = view_.max.x - max.x;
    }
    if (vertical) {
        if (max.y < view_.max.y)
            offset.y = view_.max.y - max.y;
        else if (min.y > view_.min.y)
            offset.y = view_.min.y - min.y;
    }
    return offset;
}

void ScrollRect::SetContentAnchoredPosition(Vector2 p) {
    RectTransform* c = content.get();
    if (!c) return;
    Vector2 now = c->anchoredPosition();
    if (!horizontal) p.x = now.x;
    if (!vertical) p.y = now.y;
    p = FiniteOr0(p);
    // The bounds are measured again after a move, so later offsets in the same frame use the new
    // place.
    if (p != now) {
        c->set_anchoredPosition(p);
        UpdateBounds();
    }
}

void ScrollRect::OnBeginDrag(PointerEventData& d) {
    // The first pointer owns the drag; others are ignored until it ends.
    if (!isActiveAndEnabled() || !content || dragging_) return;
    UpdateBounds();
    Vector2 local;
    if (!ScreenPointToLocalPointInRectangle(*View(), d.position, EventCameraOf(*this), local)) return;
    pointerStart_ = local;
    contentStart_ = content->anchoredPosition();
    dragging_ = true;
    dragPointer_ = d.pointerId;
}

void ScrollRect::OnDrag(PointerEventData& d) {
    if (!dragging_ || d.pointerId != dragPointer_ || !isActiveAndEnabled() || !content) return;
    Vector2 local;
    if (!ScreenPointToLocalPointInRectangle(*View(), d.position, EventCameraOf(*this), local)) return;
    UpdateBounds();
    // Works from the start of the drag, not the last event, so errors do not add up and the
    // content returns when the pointer does. Points are taken in the view's space because the
    // content itself moves.
    Vector2 position = contentStart_ + (local - pointerStart_);
    Vector2 offset = CalculateOffset(position - content->anchoredPosition());
    position += offset;
    // The position now rests on the edge; taking off the damped offset lets it go past again by
    // less. For a pull of 100 in a view of 100, offset is -100 and the content ends about 35.5
    // beyond the edge.
    if (movementType == MovementType::Elastic) {
        if (offset.x != 0) position.x -= RubberDelta(offset.x, view_.size().x);
        if (offset.y != 0) position.y -= RubberDelta(offset.y, view_.size().y);
    }
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData& d) {
    if (d.pointerId == dragPointer_) dragging_ = false;
}

void ScrollRect::OnScroll(PointerEventData& d) {
    if (!isActiveAndEnabled() || !content) return;
    UpdateBounds();
    Vector2 delta = d.scrollDelta;
    delta.y *= -1;  // wheel up shows what is above
    if (vertical && !horizontal) {
        // A list with one axis takes the stronger wheel direction: after the flip, (3, 1) scrolls
        // a vertical list by 3.
        if (std::abs(delta.x) > std::abs(delta.y)) delta.y = delta.x;
        delta.x = 0;
    }
    if (horizontal && !vertical) {
        if (std::abs(delta.y) > std::abs(delta.x)) delta.x = delta.y;
        delta.y = 0;
    }
    Vector2 position = content->anchoredPosition() + delta * scrollSensitivity;
    // Elastic content may be scrolled past its end here; LateUpdate springs it back.
    if (movementType == MovementType::Clamped)
        position += CalculateOffset(position - content->anchoredPosition());
    SetContentAnchoredPosition(position);
}

void ScrollRect::LateUpdate() {
    ConnectScrollbars();
    RectTransform* c = content.get();
    if (!c) return;
    UpdateBounds();
    float dt = Time::unscaledDeltaTime();
    Vector2 offset = CalculateOffset(Vector2(0));
    if (!dragging_ && dt > 0 && (offset != Vector2(0) || velocity_ != Vector2(0))) {
        Vector2 position = c->anchoredPosition();
        for (int axis = 0; axis < 2; ++axis) {
            if (movementType == MovementType::Elastic && offset[axis] != 0) {
                float speed = velocity_[axis];
                float smooth = elasticity;
                position[axis] = SmoothDamp(position[axis], position[axis] + offset[axis], speed, smooth, dt);
                // Small speeds are cut to zero so the movement settles.
                if (std::abs(speed) < 1) speed = 0;
                velocity_[axis] = speed;
            } else if (inertia) {
                // The rate is the share of speed left after one second, whatever the frame rate:
                // at 0.1, a speed of 1000 falls to 100.
                velocity_[axis] *= std::pow(std::clamp(decelerationRate, 0.0f, 1.0f), dt);
                if (std::abs(velocity_[axis]) < 1) velocity_[axis] = 0;
                position[axis] += velocity_[axis] * dt;
            } else {
                velocity_[axis] = 0;
            }
        }
        if (movementType == MovementType::Clamped) {
            offset = CalculateOffset(position - c->anchoredPosition());
            position += offset;
        }
        SetContentAnchoredPosition(position);
    }
    if (dragging_ && inertia && dt > 0) {
        // prevPosition_ still holds the last reported place here. Blending evens out uneven
        // frames: a dt of 0.02 gives the new speed a weight of 0.2, and from 0.1 up it replaces
        // the old one.
        Vector2 fresh = (c->anchoredPosition() - prevPosition_) / dt;
        velocity_ = glm::mix(velocity_, fresh, std::min(1.0f, dt * 10));
    }
    bool changed = c->anchoredPosition() != prevPosition_ || view_.min != prevView_.min ||
                   view_.max != prevView_.max || content_.min != prevContent_.min ||
                   content_.max != prevContent_.max;
    if (changed) {
        UpdateScrollbars();
        Notify();
        // Read again after the callbacks, so a move a listener made through set_normalizedPosition
        // is not reported a second time next frame.
        prevPosition_ = c->anchoredPosition();
        prevView_ = view_;
        prevContent_ = content_;
    }
}

void ScrollRect::Notify() {
    onValueChanged.Invoke(normalizedPosition());
}

float ScrollRect::horizontalNormalizedPosition() {
    UpdateBounds();
    float hidden = content_.size().x - view_.size().x;
    // With nothing hidden there is no range to divide by, so the answer is one end or the other.
    if (hidden <= 0) return view_.min.x > content_.min.x ? 1.0f : 0.0f;
    // 0 shows the left end and 1 the right: content from -50 to 250 in a view of 0 to 100 hides
    // 200 and gives 0.25.
    return (view_.min.x - content_.min.x) / hidden;
}

float ScrollRect::verticalNormalizedPosition() {
    UpdateBounds();
    float hidden = content_.size().y - view_.size().y;
    if (hidden <= 0) return view_.min.y > content_.min.y ? 1.0f : 0.0f;
    return (view_.min.y - content_.min.y) / hidden;
}

Vector2 ScrollRect::normalizedPosition() {
    return {horizontalNormalizedPosition(), verticalNormalizedPosition()};
}

void ScrollRect::set_normalizedPosition(Vector2 v) {
    SetNormalizedPosition(v.x, 0);
    SetNormalizedPosition(v.y, 1);
}

void ScrollRect::SetNormalizedPosition(float value, int axis) {
    RectTransform* c = content.get();
    if (!c || !std::isfinite(value)) return;
    UpdateBounds();
    float hidden = content_.size()[axis] - view_.size()[axis];
    // The reverse of the getters: 0.25 with 200 hidden puts the content's lower edge 50 below the
    // view's. Values outside 0 to 1 are not clamped and place the content past its end.
    float wantMin = view_.min[axis] - value * hidden;
    Vector2 p = c->anchoredPosition();
    float delta = wantMin - content_.min[axis];
    if (std::abs(delta) <= 0.01f) return;
    p[axis] += delta;
    // Not restricted to the enabled axes: code may place either.
    c->set_anchoredPosition(p);
    UpdateBounds();
    // Stops leftover inertia from carrying the content away from the place just set.
    velocity_[axis] = 0;
}

void ScrollRect::UpdateScrollbars() {
    // While this is set, the listeners from ConnectScrollbars ignore value changes, so showing the
    // position on a bar does not scroll the content again.
    updatingBars_ = true;
    if (Scrollbar* h = horizontalScrollbar.get()) {
        float cs = content_.size().x;
        // The handle shows the visible share and shrinks when the content is pulled past its end:
        // a view of 100 over 400 gives 0.25, and 0.2 when pulled 20 too far.
        h->set_size(
            cs > 0 ? std::clamp((view_.size().x - std::abs(CalculateOffset(Vector2(0)).x)) / cs, 0.0f, 1.0f)
                   : 1);
        h->set_value(horizontalNormalizedPosition());
    }
    if (Scrollbar* v = verticalScrollbar.get()) {
        float cs = content_.size().y;
        v->set_size(
            cs > 0 ? std::clamp((view_.size().y - std::abs(CalculateOffset(Vector2(0)).y)) / cs, 0.0f, 1.0f)
                   : 1);
        v->set_value(verticalNormalizedPosition());
    }
    updatingBars_ = false;
}

// Listens to the scrollbars set now (they may be assigned after enabling).
void ScrollRect::ConnectScrollbars() {
    Ref<Scrollbar>* bars[2] = {&horizontalScrollbar, &verticalScrollbar};
    for (int axis = 0; axis < 2; ++axis) {
        Scrollbar* want = bars[axis]->get();
        if (connected_[axis].get() == want) continue;
        // A replaced bar must let go first, or it would go on scrolling this content.
        if (Scrollbar* old = connected_[axis].get()) old->onValueChanged.RemoveListener(listeners_[axis]);
        connected_[axis] = want;
        if (want)
            listeners_[axis] = want->onValueChanged.AddListener([this, axis](float v) {
                if (!updatingBars_) SetNormalizedPosition(v, axis);
            });
    }
}

void ScrollRect::Awake() {
    if (GameObject* go = gameObject(); go && !dynamic_cast<RectTransform*>(go->transform()))
        go->AddComponent<RectTransform>();
}

void ScrollRect::OnEnable() {
    ConnectScrollbars();
}

void ScrollRect::OnDisable() {
    for (int axis = 0; axis < 2; ++axis) {
        // The listener captures this, so it must not stay on the bar after disabling; OnEnable
        // connects it again.
        if (Scrollbar* old = connected_[axis].get()) old->onValueChanged.RemoveListener(listeners_[axis]);
        connected_[axis] = nullptr;
    }
    // A drag left open would make OnBeginDrag refuse new ones after enabling.
    dragging_ = false;
    velocity_ = Vector2(0);
}

}  // namespace engine
