// Transform for scripts: the hierarchy (sibling indices and children are
// 0-based, as in the engine) and the pose in local and world space.
#include "platform/lua/engine/BindEngine.h"

#include <optional>
#include <string>

#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/lua/Binder.h"

namespace engine::lua {

namespace {

// Which space Translate and Rotate work in; the engine's values.
enum class Space { World = 0, Self = 1 };

// A missing or nil space counts as Self, so Translate and Rotate work along the transform's own
// axes unless the script passes Space.World. The engine calls want a bool meaning "in world
// space", and the four wrappers below get it here, so the default is held in one place.
bool InWorld(std::optional<Space> space) {
    return space.value_or(Space::Self) == Space::World;
}

// Checks the index before the engine sees it, so a script gets an error that names the argument
// and the range. With three children 0, 1 and 2 pass, while -1 and 3 throw; with no children every
// index throws. The argument number counts from the first one after the transform itself.
Transform* ChildAt(const Transform& t, int index) {
    if (index < 0 || index >= t.childCount())
        throw ArgError("argument 1: child index " + std::to_string(index) + " out of range (childCount " +
                       std::to_string(t.childCount()) + ")");
    return t.GetChild(index);
}

// The vector and the three-number forms build the same offset and end in the same engine call, so
// a change to one belongs in the other too.
void TranslateBy(Transform& t, Vector3 delta, std::optional<Space> space) {
    t.Translate(delta, InWorld(space));
}
void TranslateXyz(Transform& t, float x, float y, float z, std::optional<Space> space) {
    t.Translate({x, y, z}, InWorld(space));
}
// Eulers are in degrees and go to the engine as given; the space only picks the axes they turn
// about.
void RotateBy(Transform& t, Vector3 eulers, std::optional<Space> space) {
    t.Rotate(eulers, InWorld(space));
}
void RotateXyz(Transform& t, float x, float y, float z, std::optional<Space> space) {
    t.Rotate({x, y, z}, InWorld(space));
}

// Turns the transform about an axis through a world point.
void RotateAround(Transform& t, Vector3 point, Vector3 axis, float degrees) {
    // An axis of almost no length has no direction, and normalizing it would put NaN into the
    // pose, so the call leaves the transform alone.
    if (glm::length(axis) < 1e-12f) return;
    // The axis may have any length but angleAxis needs a unit one: (0, 2, 0) turns just as (0, 1,
    // 0) does.
    Quaternion q = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
    // The offset from the point is turned and added back. For a transform at (2, 0, 0), the point
    // (1, 0, 0) and 90 degrees about +y, the offset (1, 0, 0) becomes (0, 0, -1) and the new
    // position is (1, 0, -1).
    t.set_position(point + q * (t.position() - point));
    // With q on the left the turn is about a world axis; on the right it would be about the
    // transform's own axis.
    t.set_rotation(q * t.rotation());
}

// Looking along worldUp leaves no side axis: turn the shortest way there
// instead (as Quaternion.LookRotation does) rather than into NaN.
void LookToward(Transform& t, Vector3 target, std::optional<Vector3> worldUp) {
    Vector3 up = worldUp.value_or(Vector3(0, 1, 0));
    Vector3 dir = target - t.position();
    // A target at the transform's own position gives no direction to look in, so the rotation
    // stays as it is.
    if (glm::length(dir) < 1e-6f) return;
    // Must come before the cross product: with both vectors of unit length its size is the sine of
    // the angle between them, so the threshold doesn't depend on how far away the target is.
    dir = glm::normalize(dir);
    // Holds for up and straight down alike. From the origin toward (0, 5, 0) dir is (0, 1, 0), the
    // cross product is zero, and the rotation takes +z straight to +y. A worldUp of zero length
    // comes this way too.
    if (glm::length(glm::cross(up, dir)) < 1e-6f) return t.set_rotation(glm::rotation(Vector3(0, 0, 1), dir));
    t.LookAt(target, up);
}
// Reads the target's position once, so the transform doesn't follow it afterwards. Going through
// LookToward gives both overloads the same guards; a transform told to look at itself keeps its
// rotation.
void LookAtTransform(Transform& t, const Transform& target, std::optional<Vector3> worldUp) {
    LookToward(t, target.position(), worldUp);
}

// GetChild goes through ChildAt for its range check, and SetParent through a lambda for its
// optional argument; the other entries are the engine's own members.
void BindHierarchy(ClassBuilder<Transform>& c) {
    c.Property("parent", &Transform::parent, &Transform::set_parent, "Setting it keeps the world pose")
        .Method(
            "SetParent",
            [](Transform& t, Transform* parent, std::optional<bool> worldPositionStays) {
                // Leaving the flag out means true, which matches what assigning the parent
                // property does.
                t.SetParent(parent, worldPositionStays.value_or(true));
            },
            "nil detaches; the world pose stays unless worldPositionStays is false")
        .Property("root", &Transform::root, "The topmost transform of the hierarchy")
        .Property("childCount", &Transform::childCount, "Number of direct children")
        .Method("GetChild", &ChildAt, "The child at a 0-based index; out of range is an error")
        .Method("Find", &Transform::Find, "A descendant by name or \"a/b/c\" path, or nil")
        .Method("GetSiblingIndex", &Transform::GetSiblingIndex, "Its index among its parent's children")
        .Method("SetSiblingIndex", &Transform::SetSiblingIndex, "Clamped to the siblings' range")
        .Method("SetAsFirstSibling", &Transform::SetAsFirstSibling,
                "Moves it first among its siblings (drawn first under a canvas)")
        .Method("SetAsLastSibling", &Transform::SetAsLastSibling,
                "Moves it last among its siblings (drawn on top under a canvas)")
        .Method("IsChildOf", &Transform::IsChildOf, "True for itself and for its descendants")
        .Method("DetachChildren", &Transform::DetachChildren, "Moves every child to the scene root");
}

// Properties given only a getter (lossyScale, forward, right, up) can't be assigned from a script.
// To change them a script goes through localScale or one of the rotation properties.
void BindPose(ClassBuilder<Transform>& c) {
    c.Property("position", &Transform::position, &Transform::set_position, "World space")
        .Property("localPosition", &Transform::localPosition, &Transform::set_localPosition,
                  "Position relative to the parent")
        .Property("rotation", &Transform::rotation, &Transform::set_rotation, "World space")
        .Property("localRotation", &Transform::localRotation, &Transform::set_localRotation,
                  "Rotation relative to the parent")
        .Property("eulerAngles", &Transform::eulerAngles, &Transform::set_eulerAngles, "Degrees, world space")
        .Property("localEulerAngles", &Transform::localEulerAngles, &Transform::set_localEulerAngles,
                  "Degrees")
        .Property("localScale", &Transform::localScale, &Transform::set_localScale,
                  "Scale relative to the parent")
        .Property("lossyScale", &Transform::lossyScale, "World scale")
        .Property("forward", &Transform::forward, "World +z of the transform")
        .Property("right", &Transform::right, "World +x of the transform")
        .Property("up", &Transform::up, "World +y of the transform");
}

// Translate, Rotate and LookAt are each registered twice under one name, so the two functions must
// differ in the arguments they take.
void BindSpaceChanges(ClassBuilder<Transform>& c) {
    c.Method("TransformPoint", &Transform::TransformPoint, "Local point to world")
        .Method("InverseTransformPoint", &Transform::InverseTransformPoint, "World point to local")
        .Method("TransformDirection", &Transform::TransformDirection,
                "Local direction to world (rotation only)")
        .Method("InverseTransformDirection", &Transform::InverseTransformDirection,
                "A world direction in local space, ignoring scale")
        .Method("Translate", &TranslateBy, "Moves in Space.Self (the default) or Space.World")
        .Method("Translate", &TranslateXyz, "(x, y, z, space = Space.Self): moves by that offset")
        .Method("Rotate", &RotateBy, "Turns by Euler degrees in Space.Self (the default) or Space.World")
        .Method("Rotate", &RotateXyz, "(x, y, z, space = Space.Self): turns by those Euler degrees")
        .Method("RotateAround", &RotateAround, "Turns about an axis through a world point, by degrees")
        .Method("LookAt", &LookAtTransform, "Turns forward toward the target; worldUp defaults to Vector3.up")
        .Method("LookAt", &LookToward, "The same toward a world point");
}

}  // namespace

void BindTransform(Binder& binder) {
    // The enum has the same two values that the wrappers receive as an optional Space, so a script
    // constant reaches InWorld unchanged.
    binder.Enum<Space>("", "Space", {{"World", Space::World}, {"Self", Space::Self}},
                       "The space of Transform.Translate and Rotate");
    auto c =
        binder.Class<Transform, Component>("", "Transform", "Position, rotation, scale and the hierarchy");
    // The three groups add to one builder, taken by reference, so together they make up a single
    // script class.
    BindHierarchy(c);
    BindPose(c);
    BindSpaceChanges(c);
}

}  // namespace engine::lua
