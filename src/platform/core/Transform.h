#pragma once
// Position, rotation and scale of a GameObject, and the hierarchy: parent,
// children in sibling order. World values are derived from the chain of
// parents on every read, so there is no cache to go stale.
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace engine {

class Transform : public Component {
  public:
    Transform() = default;
    ~Transform() override;

    const char* TypeName() const override { return "Transform"; }

    Transform* parent() const { return parent_; }
    // Keeps the world pose when worldPositionStays (the engine default).
    void SetParent(Transform* parent, bool worldPositionStays = true);
    void set_parent(Transform* parent) { SetParent(parent, true); }
    Transform* root();

    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& children() const { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    bool IsChildOf(const Transform* ancestor) const;
    // Finds a descendant by "name" or "a/b/c" path, direct children first.
    Transform* Find(std::string_view path) const;
    void DetachChildren();

    Vector3 localPosition() const { return localPosition_; }
    void set_localPosition(Vector3 p) {
        localPosition_ = p;
        Changed();
    }
    Quaternion localRotation() const { return localRotation_; }
    void set_localRotation(Quaternion q) {
        localRotation_ = glm::normalize(q);
        Changed();
    }
    Vector3 localScale() const { return localScale_; }
    void set_localScale(Vector3 s) {
        localScale_ = s;
        Changed();
    }
    Vector3 localEulerAngles() const;
    void set_localEulerAngles(Vector3 degrees);

    Vector3 position() const;
    void set_position(Vector3 p);
    Quaternion rotation() const;
    void set_rotation(Quaternion q);
    Vector3 eulerAngles() const;
    void set_eulerAngles(Vector3 degrees);
    Vector3 lossyScale() const;

    Vector3 forward() const { return rotation() * Vector3(0, 0, 1); }
    Vector3 right() const { return rotation() * Vector3(1, 0, 0); }
    Vector3 up() const { return rotation() * Vector3(0, 1, 0); }

    Matrix4x4 localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const;
    Vector3 TransformPoint(Vector3 p) const;
    Vector3 InverseTransformPoint(Vector3 p) const;
    Vector3 TransformDirection(Vector3 d) const { return rotation() * d; }
    Vector3 InverseTransformDirection(Vector3 d) const { return glm::inverse(rotation()) * d; }

    void Translate(Vector3 delta, bool worldSpace = false);
    void Rotate(Vector3 eulerDegrees, bool worldSpace = false);
    void LookAt(Vector3 target, Vector3 worldUp = Vector3(0, 1, 0));

    // Counts every change of this transform's local values; derived classes
    // and caches compare it to know when to recompute.
    unsigned version() const { return version_; }

  protected:
    virtual void OnTransformChanged() {}

  private:
    friend class GameObject;
    // Takes the old transform's place in the hierarchy and its local values
    // (a GameObject switching to a derived transform kind).
    void TakePlaceOf(Transform& old);
    void Changed() {
        ++version_;
        OnTransformChanged();
    }
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vector3 localPosition_{0, 0, 0};
    Quaternion localRotation_{1, 0, 0, 0};
    Vector3 localScale_{1, 1, 1};
    unsigned version_ = 0;
};

// Euler angles in degrees, applied in the engine's order (Z, then X, then Y).
Quaternion QuaternionFromEuler(Vector3 degrees);
Vector3 EulerFromQuaternion(Quaternion q);

}  // namespace engine
