/*
 * Holds the collider shapes and the queries over them: ray casts, box sweeps and overlap tests in
 * 3D, and point tests in 2D. A query takes the live colliders that LiveColliders picks from the
 * world by layer, then tests them one by one, either with the shape's own Intersect or
 * OverlapPoint or against its bounds. Shapes are computed from the transform on each call and
 * nothing is cached, so a query sees poses as they are at that moment. The casts leave triggers
 * out, while the overlap queries include them.
 */
#include "platform/physics/Physics.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"

namespace engine {

// Boxes that only share a face, edge or corner count as intersecting.
bool Bounds::Intersects(const Bounds& o) const {
    return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y && min.z <= o.max.z &&
           max.z >= o.min.z;
}

bool Bounds::Contains(Vector3 p) const {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
}

// Starts at the collider's own object and climbs, so the nearest body wins and colliders on child
// objects belong to the body above them.
Rigidbody* Collider::attachedRigidbody() const {
    for (Transform* t = transform(); t; t = t->parent())
        if (auto* rb = t->gameObject()->GetComponent<Rigidbody>()) return rb;
    return nullptr;
}

// A point already inside the bounds comes back unchanged, so its distance to them is zero.
Vector3 Collider::ClosestPointOnBounds(Vector3 p) const {
    Bounds b = bounds();
    return glm::clamp(p, b.min, b.max);
}

Bounds BoxCollider::bounds() const {
    Matrix4x4 m = transform()->localToWorldMatrix();
    // Starts inside out, so that the first corner sets both ends.
    Bounds b{Vector3(1e30f), Vector3(-1e30f)};
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i choose the sides: 5 is binary 101, which means +x, -y, +z. All
        // eight corners are needed because under rotation any of them may be the outermost.
        Vector3 corner = center + size * 0.5f * Vector3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
        Vector3 w = Vector3(m * Vector4(corner, 1));
        b.min = glm::min(b.min, w);
        b.max = glm::max(b.max, w);
    }
    return b;
}

// Slab test in the box's local space, so rotation and scale are exact.
std::optional<std::pair<float, Vector3>> BoxCollider::Intersect(const Ray& ray, float maxDistance) const {
    Matrix4x4 toLocal = transform()->worldToLocalMatrix();
    Vector3 o = Vector3(toLocal * Vector4(ray.origin, 1));
    // The w of 0 keeps translation out of a direction. It is not normalized again, so t means the
    // same in both spaces: for a unit box scaled by 2 and a ray from x = -5 along +x, the local
    // origin is -2.5 and the step 0.5, and t = (-0.5 + 2.5) / 0.5 = 4, the world distance to the
    // face at x = -1.
    Vector3 d = Vector3(toLocal * Vector4(ray.direction, 0));
    Vector3 lo = center - size * 0.5f, hi = center + size * 0.5f;
    float tmin = 0, tmax = 1e30f;
    int axis = -1;
    float sign = 0;
    for (int a = 0; a < 3; ++a) {
        // A ray parallel to this pair of faces can't be divided by d; it misses if it starts
        // outside them, and otherwise the axis sets no limit.
        if (std::abs(d[a]) < 1e-12f) {
            if (o[a] < lo[a] || o[a] > hi[a]) return std::nullopt;
            continue;
        }
        float t1 = (lo[a] - o[a]) / d[a], t2 = (hi[a] - o[a]) / d[a];
        // Entering through the low face gives a normal along the negative axis. If the ray runs
        // the other way the two distances swap and the high face is the entry.
        float s = -1;
        if (t1 > t2) std::swap(t1, t2), s = 1;
        // tmin starts at 0, so faces behind the origin don't count as an entry. The last axis
        // entered is the one whose face is hit.
        if (t1 > tmin) tmin = t1, axis = a, sign = s;
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return std::nullopt;
    }
    if (axis < 0) return std::nullopt;  // the ray starts inside: no surface hit, as engines report
    Vector3 localNormal(0);
    localNormal[axis] = sign;
    // Normals go to world space by the inverse transpose of the local-to-world matrix; toLocal is
    // that inverse already. Using the matrix itself would tilt normals under uneven scale.
    Vector3 worldNormal = glm::normalize(Vector3(glm::transpose(toLocal) * Vector4(localNormal, 0)));
    // tmin is in local units of the transformed direction, which has the
    // world ray's parameterisation: the same t gives the same point.
    float distance = tmin * glm::length(ray.direction);
    if (distance > maxDistance) return std::nullopt;
    return std::make_pair(distance, worldNormal);
}

// Tested in local space, so a turned box is matched exactly and not by its wider world bounds.
bool BoxCollider::ContainsPoint(Vector3 p) const {
    Vector3 l = Vector3(transform()->worldToLocalMatrix() * Vector4(p, 1)) - center;
    Vector3 h = size * 0.5f;
    return std::abs(l.x) <= h.x && std::abs(l.y) <= h.y && std::abs(l.z) <= h.z;
}

Vector3 SphereCollider::worldCenter() const {
    return transform()->TransformPoint(center);
}

// A sphere stays a sphere under uneven scale and takes the largest axis: radius 0.5 with scale (1,
// -3, 2) gives 1.5.
float SphereCollider::worldRadius() const {
    Vector3 s = glm::abs(transform()->lossyScale());
    return radius * std::max({s.x, s.y, s.z});
}

Bounds SphereCollider::bounds() const {
    Vector3 c = worldCenter();
    float r = worldRadius();
    return {c - Vector3(r), c + Vector3(r)};
}

std::optional<std::pair<float, Vector3>> SphereCollider::Intersect(const Ray& ray, float maxDistance) const {
    Vector3 dir = glm::normalize(ray.direction);
    Vector3 c = worldCenter();
    float r = worldRadius();
    Vector3 oc = ray.origin - c;
    float b = glm::dot(oc, dir);
    // With a unit direction, the distance t solves t² + 2bt + q = 0. From 5 units away, aimed at
    // the centre of a sphere of radius 1, b is -5, q is 24 and the discriminant 1, so the nearer
    // root is 5 - 1 = 4.
    float q = glm::dot(oc, oc) - r * r;
    if (q < 0) return std::nullopt;  // inside
    float disc = b * b - q;
    if (disc < 0) return std::nullopt;
    float t = -b - std::sqrt(disc);
    // A negative root means the sphere lies behind the origin.
    if (t < 0 || t > maxDistance) return std::nullopt;
    return std::make_pair(t, glm::normalize(ray.origin + dir * t - c));
}

bool SphereCollider::ContainsPoint(Vector3 p) const {
    float r = worldRadius();
    Vector3 d = p - worldCenter();
    return glm::dot(d, d) <= r * r;
}

void Rigidbody::MovePosition(Vector3 p) {
    transform()->set_position(p);
}

Transform* RaycastHit::transform() const {
    return collider ? collider->transform() : nullptr;
}
GameObject* Collision::gameObject() const {
    return collider ? collider->gameObject() : nullptr;
}
GameObject* Collision2D::gameObject() const {
    return collider ? collider->gameObject() : nullptr;
}

namespace {

// Skips objects being destroyed, inactive ones, those whose layer bit is not in the mask, and
// disabled colliders. The result keeps the world's object order, which decides ties in some
// queries below.
template <class C>
std::vector<C*> LiveColliders(int layerMask) {
    std::vector<C*> out;
    for (auto& go : World::Instance().objects()) {
        if (go->IsDestroyRequested() || !go->activeInHierarchy() || !(layerMask & (1 << go->layer())))
            continue;
        for (C* c : go->GetComponents<C>())
            if (c->enabled) out.push_back(c);
    }
    return out;
}

}  // namespace

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask) {
    std::vector<RaycastHit> hits;
    if (glm::length(ray.direction) < 1e-12f) return hits;
    // Normalized so that distances come out in world units and can be compared with maxDistance,
    // whatever the length of the caller's direction.
    Ray r{ray.origin, glm::normalize(ray.direction)};
    for (Collider* c : LiveColliders<Collider>(layerMask)) {
        if (c->isTrigger) continue;
        if (auto h = c->Intersect(r, maxDistance)) {
            RaycastHit hit;
            hit.distance = h->first;
            hit.normal = h->second;
            hit.point = r.GetPoint(h->first);
            hit.collider = c;
            hits.push_back(hit);
        }
    }
    std::sort(hits.begin(), hits.end(), [](auto& a, auto& b) { return a.distance < b.distance; });
    return hits;
}

// Sorts all hits and takes the nearest. On a miss the caller's hit is left untouched.
bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask) {
    auto hits = RaycastAll(ray, maxDistance, layerMask);
    if (hits.empty()) return false;
    hit = hits.front();
    return true;
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask) {
    return Raycast(Ray{origin, direction}, hit, maxDistance, layerMask);
}

// Compares with each collider's axis-aligned bounds, so a turned box may be reported where only
// its bounds reach.
std::vector<Collider*> Physics::OverlapBox(Vector3 center, Vector3 halfExtents, int layerMask) {
    Bounds box{center - halfExtents, center + halfExtents};
    std::vector<Collider*> out;
    for (Collider* c : LiveColliders<Collider>(layerMask))
        if (c->bounds().Intersects(box)) out.push_back(c);
    return out;
}

std::vector<Collider*> Physics::OverlapSphere(Vector3 center, float radius, int layerMask) {
    std::vector<Collider*> out;
    for (Collider* c : LiveColliders<Collider>(layerMask)) {
        Vector3 d = c->ClosestPointOnBounds(center) - center;
        if (glm::dot(d, d) <= radius * radius) out.push_back(c);
    }
    return out;
}

// Minkowski sum: a ray against each collider's bounds grown by the box.
namespace {

// Sweeps a box of half extents `half` from `center` along the unit `dir`
// against the bounds: the entry distance and the face normal, if met within
// maxDistance.
std::optional<std::pair<float, Vector3>> SweepBox(Vector3 center, Vector3 half, Vector3 dir, const Bounds& b,
                                                  float maxDistance) {
    // The moving box shrinks to its centre once the bounds grow by its half extents. With half 1
    // and bounds from 4 to 6, the grown side starts at 3: the centre stops at 3, when the box's
    // front touches 4.
    Vector3 lo = b.min - half, hi = b.max + half;
    // Starting tmax at maxDistance makes anything entered later fail the tmin > tmax test.
    float tmin = 0, tmax = maxDistance;
    Vector3 normal(0);
    for (int a = 0; a < 3; ++a) {
        if (std::abs(dir[a]) < 1e-12f) {
            if (center[a] < lo[a] || center[a] > hi[a]) return std::nullopt;
            continue;
        }
        float t1 = (lo[a] - center[a]) / dir[a], t2 = (hi[a] - center[a]) / dir[a];
        float s = -1;
        if (t1 > t2) std::swap(t1, t2), s = 1;
        if (t1 > tmin) {
            tmin = t1;
            normal = Vector3(0);
            normal[a] = s;
        }
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return std::nullopt;
    }
    // A box that already overlaps at the start is reported with distance 0 and a zero normal,
    // unlike BoxCollider::Intersect, which reports no hit from inside.
    return std::make_pair(tmin, normal);
}

}  // namespace

bool Physics::BoxCast(Vector3 center, Vector3 halfExtents, Vector3 direction, RaycastHit& hit,
                      float maxDistance, int layerMask) {
    if (glm::length(direction) < 1e-12f) return false;
    Vector3 dir = glm::normalize(direction);
    bool found = false;
    for (Collider* c : LiveColliders<Collider>(layerMask)) {
        if (c->isTrigger) continue;
        auto met = SweepBox(center, halfExtents, dir, c->bounds(), maxDistance);
        // hit.distance is read only once something was found, because before that it holds the
        // caller's value. On equal distances the first collider stays.
        if (!met || (found && met->first >= hit.distance)) continue;
        found = true;
        hit.distance = met->first;
        hit.normal = met->second;
        // This is where the box's centre is at contact, not a point on the surface.
        hit.point = center + dir * met->first;
        hit.collider = c;
    }
    return found;
}

std::vector<RaycastHit> Physics::BoxCastAll(Vector3 center, Vector3 halfExtents, Vector3 direction,
                                            Quaternion orientation, float maxDistance, int layerMask) {
    std::vector<RaycastHit> hits;
    if (glm::length(direction) < 1e-12f) return hits;
    const Vector3 dir = glm::normalize(direction);
    // The turned box is swept by its axis-aligned bounds.
    const glm::mat3 r = glm::mat3_cast(orientation);
    Vector3 half(0);
    // Each turned axis adds its absolute share to the three extents. A box of half extents 1
    // turned 45 degrees about y gets about 1.41 in x and z and keeps 1 in y.
    for (int col = 0; col < 3; ++col) half += glm::abs(r[col]) * halfExtents[col];
    for (Collider* c : LiveColliders<Collider>(layerMask)) {
        if (c->isTrigger) continue;
        auto met = SweepBox(center, half, dir, c->bounds(), maxDistance);
        if (!met) continue;
        RaycastHit hit;
        hit.distance = met->first;
        hit.normal = met->second;
        hit.point = center + dir * met->first;
        hit.collider = c;
        hits.push_back(hit);
    }
    // Stable, so hits at equal distances keep the order of LiveColliders.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const RaycastHit& x, const RaycastHit& y) { return x.distance < y.distance; });
    return hits;
}

Rigidbody2D* Collider2D::attachedRigidbody() const {
    for (Transform* t = transform(); t; t = t->parent())
        if (auto* rb = t->gameObject()->GetComponent<Rigidbody2D>()) return rb;
    return nullptr;
}

// Rotation moves the offset centre, but the rectangle itself stays axis-aligned and takes only the
// scale.
Rect BoxCollider2D::worldRect() const {
    Vector3 c = transform()->TransformPoint(Vector3(offset, 0));
    Vector3 s = glm::abs(transform()->lossyScale());
    Vector2 half = size * 0.5f * Vector2(s.x, s.y);
    return {c.x - half.x, c.y - half.y, half.x * 2, half.y * 2};
}

bool BoxCollider2D::OverlapPoint(Vector2 p) const {
    Rect r = worldRect();
    return p.x >= r.x && p.x <= r.xMax() && p.y >= r.y && p.y <= r.yMax();
}

Vector2 CircleCollider2D::worldCenter() const {
    return Vector2(transform()->TransformPoint(Vector3(offset, 0)));
}

// Depth scale has no part in 2D, so only x and y are compared.
float CircleCollider2D::worldRadius() const {
    Vector3 s = glm::abs(transform()->lossyScale());
    return radius * std::max(s.x, s.y);
}

Rect CircleCollider2D::worldRect() const {
    Vector2 c = worldCenter();
    float r = worldRadius();
    return {c.x - r, c.y - r, 2 * r, 2 * r};
}

bool CircleCollider2D::OverlapPoint(Vector2 p) const {
    Vector2 d = p - worldCenter();
    float r = worldRadius();
    return glm::dot(d, d) <= r * r;
}

// Without a collider at the point, the returned hit keeps its defaults.
RaycastHit2D Physics2D::PointCast(Vector2 point, int layerMask) {
    RaycastHit2D hit;
    if (Collider2D* c = OverlapPoint(point, layerMask)) {
        hit.point = point;
        hit.collider = Ref<Collider2D>(c);
    }
    return hit;
}

// Of several colliders at the point the first in the world's object order is returned, with no
// regard to depth.
Collider2D* Physics2D::OverlapPoint(Vector2 point, int layerMask) {
    auto all = OverlapPointAll(point, layerMask);
    return all.empty() ? nullptr : all.front();
}

std::vector<Collider2D*> Physics2D::OverlapPointAll(Vector2 point, int layerMask) {
    std::vector<Collider2D*> out;
    for (Collider2D* c : LiveColliders<Collider2D>(layerMask))
        if (c->OverlapPoint(point)) out.push_back(c);
    return out;
}

}  // namespace engine
