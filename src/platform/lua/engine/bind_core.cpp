// Object, GameObject, Component and Behaviour for scripts. Components are
// named by their registered type names ("Pathwright.AStarAgent", or a bare
// name that only one registered type has) and reach scripts as the most
// derived bound class of their dynamic type.
#include "platform/lua/engine/BindEngine.h"

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/lua/Binder.h"

namespace engine::lua {

namespace {
// The value a by-name message carries: nil, a boolean, a number, a string,
// an engine object or a value type.
struct MessageArg {
    // Default-constructed, this stands for nil: ReadMessageValue returns it that way for nil, and
    // SendMessage passes the same when the script gives no argument.
    FieldValue value;
};
}  // namespace

// Teaches the binder to take a MessageArg as a parameter of a bound function. The specialization
// has to be declared before AddLookups uses the type, while Check is defined further down, after
// the ReadMessageValue it calls.
template <>
struct Stack<MessageArg> {
    static MessageArg Check(lua_State* L, int idx);
    // Accepts every value at the type test, so an unsupported one, such as a function, is refused
    // later by Check, with an error that lists what is allowed.
    static bool Is(lua_State*, int) { return true; }
    static std::string Name() { return "any"; }
};

namespace {

// Tells whether the value's metatable is the very table stored in the global of that name, which
// is how a Vector3 is told from a plain table. Both exits leave the Lua stack as it was found.
bool HasGlobalMetatable(lua_State* L, int idx, const char* global) {
    // When there is no metatable, lua_getmetatable pushes nothing, so this return has nothing to
    // pop.
    if (!lua_getmetatable(L, idx)) return false;
    lua_pushstring(L, global);
    // A raw read skips any metamethod on the globals table. A missing global gives nil, which
    // never equals a metatable, so the answer is then false.
    lua_rawget(L, LUA_GLOBALSINDEX);
    bool same = lua_rawequal(L, -1, -2) != 0;
    // Removes the global's value and the metatable; the name pushed above was already replaced by
    // the lookup.
    lua_pop(L, 2);
    return same;
}

// Tries the value types one after another and lets the matching Stack specialization read the
// fields. A table such as {1, 2, 3} without a metatable fails all the tests and ends in the error,
// so plain tables cannot be sent as messages.
FieldValue ReadValueTable(lua_State* L, int idx) {
    if (HasGlobalMetatable(L, idx, "Vector2")) return Stack<Vector2>::Check(L, idx);
    if (HasGlobalMetatable(L, idx, "Vector3")) return Stack<Vector3>::Check(L, idx);
    if (HasGlobalMetatable(L, idx, "Vector4")) return Stack<Vector4>::Check(L, idx);
    if (HasGlobalMetatable(L, idx, "Quaternion")) return Stack<Quaternion>::Check(L, idx);
    if (HasGlobalMetatable(L, idx, "Color")) return Stack<Color>::Check(L, idx);
    if (HasGlobalMetatable(L, idx, "Rect")) return Stack<Rect>::Check(L, idx);
    throw ArgError(Mismatch(L, idx, "nil, boolean, number, string, engine object or value type"));
}

// Converts one Lua value by its actual type. lua_type does not coerce, so the string "5" arrives
// as a string and not as a number. Userdata and everything else the switch does not handle falls
// through to the box check at the end.
FieldValue ReadMessageValue(lua_State* L, int idx) {
    FieldValue v;
    switch (lua_type(L, idx)) {
        case LUA_TNONE:
        case LUA_TNIL:
            return v;
        case LUA_TBOOLEAN:
            // Naming the type fixes which alternative is stored, instead of leaving the choice
            // between bool, integer and double to an implicit conversion.
            v.value.emplace<bool>(lua_toboolean(L, idx) != 0);
            return v;
        case LUA_TNUMBER: {
            // Whole numbers arrive as integers, so int handlers take them.
            double d = lua_tonumber(L, idx);
            // The bound is 2 to the 53rd, below which a double holds every whole number exactly.
            // So 3.0 becomes the integer 3 and 2.5 stays a double; 1e300 is whole but too large,
            // and it stays a double too, which keeps the cast within range. NaN and infinity also
            // fail the test and pass as doubles.
            if (d == std::trunc(d) && std::abs(d) < 9007199254740992.0)
                v.value.emplace<std::int64_t>(static_cast<std::int64_t>(d));
            else
                v.value.emplace<double>(d);
            return v;
        }
        case LUA_TSTRING:
            v.value.emplace<std::string>(Stack<std::string>::Check(L, idx));
            return v;
        case LUA_TTABLE:
            return ReadValueTable(L, idx);
        default:
            break;
    }
    const Box* box = ToBox(L, idx);
    // Functions, threads and foreign userdata end here, as does a box that holds no engine object.
    if (!box || !box->object)
        throw ArgError(Mismatch(L, idx, "nil, boolean, number, string, engine object or value type"));
    // If Get() answers null, the handler receives a null object reference rather than the script
    // getting an error.
    v.value.emplace<Ref<Object>>(box->Get() ? const_cast<Object*>(box->object) : nullptr);
    return v;
}

// ---- component types by name ----

// The registered type of that name; an ambiguous bare name is an error, an
// unknown one too when required (else null).
const engine::TypeInfo* FindComponentType(std::string_view name, bool required) {
    auto& registry = TypeRegistry::Instance();
    // A hit ends the search at once. The scan below runs only after a miss, to tell an ambiguous
    // bare name from an unknown one.
    if (const engine::TypeInfo* type = registry.Find(name)) return type;
    std::string candidates;
    // Gathers the full names of all types sharing the bare name. With A.Agent and B.Agent
    // registered, a failed lookup of "Agent" gives "A.Agent, B.Agent", which goes into the message
    // so the script's author can pick one.
    for (const engine::TypeInfo* t : registry.All())
        if (t->name == name) candidates += (candidates.empty() ? "" : ", ") + t->fullName;
    if (!candidates.empty())
        throw ArgError("argument 1: '" + std::string(name) + "' is ambiguous: name the module (" +
                       candidates + ")");
    if (required)
        throw ArgError("argument 1: no component type is registered as '" + std::string(name) + "'");
    return nullptr;
}

// The name is looked up as required, so an unknown one throws and the type is never null below.
// Types without a create function are refused before the object is touched.
Component* AddComponentByName(GameObject& go, std::string_view typeName) {
    const engine::TypeInfo* type = FindComponentType(typeName, true);
    if (!type->create)
        throw ArgError("argument 1: " + type->fullName +
                       " cannot be added (abstract, or every object's own)");
    // Passes the full name, so a bare name from the script cannot resolve differently the second
    // time.
    return go.AddComponent(type->fullName);
}

// An unknown name gives nil rather than an error, unlike in AddComponentByName; an ambiguous one
// still throws.
Component* GetComponentByName(const GameObject& go, std::string_view typeName) {
    const engine::TypeInfo* type = FindComponentType(typeName, false);
    return type ? go.GetComponent(type->fullName) : nullptr;
}

std::vector<Component*> GetComponentsByName(const GameObject& go, std::string_view typeName) {
    const engine::TypeInfo* type = FindComponentType(typeName, false);
    return type ? go.GetComponents(type->fullName) : std::vector<Component*>{};
}

// Depth first, the object itself first; inactive objects only when asked.
void CollectInChildren(const GameObject& go, const engine::TypeInfo& type, bool includeInactive,
                       bool firstOnly, std::vector<Component*>& out) {
    // Ends the whole branch, not just this object, because nothing below an inactive object is
    // active in the hierarchy. It applies to the starting object too: searching from an inactive
    // one finds nothing unless inactive objects are included.
    if (!includeInactive && !go.activeInHierarchy()) return;
    for (const auto& c : go.components()) {
        // A component whose destruction has been requested can still be in the list, so it is
        // skipped explicitly.
        if (c->IsDestroyRequested() || !type.isInstance(*c)) continue;
        out.push_back(c.get());
        if (firstOnly) return;
    }
    for (Transform* child : go.transform()->children()) {
        CollectInChildren(*child->gameObject(), type, includeInactive, firstOnly, out);
        // Passes a find made deeper down back up, so later siblings are not searched. This relies
        // on `out` being empty when the outermost call starts, as FindInChildren ensures.
        if (firstOnly && !out.empty()) return;
    }
}

// An unknown type name gives an empty list, and leaving out includeInactive counts as false. Both
// child lookups come through here and differ only in firstOnly.
std::vector<Component*> FindInChildren(const GameObject& go, std::string_view typeName,
                                       std::optional<bool> includeInactive, bool firstOnly) {
    std::vector<Component*> out;
    if (const engine::TypeInfo* type = FindComponentType(typeName, false))
        CollectInChildren(go, *type, includeInactive.value_or(false), firstOnly, out);
    return out;
}

// ---- the object functions ----

void CheckDestroyable(const Object* object) {
    // The cast also catches classes derived from Transform. For a null pointer it yields null, so
    // null passes this check and goes on to World.
    if (dynamic_cast<const Transform*>(object))
        throw ArgError("argument 1: a Transform goes with its GameObject: destroy the GameObject");
}

void DestroyObject(Object* object, std::optional<float> delay) {
    CheckDestroyable(object);
    World::Instance().Destroy(object, delay.value_or(0));
}

void DestroyObjectImmediate(Object* object) {
    CheckDestroyable(object);
    World::Instance().DestroyImmediate(object);
}

// A component stands for the GameObject it sits on. Objects that are neither, such as assets,
// match no branch and the call does nothing.
void KeepAcrossLoads(Object* object) {
    if (auto* go = dynamic_cast<GameObject*>(object))
        World::Instance().DontDestroyOnLoad(go);
    else if (auto* c = dynamic_cast<Component*>(object))
        World::Instance().DontDestroyOnLoad(c->gameObject());
}

// A parent left out and a parent that is null both come out as nullptr, so the clone is made
// without one.
GameObject* CloneObject(const GameObject& original, std::optional<Transform*> parent) {
    return Instantiate(&original, parent.value_or(nullptr));
}

GameObject* ClonePlaced(const GameObject& original, Vector3 position, Quaternion rotation,
                        std::optional<Transform*> parent) {
    GameObject* clone = Instantiate(&original, parent.value_or(nullptr));
    // Set after cloning, when the clone is already under its parent; the values are world ones and
    // must not be taken as offsets from that parent.
    clone->transform()->set_position(position);
    clone->transform()->set_rotation(rotation);
    return clone;
}

// The clone's counterpart of a component: the same index among the
// components of its exact type.
Component* CloneComponent(const Component& original, std::optional<Transform*> parent) {
    GameObject* clone = Instantiate(original.gameObject(), parent.value_or(nullptr));
    // Applied to a reference, typeid gives the dynamic type, so only components of exactly this
    // class are counted, not subclasses.
    const std::type_info& type = typeid(original);
    int index = 0;
    // Counts the components of the same type that come before the original. For Transform, A, B, A
    // with the second A as the original, index ends at 1.
    for (const auto& c : original.gameObject()->components()) {
        const Component& each = *c;
        if (&each == &original) break;
        if (typeid(each) == type) ++index;
    }
    for (const auto& c : clone->components()) {
        const Component& each = *c;
        // The type test must come first, so that index drops only on a match. With index 1, the
        // first A compares 1 with 0 and lowers it to 0; the second A then matches and is returned.
        if (typeid(each) == type && index-- == 0) return c.get();
    }
    return nullptr;
}

// Used for both Object and GameObject, so scripts can reach these functions through either global.
// The Instantiate overloads differ in their parameters: an object, an object with a placement, or
// a component.
template <class T>
void AddObjectFunctions(ClassBuilder<T>& c) {
    c.Static("Destroy", &DestroyObject,
             "Destroys at the end of the frame, or after `delay` seconds of game time")
        .Static("DestroyImmediate", &DestroyObjectImmediate,
                "Destroys now (its OnDisable/OnDestroy run first)")
        .Static("Instantiate", &CloneObject,
                "A clone with children and components, under the parent when given")
        .Static("Instantiate", &ClonePlaced, "The same, at a world position and rotation")
        .Static("Instantiate", &CloneComponent,
                "Clones the component's object; answers the clone's component")
        .Static("DontDestroyOnLoad", &KeepAcrossLoads, "Keeps the object's root across scene loads");
}

std::string ObjectName(const Object& o) {
    auto* c = dynamic_cast<const Component*>(&o);
    return c && c->gameObject() ? c->gameObject()->name() : o.name();
}

// Renaming a component renames its GameObject, so every other component there reads the new name
// too. Only a component without a GameObject, or an object that is no component, keeps a name of
// its own.
void SetObjectName(Object& o, std::string name) {
    auto* c = dynamic_cast<Component*>(&o);
    if (c && c->gameObject())
        c->gameObject()->set_name(std::move(name));
    else
        o.set_name(std::move(name));
}

void BindObject(Binder& b) {
    auto c = b.Class<Object>("", "Object", "Base of every engine object");
    c.Property("name", &ObjectName, &SetObjectName, "The object's name (a component's is its GameObject's)")
        .Method("GetInstanceID", &Object::GetInstanceID, "Process-unique id");
    AddObjectFunctions(c);
}

// ---- what GameObject and Component share ----

GameObject& HostOf(GameObject& go) {
    return go;
}
// Together with the overload for GameObject, this lets the AddLookups templates work on either
// type. A component that sits on no object gives a script error here instead of a null
// dereference.
GameObject& HostOf(Component& c) {
    if (!c.gameObject()) throw ArgError("self: the component is on no GameObject");
    return *c.gameObject();
}

void SetLayer(GameObject& go, int layer) {
    if (layer < 0 || layer > 31) throw ArgError("value: a layer is 0 to 31, got " + std::to_string(layer));
    go.set_layer(layer);
}

// Registers the same tag, lookup and message calls for GameObject and Component; each lambda first
// resolves its object through HostOf, so calling them on a component acts on the whole object it
// belongs to.
template <class T>
void AddLookups(ClassBuilder<T>& c) {
    c.Property(
         "tag", [](T& self) { return HostOf(self).tag(); },
         [](T& self, std::string tag) { HostOf(self).set_tag(std::move(tag)); }, "The object's tag")
        .Method(
            "CompareTag", [](T& self, std::string_view tag) { return HostOf(self).CompareTag(tag); },
            "Whether the object's tag is that one")
        .Method(
            "GetComponent",
            [](T& self, std::string_view type) { return GetComponentByName(HostOf(self), type); },
            "The first live component of that type (a subclass counts), or nil")
        .Method(
            "GetComponents",
            [](T& self, std::string_view type) { return GetComponentsByName(HostOf(self), type); },
            "Every live component of that type, in order of adding")
        .Method(
            "GetComponentInChildren",
            [](T& self, std::string_view type, std::optional<bool> includeInactive) -> Component* {
                // With firstOnly set, the list holds one component at most, and an empty list
                // becomes nil.
                auto found = FindInChildren(HostOf(self), type, includeInactive, true);
                return found.empty() ? nullptr : found.front();
            },
            "Depth first, the object itself first; inactive objects only with includeInactive")
        .Method(
            "GetComponentsInChildren",
            [](T& self, std::string_view type, std::optional<bool> includeInactive) {
                return FindInChildren(HostOf(self), type, includeInactive, false);
            },
            "Every match, depth first")
        .Method(
            "SendMessage",
            [](T& self, std::string_view method, std::optional<MessageArg> value) {
                // A missing argument and an explicit nil reach the handlers as the same empty
                // value.
                return HostOf(self).SendMessage(method, value ? value->value : FieldValue{});
            },
            "Calls the registered message handler of that name on every component; true when one received "
            "it");
}

void BindGameObject(Binder& b) {
    auto c =
        b.Class<GameObject, Object>("", "GameObject", "A scene object with its Transform and components");
    c.New(
         [](std::optional<std::string> name) { return GameObject::Create(name.value_or("New Game Object")); },
         "A new object in the active scene")
        .Static("Find", &GameObject::Find, "An active object by name, or by a path from a root (\"A/B/C\")")
        .Static("FindWithTag", &GameObject::FindWithTag, "The first active object with the tag")
        .Static("FindGameObjectsWithTag", &GameObject::FindGameObjectsWithTag,
                "Every active object with the tag")
        .Property("layer", &GameObject::layer, &SetLayer, "0 to 31")
        .Property("activeSelf", &GameObject::activeSelf, "Its own active flag, whatever its parents'")
        .Property("activeInHierarchy", &GameObject::activeInHierarchy, "Active, and every parent too")
        .Property("transform", &GameObject::transform, "Its Transform (a RectTransform under a canvas)")
        .Property(
            "gameObject", [](GameObject& go) { return &go; }, "The object itself")
        .Method("SetActive", &GameObject::SetActive,
                "OnEnable/OnDisable run down the hierarchy as it changes")
        .Method(
            "AddComponent", &AddComponentByName,
            "Adds a registered component type by name (\"Pathwright.AStarAgent\", or a unique bare name); "
            "an unknown name is an error");
    AddLookups(c);
    AddObjectFunctions(c);
}

// Builds text such as "Player (Pathwright.AStarAgent)". A type missing from the registry falls
// back to its own TypeName, and a component on no object leaves the part before the bracket empty.
std::string ComponentText(const Component& c) {
    const engine::TypeInfo* type = TypeRegistry::Instance().TypeOf(c);
    std::string name = c.gameObject() ? c.gameObject()->name() : std::string();
    return name + " (" + (type ? type->fullName : std::string(c.TypeName())) + ")";
}

void BindComponent(Binder& b) {
    auto c = b.Class<Component, Object>("", "Component", "Base of everything attached to a GameObject");
    c.Property("gameObject", &Component::gameObject, "The object it is attached to")
        .Property("transform", &Component::transform, "Its object's Transform")
        .ToString(&ComponentText);
    // Only the lookups are added here; Destroy, Instantiate and the like are registered on Object,
    // which Component names as its base.
    AddLookups(c);
    b.Class<Behaviour, Component>("", "Behaviour",
                                  "A component with the enabled flag and the engine callbacks")
        .Property("enabled", &Behaviour::enabled, &Behaviour::set_enabled,
                  "OnEnable/OnDisable run as it changes")
        .Property("isActiveAndEnabled", &Behaviour::isActiveAndEnabled,
                  "Enabled and its object active in the hierarchy");
}

}  // namespace

MessageArg Stack<MessageArg>::Check(lua_State* L, int idx) {
    return {ReadMessageValue(L, idx)};
}

// Object comes first because the other classes name it as their base; within BindComponent,
// Component likewise precedes Behaviour.
void BindObjects(Binder& binder) {
    BindObject(binder);
    BindGameObject(binder);
    BindComponent(binder);
}

}  // namespace engine::lua
