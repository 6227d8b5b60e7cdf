#pragma once
// Prefabs and content scenes are JSON object trees: objects with a name,
// tag, layer, active flag, transform, components (by registered type name)
// with their serializable fields, and children. Fields take JSON values
// shaped like the field's type, {"$asset": key} for a loaded asset, and
// {"$ref": "path"} for another object of the same tree (docs/content-format.md).
// Main thread.
#include <optional>
#include <string>

#include "platform/catalog/DataAssets.h"
#include "platform/catalog/JsonTree.h"
#include "platform/core/FieldValue.h"

namespace engine {
class GameObject;
class Scene;
class Transform;
}  // namespace engine

namespace engine::content {

struct BuiltTree {
    GameObject* root = nullptr;
    bool active = true;  // the root's own flag; the root is returned inactive
};

// Builds the tree in scene, under parent when given. The root comes back
// inactive, so no component wakes before every field is set; the caller
// activates it (or keeps it as a template). Nothing, with the reason, for a
// node that is not an object tree; unknown component types and fields are
// skipped with a console warning, as engines treat missing scripts.
std::optional<BuiltTree> BuildObjectTree(const JsonValue& node, Scene* scene, Transform* parent,
                                         const AssetResolver& resolve, std::string* error);

// A JSON value as the field whose current value is `current` wants it.
std::optional<FieldValue> ToFieldValue(const JsonValue& v, const FieldValue& current,
                                       const AssetResolver& resolve);

}  // namespace engine::content
