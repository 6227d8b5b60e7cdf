/*
 * Turns anchors, pivot, size delta and anchored position into a rectangle and a local position,
 * and maps screen points onto that rectangle. The simple setters clean their value, write the
 * field and call PlaceFromAnchored, which moves the transform and then lets RectChanged pass a new
 * rectangle down to the children. Moves made on the transform itself come back the other way
 * through OnTransformChanged, and placing_ keeps the two directions apart. The rectangle is
 * computed from the parent's on each read, so reading it walks up the parent chain.
 */
#include "platform/toolkit/RectTransform.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/system/Screen.h"

namespace engine {

Vector2 FiniteOr0(Vector2 v) {
    return {std::isfinite(v.x) ? v.x : 0.0f, std::isfinite(v.y) ? v.y : 0.0f};
}

void RectTransform::set_anchorMin(Vector2 v) {
    anchorMin_ = FiniteOr0(v);
    PlaceFromAnchored();
}
void RectTransform::set_anchorMax(Vector2 v) {
    anchorMax_ = FiniteOr0(v);
    PlaceFromAnchored();
}
void RectTransform::set_pivot(Vector2 v) {
    pivot_ = FiniteOr0(v);
    PlaceFromAnchored();
}
void RectTransform::set_sizeDelta(Vector2 v) {
    sizeDelta_ = FiniteOr0(v);
    PlaceFromAnchored();
}
void RectTransform::set_anchoredPosition(Vector2 v) {
    anchoredPosition_ = FiniteOr0(v);
    PlaceFromAnchored();
}

Vector2 RectTransform::offsetMin() const {
    return anchoredPosition_ - sizeDelta_ * pivot_;
}
// Moves the lower left corner while offsetMax stays put, which is why size and position both
// change. With sizeDelta 100, pivot 0.5 and position 0, raising offsetMin from -50 to -30 gives
// size 80 and position 10, and offsetMax is still 50.
void RectTransform::set_offsetMin(Vector2 v) {
    Vector2 offset = FiniteOr0(v) - offsetMin();
    sizeDelta_ -= offset;
    anchoredPosition_ += offset * (Vector2(1) - pivot_);
    PlaceFromAnchored();
}
Vector2 RectTransform::offsetMax() const {
    return anchoredPosition_ + sizeDelta_ * (Vector2(1) - pivot_);
}
void RectTransform::set_offsetMax(Vector2 v) {
    Vector2 offset = FiniteOr0(v) - offsetMax();
    sizeDelta_ += offset;
    anchoredPosition_ += offset * pivot_;
    PlaceFromAnchored();
}

Rect RectTransform::ParentRect() const {
    auto* p = dynamic_cast<const RectTransform*>(parent());
    return p ? p->rect() : Rect{};
}

Rect RectTransform::rect() const {
    return RectIn(ParentRect());
}

Matrix4x4 RectTransform::LocalMatrix() const {
    // Applied right to left: scale, then rotation, then translation.
    return glm::translate(Matrix4x4(1), localPosition()) * glm::mat4_cast(localRotation()) *
           glm::scale(Matrix4x4(1), localScale());
}

// The anchors' span takes a share of the parent and sizeDelta adds to it: a parent width of 200
// with anchors 0 to 1 and sizeDelta -20 gives 180. The origin is the pivot, so anchoredPosition
// has no part in the result.
Rect RectTransform::RectIn(const Rect& parent) const {
    Vector2 size = Vector2(parent.width, parent.height) * (anchorMax_ - anchorMin_) + sizeDelta_;
    return Rect{-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

// The point that anchoredPosition counts from, in the parent's local space: the pivot's place
// between the two anchors.
Vector2 RectTransform::AnchorReference(const Rect& parent) const {
    Vector2 pmin(parent.x, parent.y), psize(parent.width, parent.height);
    Vector2 amin = pmin + psize * anchorMin_, amax = pmin + psize * anchorMax_;
    return amin + (amax - amin) * pivot_;
}

std::array<Vector3, 4> RectTransform::GetLocalCorners() const {
    Rect r = rect();
    return {Vector3(r.xMin(), r.yMin(), 0), Vector3(r.xMin(), r.yMax(), 0), Vector3(r.xMax(), r.yMax(), 0),
            Vector3(r.xMax(), r.yMin(), 0)};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
    auto corners = GetLocalCorners();
    Matrix4x4 m = localToWorldMatrix();
    for (auto& c : corners) c = Vector3(m * Vector4(c, 1));
    return corners;
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    int i = static_cast<int>(axis);
    Rect parent = ParentRect();
    float parentSize = i == 0 ? parent.width : parent.height;
    Vector2 delta = sizeDelta_;
    // Solves RectIn for sizeDelta: a size of 150 in a parent of 200 with anchors 0 to 1 needs -50.
    delta[i] = (std::isfinite(size) ? size : 0.0f) - parentSize * (anchorMax_[i] - anchorMin_[i]);
    set_sizeDelta(delta);
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
    int axis = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
    bool end = edge == Edge::Top || edge == Edge::Right;
    float anchor = end ? 1.0f : 0.0f;
    anchorMin_[axis] = anchor;
    anchorMax_[axis] = anchor;
    sizeDelta_[axis] = std::isfinite(size) ? size : 0.0f;
    float in = std::isfinite(inset) ? inset : 0.0f;
    // The inset runs inwards from the edge, so it is negative at the top and right. An inset of 10
    // and size 40 with pivot 0.5 puts the pivot at -30 from the right edge.
    anchoredPosition_[axis] =
        end ? -in - sizeDelta_[axis] * (1 - pivot_[axis]) : in + sizeDelta_[axis] * pivot_[axis];
    PlaceFromAnchored();
}

void RectTransform::Rebuild() {
    PlaceFromAnchored();
}

// The local position follows the anchored position; children follow a
// changed rectangle.
void RectTransform::PlaceFromAnchored() {
    Vector2 ref = AnchorReference(ParentRect());
    Vector3 lp = localPosition();
    Vector3 want(ref + anchoredPosition_, lp.z);
    // Set around the move so that OnTransformChanged does not derive anchoredPosition_ back from a
    // position that was just derived from it.
    placing_ = true;
    if (want != lp)
        set_localPosition(want);
    else
        OnTransformChanged();
    placing_ = false;
    RectChanged();
}

void RectTransform::OnTransformChanged() {
    // Someone moved the transform itself (localPosition, re-parenting): the
    // anchored position is what it now is relative to the anchors.
    if (!placing_) {
        Vector2 ref = AnchorReference(ParentRect());
        anchoredPosition_ = FiniteOr0(Vector2(localPosition()) - ref);
        RectChanged();
    }
}

void RectTransform::RectChanged() {
    Rect now = rect();
    // Ends the recursion: a subtree whose parent rectangle stayed the same is not walked. A plain
    // move leaves the rectangle equal, since it is relative to the pivot.
    if (now == lastRect_) return;
    lastRect_ = now;
    ++rectVersion_;
    for (Transform* child : children())
        if (auto* rt = dynamic_cast<RectTransform*>(child)) rt->PlaceFromAnchored();
}

bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint, const Camera* cam,
                                        Vector2& local) {
    if (!std::isfinite(screenPoint.x) || !std::isfinite(screenPoint.y)) return false;
    Vector3 normal = rect.forward();
    Vector3 origin(screenPoint, 0), dir(0, 0, 1);
    if (cam) {
        const Camera::ScreenRay ray = cam->ScreenPointToRay(
            screenPoint, Vector2(std::max(0, Screen::width()), std::max(0, Screen::height())));
        origin = ray.origin;
        dir = ray.direction;
    }
    float denom = glm::dot(dir, normal);
    // The ray runs along the plane, and dividing by denom would give no usable hit.
    if (std::abs(denom) < 1e-6f) return false;
    float t = glm::dot(rect.position() - origin, normal) / denom;
    // Only a perspective camera refuses hits behind the ray's origin; without a camera or with an
    // orthographic one, a negative t still counts.
    if (cam && !cam->orthographic && t < 0) return false;
    Vector3 hit = origin + dir * t;
    local = Vector2(rect.InverseTransformPoint(hit));
    return std::isfinite(local.x) && std::isfinite(local.y);
}

bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint, const Camera* cam) {
    Vector2 local;
    if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, cam, local)) return false;
    Rect r = rect.rect();
    // Edges count as inside, so a point on the border shared by two rectangles is in both.
    return local.x >= r.xMin() && local.x <= r.xMax() && local.y >= r.yMin() && local.y <= r.yMax();
}

}  // namespace engine
