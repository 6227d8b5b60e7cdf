/*
 * Stores a node's local position, rotation and scale and derives world values by walking up
 * parent_ on each read. The world position and rotation setters go the other way: they convert
 * into the parent's space and store through the local setters, which end in Changed(). Links are
 * raw pointers kept on both sides, parent_ below and children_ above, so code that moves a node
 * must update both.
 */
#include "platform/core/Transform.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/GameObject.h"

namespace engine {

Quaternion QuaternionFromEuler(Vector3 d) {
    // Y * X * Z. An axis with no turn is an exact identity factor: skipping
    // it saves its sine and cosine and changes nothing in the product.
    const Vector3 r = glm::radians(d);
    Quaternion q(1, 0, 0, 0);
    if (r.y != 0) q = glm::angleAxis(r.y, Vector3(0, 1, 0));
    if (r.x != 0) q = q * glm::angleAxis(r.x, Vector3(1, 0, 0));
    if (r.z != 0) q = q * glm::angleAxis(r.z, Vector3(0, 0, 1));
    return q;
}

// Angles come back from 0 up to 360, so -90 reads as 270. The result may differ from the angles
// that built the rotation: x = 100 comes back as x = 80 with y and z at 180.
Vector3 EulerFromQuaternion(Quaternion q) {
    q = glm::normalize(q);
    // Inverse of Y * X * Z: rotation matrix elements give the angles.
    glm::mat3 m = glm::mat3_cast(q);
    float sx = -m[2][1];
    sx = std::clamp(sx, -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    // Near x = 90 or -90 the cosine of x is almost zero, and with it both arguments of each atan2
    // here. Y and Z then turn about the same axis, so the other branch gives the whole turn to y.
    if (std::abs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    auto wrap = [](float deg) {
        if (deg <= -360.0f || deg >= 360.0f) deg = std::fmod(deg, 360.0f);  // fmod leaves the rest as is
        if (deg < 0) deg += 360.0f;
        if (deg >= 359.9995f) deg = 0;
        return deg;
    };
    return {wrap(glm::degrees(x)), wrap(glm::degrees(y)), wrap(glm::degrees(z))};
}

Transform::~Transform() {
    if (parent_) std::erase(parent_->children_, this);
    // Children are not destroyed here; they become roots instead of pointing at a dead parent.
    for (Transform* c : children_) c->parent_ = nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    // Hanging a node below itself would close a loop, and walks up parent_ would never end.
    if (parent == parent_ || parent == this || (parent && parent->IsChildOf(this))) return;
    // Read before relinking, since these values come from the old parent chain.
    Vector3 worldPos = position();
    Quaternion worldRot = rotation();
    Vector3 worldScale = lossyScale();
    bool wasActive = gameObject() && gameObject()->activeInHierarchy();
    if (parent_) std::erase(parent_->children_, this);
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    if (worldPositionStays) {
        set_rotation(worldRot);
        set_position(worldPos);
        Vector3 ps = parent_ ? parent_->lossyScale() : Vector3(1);
        // World scale 6 under a parent scale of 2 gives 3. A parent scale of 0 can't be divided
        // out, so the world value is stored as it is.
        auto safe = [](float a, float b) { return b != 0 ? a / b : a; };
        localScale_ = {safe(worldScale.x, ps.x), safe(worldScale.y, ps.y), safe(worldScale.z, ps.z)};
    }
    Changed();
    if (gameObject()) gameObject()->OnParentChanged(wasActive);
}

void Transform::TakePlaceOf(Transform& old) {
    localPosition_ = old.localPosition_;
    localRotation_ = old.localRotation_;
    localScale_ = old.localScale_;
    parent_ = old.parent_;
    if (parent_) std::replace(parent_->children_.begin(), parent_->children_.end(), &old, this);
    children_ = std::move(old.children_);
    for (Transform* c : children_) c->parent_ = this;
    // Left without links, the old transform's destructor can't reset the parent_ of children that
    // now belong here.
    old.parent_ = nullptr;
    old.children_.clear();
    Changed();
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<std::size_t>(index)];
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
    return static_cast<int>(it - parent_->children_.begin());
}

// The node is taken out first, so the index counts places among the remaining siblings: in A, B,
// C, moving A to 2 gives B, C, A, and 9 is clamped to 2.
void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& list = parent_->children_;
    std::erase(list, this);
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, this);
    parent_->Changed();
}

void Transform::SetAsLastSibling() {
    if (parent_) SetSiblingIndex(static_cast<int>(parent_->children_.size()));
}

bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == ancestor) return true;
    return false;
}

// Matches one path segment per pass against the direct children of the node reached so far. The
// first child with the name wins, with no second try if the rest of the path fails below it.
Transform* Transform::Find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : at->children_) {
            if (c->gameObject() && c->gameObject()->name() == part) {
                next = c;
                break;
            }
        }
        if (!next) return nullptr;
        at = next;
        // Without this stop, npos + 1 would wrap to 0 and the same name would be looked for one
        // level deeper.
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return at == this ? nullptr : const_cast<Transform*>(at);
}

void Transform::DetachChildren() {
    // SetParent erases from children_, so the loop needs a copy.
    auto copy = children_;
    for (Transform* c : copy) c->SetParent(nullptr, true);
}

Vector3 Transform::localEulerAngles() const {
    return EulerFromQuaternion(localRotation_);
}
void Transform::set_localEulerAngles(Vector3 degrees) {
    set_localRotation(QuaternionFromEuler(degrees));
}

Matrix4x4 Transform::localToWorldMatrix() const {
    Matrix4x4 local = glm::translate(Matrix4x4(1), localPosition_) * glm::mat4_cast(localRotation_) *
                      glm::scale(Matrix4x4(1), localScale_);
    return parent_ ? parent_->localToWorldMatrix() * local : local;
}

Matrix4x4 Transform::worldToLocalMatrix() const {
    return glm::inverse(localToWorldMatrix());
}

Vector3 Transform::position() const {
    return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

void Transform::set_position(Vector3 p) {
    set_localPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

Quaternion Transform::rotation() const {
    return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

void Transform::set_rotation(Quaternion q) {
    set_localRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

Vector3 Transform::eulerAngles() const {
    return EulerFromQuaternion(rotation());
}
void Transform::set_eulerAngles(Vector3 degrees) {
    set_rotation(QuaternionFromEuler(degrees));
}

Vector3 Transform::lossyScale() const {
    return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

Vector3 Transform::TransformPoint(Vector3 p) const {
    return Vector3(localToWorldMatrix() * Vector4(p, 1));
}

Vector3 Transform::InverseTransformPoint(Vector3 p) const {
    return Vector3(worldToLocalMatrix() * Vector4(p, 1));
}

void Transform::Translate(Vector3 delta, bool worldSpace) {
    set_position(position() + (worldSpace ? delta : TransformDirection(delta)));
}

void Transform::Rotate(Vector3 eulerDegrees, bool worldSpace) {
    Quaternion q = QuaternionFromEuler(eulerDegrees);
    // Multiplying on the left turns about the world axes, on the right about the node's own.
    if (worldSpace)
        set_rotation(q * rotation());
    else
        set_localRotation(localRotation_ * q);
}

void Transform::LookAt(Vector3 target, Vector3 worldUp) {
    Vector3 dir = target - position();
    if (glm::length(dir) < 1e-6f) return;
    dir = glm::normalize(dir);
    // Looking along the up vector has no unique roll: pick another up.
    if (glm::length(glm::cross(dir, worldUp)) < 1e-6f)
        worldUp = std::abs(dir.z) < 0.9f ? Vector3(0, 0, 1) : Vector3(1, 0, 0);
    set_rotation(glm::quatLookAtLH(dir, worldUp));
}

}  // namespace engine
