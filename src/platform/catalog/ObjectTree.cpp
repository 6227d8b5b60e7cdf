/*
 * Builds a tree of GameObjects from JSON in stages. CreateObject recurses through the node, making
 * objects and components, and queues each component's fields in the shared TreeBuild. SetFields
 * then converts the plain values with ToFieldValue and queues the "$ref" entries, which
 * SetReference resolves last by a path from the root. The order matters because a reference may
 * name an object or component that comes later in the JSON. The queues hold pointers into the
 * JSON, so the node must stay unchanged until the build ends.
 */
#include "platform/catalog/ObjectTree.h"

#include <vector>

#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"

namespace engine::content {

namespace {

struct PendingFields {
    Component* component;
    const JsonValue* fields;
};

struct PendingRef {
    Component* component;
    const FieldInfo* field;
    const JsonValue* ref;
};

struct TreeBuild {
    const AssetResolver& resolve;
    std::vector<PendingFields> fields;
    std::vector<PendingRef> refs;
    GameObject* root = nullptr;
};

// One element that is not a number rejects the whole array. An empty array gives an empty vector,
// not nullopt, so callers must check the size before indexing.
std::optional<std::vector<float>> Numbers(const JsonValue& v) {
    if (!v.IsArray()) return std::nullopt;
    std::vector<float> out;
    for (const JsonValue& e : v.AsArray()) {
        if (!e.IsNumber()) return std::nullopt;
        out.push_back(static_cast<float>(e.AsNumber()));
    }
    return out;
}

// A list element without a typed example: its JSON shape decides.
FieldValue ByShape(const JsonValue& v, const AssetResolver& resolve) {
    if (v.IsBool()) return FieldValue(v.AsBool());
    // Tested before IsNumber so that a whole number keeps its integer type.
    if (v.IsInt()) return FieldValue(v.AsInt());
    if (v.IsNumber()) return FieldValue(v.AsNumber());
    if (v.IsString()) return FieldValue(v.AsString());
    if (auto ref = AsAssetReference(v)) return FieldValue(Ref<Object>(resolve(*ref)));
    if (auto n = Numbers(v)) {
        if (n->size() == 2) return FieldValue(Vector2((*n)[0], (*n)[1]));
        if (n->size() == 3) return FieldValue(Vector3((*n)[0], (*n)[1], (*n)[2]));
        if (n->size() == 4) return FieldValue(Vector4((*n)[0], (*n)[1], (*n)[2], (*n)[3]));
    }
    // Arrays that are not two to four numbers become nested lists: [1, 2, 3, 4, 5] gives a
    // FieldList of five integers.
    FieldList list;
    for (const JsonValue& e : v.AsArray()) list.push_back(ByShape(e, resolve));
    return FieldValue(std::move(list));
}

// The type that current holds picks the result, and the count must fit it: [1, 2] for a Vector3
// gives nullopt. The type has to decide because four numbers could be a Vector4, Quaternion, Color
// or Rect.
std::optional<FieldValue> FromNumbers(const std::vector<float>& n, const FieldValue& current) {
    const std::size_t size = n.size();
    if (current.Get<Vector2>() && size == 2) return FieldValue(Vector2(n[0], n[1]));
    if (current.Get<Vector3>() && size == 3) return FieldValue(Vector3(n[0], n[1], n[2]));
    if (current.Get<Vector4>() && size == 4) return FieldValue(Vector4(n[0], n[1], n[2], n[3]));
    if (current.Get<Quaternion>() && size == 4) return FieldValue(MakeQuaternion(n[0], n[1], n[2], n[3]));
    // Alpha is optional: [1, 0, 0] becomes a red with alpha 1.
    if (current.Get<Color>() && (size == 3 || size == 4))
        return FieldValue(Color{n[0], n[1], n[2], size == 4 ? n[3] : 1.0f});
    if (current.Get<Rect>() && size == 4) return FieldValue(Rect{n[0], n[1], n[2], n[3]});
    return std::nullopt;
}

// An entry that is absent, not all numbers or of the wrong length is skipped without a warning,
// and that part of the transform keeps its value.
void SetTransform(Transform* t, const JsonValue* node) {
    if (!node) return;
    auto numbers = [&](const char* name, std::size_t count) -> std::optional<std::vector<float>> {
        const JsonValue* v = node->Find(name);
        auto n = v ? Numbers(*v) : std::nullopt;
        return n && n->size() == count ? n : std::nullopt;
    };
    auto three = [&](const char* name) { return numbers(name, 3); };
    if (auto p = three("position")) t->set_localPosition(Vector3((*p)[0], (*p)[1], (*p)[2]));
    if (auto e = three("eulerAngles")) t->set_localEulerAngles(Vector3((*e)[0], (*e)[1], (*e)[2]));
    // Applied after eulerAngles, so the quaternion wins when a node gives both.
    if (auto r = numbers("rotation", 4))
        t->set_localRotation(MakeQuaternion((*r)[0], (*r)[1], (*r)[2], (*r)[3]));
    if (auto s = three("scale")) t->set_localScale(Vector3((*s)[0], (*s)[1], (*s)[2]));
}

void AddComponents(GameObject* go, const JsonValue& node, TreeBuild& build) {
    for (const JsonValue& c : node.Items("components")) {
        const std::string type = c.StringOr("type");
        // The object already has its transform, which SetTransform fills from the node's own
        // "transform" entry.
        if (type == "Transform") continue;
        Component* component = go->AddComponent(type);
        if (!component) {
            Debug::LogWarning("The referenced component type \"" + type + "\" on \"" + go->name() +
                              "\" is missing");
            continue;
        }
        if (auto* b = dynamic_cast<Behaviour*>(component)) b->set_enabled(c.BoolOr("enabled", true));
        // Only queued here: the values are set once the whole tree exists.
        if (const JsonValue* fields = c.Find("fields")) build.fields.push_back({component, fields});
    }
}

GameObject* CreateObject(const JsonValue& node, Scene* scene, Transform* parent, TreeBuild& build) {
    GameObject* go = GameObject::Create(node.StringOr("name", "GameObject"), scene);
    // The outermost call gets here before any child is created, so the first object made is the
    // root.
    if (!build.root) {
        build.root = go;
        go->SetActive(false);  // nothing wakes until the whole tree is ready
    }
    if (parent) go->transform()->SetParent(parent, false);
    // The root's own flag is not applied here; BuildObjectTree hands it back in BuiltTree for the
    // caller to use.
    if (go != build.root) go->SetActive(node.BoolOr("active", true));
    go->set_tag(node.StringOr("tag", "Untagged"));
    go->set_layer(node.IntOr("layer", 0));
    SetTransform(go->transform(), node.Find("transform"));
    AddComponents(go, node, build);
    for (const JsonValue& child : node.Items("children"))
        if (child.IsObject()) CreateObject(child, scene, go->transform(), build);
    return go;
}

// A field that is unknown or does not fit costs one warning, and the loop goes on with the rest.
void SetFields(const PendingFields& p, TreeBuild& build) {
    const TypeInfo* info = TypeRegistry::Instance().TypeOf(*p.component);
    const auto& object = p.fields->AsObject();
    for (std::size_t i = 0; i < object.names.size(); ++i) {
        const std::string& name = object.names[i];
        // Without type info for the component, each of its fields is reported as unknown.
        const FieldInfo* field = info ? info->FindField(name) : nullptr;
        const std::string where = "field \"" + name + "\" of " + p.component->TypeName() + " on \"" +
                                  p.component->gameObject()->name() + "\"";
        if (!field) {
            Debug::LogWarning("Unknown " + where);
            continue;
        }
        // Put off until the plain fields of all components are set; SetReference then handles it.
        if (object.values[i].Find("$ref")) {
            build.refs.push_back({p.component, field, &object.values[i]});
            continue;
        }
        // The field's present value serves as the example of the type wanted.
        auto value = ToFieldValue(object.values[i], field->get(*p.component), build.resolve);
        if (!value || !field->set(*p.component, *value))
            Debug::LogWarning("Cannot set " + where + " from its value");
    }
}

// The field takes the object, or the first of its transform and components
// that it accepts (a field typed as a component names its object).
void SetReference(const PendingRef& r, TreeBuild& build) {
    std::string path = r.ref->StringOr("$ref");
    GameObject* target = build.root;
    // An empty path or "." means the root itself; other paths are looked up from the root's
    // transform.
    if (!path.empty() && path != ".") {
        Transform* t = build.root->transform()->Find(path);
        target = t ? t->gameObject() : nullptr;
    }
    std::vector<Object*> candidates;
    if (target) {
        // A named component is the only candidate, with no fallback to the object. An unresolved
        // path leaves the list empty, which ends in the warning below.
        if (const JsonValue* type = r.ref->Find("$component"))
            candidates.push_back(target->GetComponent(type->AsString()));
        else {
            candidates.push_back(target);
            for (auto& c : target->components()) candidates.push_back(c.get());
        }
    }
    for (Object* candidate : candidates) {
        if (!candidate || !r.field->set(*r.component, FieldValue(Ref<Object>(candidate)))) continue;
        // A successful set is not enough, since the field may still hold null for an object of
        // another type. Reading it back shows whether the candidate was kept; if not, the next one
        // is tried.
        const FieldValue stored = r.field->get(*r.component);
        const Ref<Object>* ref = stored.Get<Ref<Object>>();
        if (ref && ref->get()) return;
    }
    Debug::LogWarning("Reference \"" + path + "\" of field \"" + r.field->name + "\" on \"" +
                      r.component->gameObject()->name() + "\" matches nothing");
}

}  // namespace

// Nullopt means the JSON does not fit the field, while a JSON null gives an empty FieldValue,
// which counts as a result.
std::optional<FieldValue> ToFieldValue(const JsonValue& v, const FieldValue& current,
                                       const AssetResolver& resolve) {
    if (v.IsNull()) return FieldValue();
    if (auto ref = AsAssetReference(v)) return FieldValue(Ref<Object>(resolve(*ref)));
    if (auto* list = current.Get<FieldList>()) {
        if (!v.IsArray()) return std::nullopt;
        FieldList out;
        for (const JsonValue& e : v.AsArray()) {
            // The list's first present element is the type example for all new ones. In an empty
            // list the shape decides, so an element [1, 2, 3] becomes a Vector3. One element that
            // does not fit rejects the whole list.
            auto item = list->empty() ? std::optional<FieldValue>(ByShape(e, resolve))
                                      : ToFieldValue(e, list->front(), resolve);
            if (!item) return std::nullopt;
            out.push_back(std::move(*item));
        }
        return FieldValue(std::move(out));
    }
    // An array of numbers is settled here, even when no type matches. An empty array for a field
    // that is not a list also ends as nullopt.
    if (auto n = Numbers(v)) return FromNumbers(*n, current);
    if (v.IsArray() || v.IsObject()) return std::nullopt;
    return ByShape(v, resolve);
}

std::optional<BuiltTree> BuildObjectTree(const JsonValue& node, Scene* scene, Transform* parent,
                                         const AssetResolver& resolve, std::string* error) {
    if (!node.IsObject()) {
        if (error) *error = "an object tree must be a JSON object";
        return std::nullopt;
    }
    TreeBuild build{resolve, {}, {}, nullptr};
    CreateObject(node, scene, parent, build);
    // SetFields adds to build.refs but not to build.fields, so this loop's iterators stay valid,
    // and the refs are complete before the next loop starts.
    for (const PendingFields& p : build.fields) SetFields(p, build);
    for (const PendingRef& r : build.refs) SetReference(r, build);
    return BuiltTree{build.root, node.BoolOr("active", true)};
}

}  // namespace engine::content
