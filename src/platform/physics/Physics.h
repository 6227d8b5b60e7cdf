#pragma once
// Colliders, rigid bodies, queries and contact events, 3D and 2D.
//
// Queries (rays, boxes, points) are exact against boxes (oriented by their
// transform), spheres and circles. Bodies integrate velocity and gravity in
// the fixed step; there is no collision response, only contact and trigger
// events: enter, stay and exit, sent to the behaviours of both objects, for
// pairs where at least one object has a rigid body, as engines do.
#include <optional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/physics/Layers.h"

namespace engine {

class Rigidbody;
class Rigidbody2D;

struct Ray {
    Vector3 origin{0, 0, 0};
    Vector3 direction{0, 0, 1};
    Vector3 GetPoint(float d) const { return origin + direction * d; }
};

struct Bounds {
    Vector3 min{0, 0, 0}, max{0, 0, 0};
    Vector3 center() const { return (min + max) * 0.5f; }
    Vector3 size() const { return max - min; }
    bool Intersects(const Bounds& o) const;
    bool Contains(Vector3 p) const;
};

class Collider : public Component {
  public:
    void Awake() override;
    bool isTrigger = false;
    bool enabled = true;
    Rigidbody* attachedRigidbody() const;
    virtual Bounds bounds() const = 0;
    // Distance along the ray to the first hit within maxDistance, and the normal.
    virtual std::optional<std::pair<float, Vector3>> Intersect(const Ray& ray, float maxDistance) const = 0;
    virtual bool ContainsPoint(Vector3 p) const = 0;
    Vector3 ClosestPointOnBounds(Vector3 p) const;
};

class BoxCollider : public Collider {
  public:
    Vector3 center{0, 0, 0};
    Vector3 size{1, 1, 1};
    Bounds bounds() const override;
    std::optional<std::pair<float, Vector3>> Intersect(const Ray& ray, float maxDistance) const override;
    bool ContainsPoint(Vector3 p) const override;
};

class SphereCollider : public Collider {
  public:
    Vector3 center{0, 0, 0};
    float radius = 0.5f;
    Vector3 worldCenter() const;
    float worldRadius() const;
    Bounds bounds() const override;
    std::optional<std::pair<float, Vector3>> Intersect(const Ray& ray, float maxDistance) const override;
    bool ContainsPoint(Vector3 p) const override;
};

class Rigidbody : public Component {
  public:
    Vector3 velocity{0, 0, 0};
    bool useGravity = true;
    bool isKinematic = false;
    float mass = 1;
    void AddForce(Vector3 force) { velocity += force / (mass > 0 ? mass : 1.0f); }
    void MovePosition(Vector3 p);
};

struct RaycastHit {
    Vector3 point{0, 0, 0};
    Vector3 normal{0, 0, 0};
    float distance = 0;
    Ref<Collider> collider;
    Transform* transform() const;
};

struct ContactPoint {
    Vector3 point{0, 0, 0};
    Vector3 normal{0, 0, 0};
};

class Collision {
  public:
    Ref<Collider> collider;  // the other collider
    Vector3 relativeVelocity{0, 0, 0};
    std::vector<ContactPoint> contacts;
    GameObject* gameObject() const;
};

class Physics {
  public:
    static inline Vector3 gravity{0, -9.81f, 0};
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = 1e30f,
                        int layerMask = LayerMask::DefaultRaycastLayers);
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance = 1e30f,
                        int layerMask = LayerMask::DefaultRaycastLayers);
    // Every hit, nearest first.
    static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = 1e30f,
                                              int layerMask = LayerMask::DefaultRaycastLayers);
    // Colliders whose bounds overlap the axis-aligned box.
    static std::vector<Collider*> OverlapBox(Vector3 center, Vector3 halfExtents,
                                             int layerMask = LayerMask::Everything);
    static std::vector<Collider*> OverlapSphere(Vector3 center, float radius,
                                                int layerMask = LayerMask::Everything);
    // Sweeps the box's bounds along the direction; the first collider met.
    static bool BoxCast(Vector3 center, Vector3 halfExtents, Vector3 direction, RaycastHit& hit,
                        float maxDistance = 1e30f, int layerMask = LayerMask::DefaultRaycastLayers);
    // Every collider met by the box turned by the orientation (swept by its
    // bounds), nearest first.
    static std::vector<RaycastHit> BoxCastAll(Vector3 center, Vector3 halfExtents, Vector3 direction,
                                              Quaternion orientation, float maxDistance = 1e30f,
                                              int layerMask = LayerMask::DefaultRaycastLayers);
    // Installs the fixed-step system (once per process).
    static void EnsureInstalled();
};

// 2D physics in the XY plane.
class Collider2D : public Component {
  public:
    void Awake() override;
    bool isTrigger = false;
    bool enabled = true;
    Vector2 offset{0, 0};
    Rigidbody2D* attachedRigidbody() const;
    virtual bool OverlapPoint(Vector2 p) const = 0;
    virtual Rect worldRect() const = 0;
};

class BoxCollider2D : public Collider2D {
  public:
    Vector2 size{1, 1};
    bool OverlapPoint(Vector2 p) const override;
    Rect worldRect() const override;
};

class CircleCollider2D : public Collider2D {
  public:
    float radius = 0.5f;
    Vector2 worldCenter() const;
    float worldRadius() const;
    bool OverlapPoint(Vector2 p) const override;
    Rect worldRect() const override;
};

class Rigidbody2D : public Component {
  public:
    Vector2 velocity{0, 0};
    float gravityScale = 1;
    bool isKinematic = false;
};

class Collision2D {
  public:
    Ref<Collider2D> collider;
    Vector2 relativeVelocity{0, 0};
    GameObject* gameObject() const;
};

// One hit of a 2D query; collider null when nothing was hit.
struct RaycastHit2D {
    Vector2 point{0, 0};
    Vector2 normal{0, 0};
    float distance = 0;
    Ref<Collider2D> collider;
};

class Physics2D {
  public:
    static inline Vector2 gravity{0, -9.81f};
    // A ray of zero direction: the collider at the point, as a hit record.
    static RaycastHit2D PointCast(Vector2 point, int layerMask = LayerMask::DefaultRaycastLayers);
    static Collider2D* OverlapPoint(Vector2 point, int layerMask = LayerMask::Everything);
    static std::vector<Collider2D*> OverlapPointAll(Vector2 point, int layerMask = LayerMask::Everything);
};

}  // namespace engine
