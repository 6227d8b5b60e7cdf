// Physics for scripts: rays and hits, queries, layers, colliders and rigid
// bodies, 3D and 2D. Raycast answers two values, whether it hit and the hit:
//   local ok, hit = Physics.Raycast(origin, direction, 100, LayerMask.GetMask("Terrian"))
#include "platform/lua/engine/BindEngine.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/lua/Binder.h"
#include "platform/physics/Layers.h"
#include "platform/physics/Physics.h"

namespace engine::lua {

namespace {
// Layer names given as separate arguments or as one array.
struct LayerNames {
    // The names stay in the order given, and GetMask looks them up one by one. The list may be
    // empty, which gives a mask of 0.
    std::vector<std::string> names;
};
}  // namespace

// Reads every argument from idx on: GetMask("UI", "Water") or GetMask({"UI", "Water"}).
template <>
struct Stack<LayerNames> {
    // Takes everything from idx to the top of the stack, so a bound function must have LayerNames
    // as its last parameter. A table at idx is read as the whole list, and arguments after it are
    // not looked at. With no arguments at all the loop doesn't run and the list stays empty.
    static LayerNames Check(lua_State* L, int idx) {
        if (lua_type(L, idx) == LUA_TTABLE) return {Stack<std::vector<std::string>>::Check(L, idx)};
        LayerNames out;
        for (int i = idx; i <= lua_gettop(L); ++i) {
            // The type is compared exactly because lua_tostring would also accept a number and
            // turn it into text. The message counts from the first layer name: with idx 1, a
            // boolean in second place is reported as "argument 2".
            if (lua_type(L, i) != LUA_TSTRING)
                throw std::runtime_error("argument " + std::to_string(i - idx + 1) + ": " +
                                         Mismatch(L, i, "string"));
            // lua_tostring returns memory that Lua owns. Building a std::string from it makes a
            // copy that stays valid after the stack is cleared.
            out.names.emplace_back(lua_tostring(L, i));
        }
        return out;
    }
    // Answers true without looking at the stack, so a wrong type shows up only when Check runs and
    // throws.
    static bool Is(lua_State*, int) { return true; }
    static std::string Name() { return "string..."; }
};

namespace {

// Stands in for "infinite" when a script leaves out maxDistance. It is a finite float, well below
// the largest one (about 3.4e38), so comparisons and additions with ordinary distances stay
// finite.
constexpr float kNoLimit = 1e30f;

// Masks are 32 bits; scripts may write them as unsigned numbers.
int MaskOf(std::optional<std::int64_t> mask, int fallback) {
    // Going through uint32_t keeps the low 32 bits, so a script may write all layers as 4294967295
    // or as -1 and both end up as the int -1. The test is on the optional, not on its value: an
    // explicit 0 stays 0 and selects no layer, and only a missing mask takes the fallback.
    return mask ? static_cast<int>(static_cast<std::uint32_t>(*mask)) : fallback;
}

using Hit = std::tuple<bool, std::optional<RaycastHit>>;

// Physics::Raycast fills the local hit through a reference and reports success as its result. On a
// miss that local is dropped and an empty optional goes back instead, so the script gets false and
// nil rather than a half-filled hit.
Hit CastRay(const Ray& ray, std::optional<float> maxDistance, std::optional<std::int64_t> mask) {
    RaycastHit hit;
    if (!Physics::Raycast(ray, hit, maxDistance.value_or(kNoLimit),
                          MaskOf(mask, LayerMask::DefaultRaycastLayers)))
        return {false, std::nullopt};
    return {true, hit};
}
// Packs the two vectors into a Ray and leaves the rest to CastRay, so both script forms of Raycast
// share one default distance and one default mask.
Hit CastFrom(Vector3 origin, Vector3 direction, std::optional<float> maxDistance,
             std::optional<std::int64_t> mask) {
    return CastRay(Ray{origin, direction}, maxDistance, mask);
}

// Uses the same defaults as CastRay but has no separate success flag: the script judges by the
// list itself.
std::vector<RaycastHit> CastAll(const Ray& ray, std::optional<float> maxDistance,
                                std::optional<std::int64_t> mask) {
    return Physics::RaycastAll(ray, maxDistance.value_or(kNoLimit),
                               MaskOf(mask, LayerMask::DefaultRaycastLayers));
}
std::vector<RaycastHit> CastAllFrom(Vector3 origin, Vector3 direction, std::optional<float> maxDistance,
                                    std::optional<std::int64_t> mask) {
    return CastAll(Ray{origin, direction}, maxDistance, mask);
}

void BindRays(Binder& b) {
    b.Class<Ray>("", "Ray", "A half line: origin and direction (normalised when made)")
        .New(
            [](Vector3 origin, Vector3 direction) {
                // A direction of (0, 0, 5) has length 5 and becomes (0, 0, 1). A vector no longer
                // than 1e-12 is stored as given, because dividing by a length of zero would fill
                // the ray with NaN.
                float length = glm::length(direction);
                return Ray{origin, length > 1e-12f ? direction / length : direction};
            },
            "Ray.New(origin, direction)")
        .Field("origin", &Ray::origin, "The ray's start point")
        .Field("direction", &Ray::direction, "The ray's direction, of length 1")
        .Method("GetPoint", &Ray::GetPoint, "The point at a distance along the ray");
    // point, normal and distance are read straight from the stored hit, while collider and
    // rigidbody are worked out at each access. The rigidbody getter tests the collider first,
    // since a script may keep a hit longer than the collider lives, and answers nil in that case.
    b.Class<RaycastHit>("", "RaycastHit", "One hit of a ray")
        .Field("point", &RaycastHit::point, "World point")
        .Field("normal", &RaycastHit::normal, "Surface normal at the point")
        .Field("distance", &RaycastHit::distance, "From the ray's origin")
        .Property(
            "collider", [](const RaycastHit& h) { return h.collider; }, "nil once destroyed")
        .Property("transform", &RaycastHit::transform, "The collider's transform")
        .Property(
            "rigidbody",
            [](const RaycastHit& h) { return h.collider ? h.collider->attachedRigidbody() : nullptr; },
            "The rigidbody of the collider hit, nil for none");
}

void BindContacts(Binder& b) {
    b.Class<ContactPoint>("", "ContactPoint", "Where two colliders touch")
        .Field("point", &ContactPoint::point, "World point")
        .Field("normal", &ContactPoint::normal, "Surface normal at the point");
    // The collider getter unwraps its handle on each read, so a script that keeps the Collision
    // sees the state at the time of the access and not at the time of the contact.
    b.Class<Collision>("", "Collision", "One 3D contact, as the collision callbacks receive it")
        .Property(
            "collider", [](const Collision& c) { return c.collider.get(); },
            "The other collider; nil once destroyed")
        .Property("gameObject", &Collision::gameObject, "The other collider's object")
        .Field("relativeVelocity", &Collision::relativeVelocity,
               "Velocity of the two bodies relative to each other at contact")
        .Field("contacts", &Collision::contacts, "The contact points");
}

void BindQueries(Binder& b) {
    // Raycast and RaycastAll are each bound twice under one name. The first argument tells the
    // forms apart: a Vector3 origin for one, a Ray for the other.
    b.Class<Physics>("", "Physics", "3D queries; triggers are not hit by rays")
        .Static("Raycast", &CastFrom, "Answers whether it hit, and the nearest RaycastHit (nil on a miss)")
        .Static("Raycast", &CastRay, "The same along a Ray")
        .Static("RaycastAll", &CastAllFrom, "Every hit, nearest first")
        .Static("RaycastAll", &CastAll,
                "(ray, maxDistance = infinite, layerMask = all): every hit, nearest first")
        .Static(
            "OverlapSphere",
            [](Vector3 center, float radius, std::optional<std::int64_t> mask) {
                // Overlap queries fall back to LayerMask::Everything, while rays fall back to
                // DefaultRaycastLayers. Leaving out the mask can therefore select different layers
                // in the two kinds of query.
                return Physics::OverlapSphere(center, radius, MaskOf(mask, LayerMask::Everything));
            },
            "Colliders whose bounds reach into the sphere")
        .Static(
            "OverlapBox",
            [](Vector3 center, Vector3 halfExtents, std::optional<std::int64_t> mask) {
                // Half extents run from the centre to each face, so a box of 2 by 4 by 6 units is
                // passed as (1, 2, 3).
                return Physics::OverlapBox(center, halfExtents, MaskOf(mask, LayerMask::Everything));
            },
            "Colliders whose bounds overlap the axis-aligned box")
        .StaticField("gravity", &Physics::gravity,
                     "Acceleration of every rigidbody, in units per second squared");
    b.Class<LayerMask>("", "LayerMask", "Layer names and masks")
        .Static("NameToLayer", &LayerMask::NameToLayer, "-1 for an unknown name")
        .Static("LayerToName", &LayerMask::LayerToName, "\"\" for an unnamed layer")
        .Static(
            "GetMask",
            [](const LayerNames& layers) {
                // Starting from 0 means that no names, or only unknown ones, give a mask that
                // selects nothing.
                int mask = 0;
                // Each known layer sets one bit: layers 4 and 5 give 16 | 32 = 48. A name given
                // twice sets the same bit again and changes nothing. The test for layer >= 0 keeps
                // the -1 of an unknown name out of the shift, which is undefined for negative
                // counts.
                for (const auto& n : layers.names)
                    if (int layer = LayerMask::NameToLayer(n); layer >= 0) mask |= 1 << layer;
                return mask;
            },
            "The mask of the named layers (names as arguments or one array); unknown names add nothing");
}

void BindColliders(Binder& b) {
    // Holds what the 3D shapes share. BoxCollider and SphereCollider name it as their base and add
    // only their own geometry.
    b.Class<Collider, Component>("", "Collider", "Base of the 3D colliders")
        .Field("isTrigger", &Collider::isTrigger, "Triggers report overlaps and are not hit by rays")
        .Field("enabled", &Collider::enabled, "Whether it takes part in collisions and casts")
        .Property("attachedRigidbody", &Collider::attachedRigidbody, "On the object or a parent, or nil")
        .Method("ClosestPointOnBounds", &Collider::ClosestPointOnBounds,
                "(point): the nearest point on its bounding box");
    b.Class<BoxCollider, Collider>("", "BoxCollider", "A box-shaped 3D collider")
        .Field("center", &BoxCollider::center, "Local")
        .Field("size", &BoxCollider::size, "Local");
    b.Class<SphereCollider, Collider>("", "SphereCollider", "A sphere-shaped 3D collider")
        .Field("center", &SphereCollider::center, "Local")
        .Field("radius", &SphereCollider::radius, "Local");
    b.Class<Rigidbody, Component>("", "Rigidbody", "Velocity and gravity; no collision response")
        .Field("velocity", &Rigidbody::velocity, "Velocity in units per second")
        .Field("useGravity", &Rigidbody::useGravity, "Whether gravity pulls it")
        .Field("isKinematic", &Rigidbody::isKinematic, "Moved only by scripts, not by forces")
        .Field("mass", &Rigidbody::mass, "Mass in kilograms")
        .Method("AddForce", &Rigidbody::AddForce, "An impulse: velocity += force / mass")
        .Method("MovePosition", &Rigidbody::MovePosition, "Moves it to that point at the next physics step");
}

// Follows the 3D bindings with two differences in shape: offset sits on the base Collider2D, where
// the 3D shapes each have their own center, and Rigidbody2D has a gravityScale number where
// Rigidbody has the useGravity switch.
void Bind2D(Binder& b) {
    b.Class<Collider2D, Component>("", "Collider2D", "Base of the 2D colliders (the XY plane)")
        .Field("isTrigger", &Collider2D::isTrigger, "Reports overlaps as triggers instead of colliding")
        .Field("enabled", &Collider2D::enabled, "Whether it takes part in overlaps and casts")
        .Field("offset", &Collider2D::offset, "Centre offset from the object, in local units")
        .Property("attachedRigidbody", &Collider2D::attachedRigidbody,
                  "The 2D rigidbody it moves with, nil for none")
        .Method("OverlapPoint", &Collider2D::OverlapPoint, "(point): whether that world point lies inside");
    b.Class<BoxCollider2D, Collider2D>("", "BoxCollider2D", "A rectangle-shaped 2D collider")
        .Field("size", &BoxCollider2D::size, "Width and height in local units");
    b.Class<CircleCollider2D, Collider2D>("", "CircleCollider2D", "A circle-shaped 2D collider")
        .Field("radius", &CircleCollider2D::radius, "Radius in local units");
    b.Class<Rigidbody2D, Component>("", "Rigidbody2D",
                                    "Moves its object by 2D physics: velocity, gravity and collisions")
        .Field("velocity", &Rigidbody2D::velocity, "Velocity in units per second")
        .Field("gravityScale", &Rigidbody2D::gravityScale, "Multiplier of the 2D gravity for this body")
        .Field("isKinematic", &Rigidbody2D::isKinematic, "Moved only by scripts, not by forces");
    b.Class<Physics2D>("", "Physics2D", "2D queries")
        .Static(
            "OverlapPoint",
            [](Vector2 point, std::optional<std::int64_t> mask) {
                // As with the 3D overlap queries, a missing mask means every layer. This form
                // gives back one collider, and OverlapPointAll gives the whole list.
                return Physics2D::OverlapPoint(point, MaskOf(mask, LayerMask::Everything));
            },
            "The first collider containing the point, or nil")
        .Static(
            "OverlapPointAll",
            [](Vector2 point, std::optional<std::int64_t> mask) {
                return Physics2D::OverlapPointAll(point, MaskOf(mask, LayerMask::Everything));
            },
            "(point, layerMask = all): every 2D collider containing that point")
        .StaticField("gravity", &Physics2D::gravity,
                     "Acceleration of every 2D rigidbody, in units per second squared");
}

}  // namespace

// The contact and ray types are declared before BindQueries, whose functions take a Ray and answer
// with RaycastHit. Bind2D relies on none of the 3D classes declared here.
void BindPhysics(Binder& binder) {
    BindContacts(binder);
    BindRays(binder);
    BindQueries(binder);
    BindColliders(binder);
    Bind2D(binder);
}

}  // namespace engine::lua
