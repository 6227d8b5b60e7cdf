#pragma once
// Native objects as Lua userdata. Every userdata is a Box tagged with the
// native type it holds; a check walks the type's registered ancestors, so a
// derived object is accepted where a base is expected. Two holders: plain
// objects are shared through std::shared_ptr; engine objects (engine::Object)
// are watched through their life token and read as null once destroyed.
// One userdata per native object (a weak identity table keyed by address).
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include <lua.hpp>

#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/lua/Error.h"

namespace engine::lua {

// What the binder knows of one C++ type, shared by every state. Constant
// initialised, so looking one up costs nothing.
struct TypeInfo {
    struct BaseLink {
        const TypeInfo* base;
        void* (*up)(void*);  // derived pointer -> base pointer
    };
    const std::type_info* id;
    bool engineObject;
    std::string scriptName;  // "ZebFramework.TableView" once registered
    std::vector<BaseLink> bases;
    std::string cppName;  // demangled on first use (see CppName)
    // Engine objects only: the object as this type, from its Object base (a
    // checked downcast), so that it can be typed as a bound ancestor of its
    // dynamic type.
    void* (*fromObject)(Object*) = nullptr;

    // The script name once registered, else the C++ name.
    const std::string& Name() const { return scriptName.empty() ? CppName() : scriptName; }
    const std::string& CppName() const;
};

namespace detail {
void RememberDynamicType(const std::type_info& id, const TypeInfo* info);
const TypeInfo* FindDynamicType(const std::type_info& id);

template <class T>
constexpr auto ObjectDowncast() -> void* (*)(Object*) {
    if constexpr (std::is_base_of_v<Object, T>)
        return [](Object* o) -> void* { return dynamic_cast<T*>(o); };
    else
        return nullptr;
}

// Constant initialised where the standard library's strings allow it (clang
// 14 with libstdc++ 12 does not); otherwise initialised before main.
#if defined(__cpp_lib_constexpr_string) && __cpp_lib_constexpr_string >= 201907L && !defined(__clang__)
#define ZEB_TYPEINFO_CONSTINIT constinit
#else
#define ZEB_TYPEINFO_CONSTINIT
#endif
template <class T>
inline ZEB_TYPEINFO_CONSTINIT TypeInfo g_typeInfo{&typeid(T), std::is_base_of_v<Object, T>, {}, {},
                                                  {},         ObjectDowncast<T>()};
}  // namespace detail

template <class T>
TypeInfo& TypeOf() {
    return detail::g_typeInfo<T>;
}

// Records that Derived is-a Base for the ancestor checks (idempotent).
template <class Derived, class Base>
void DeclareBase() {
    static_assert(std::is_base_of_v<Base, Derived>, "DeclareBase: not a base class");
    auto& bases = TypeOf<Derived>().bases;
    for (auto& link : bases)
        if (link.base == &TypeOf<Base>()) return;
    bases.push_back(
        {&TypeOf<Base>(), [](void* p) -> void* { return static_cast<Base*>(static_cast<Derived*>(p)); }});
}

// The payload of every userdata the binder makes.
struct Box {
    static constexpr std::uint32_t kMagic = 0x5A45424Cu;
    std::uint32_t magic = kMagic;
    bool watched = false;  // engine object: alive only while its token lives
    const TypeInfo* type = nullptr;
    void* ptr = nullptr;  // points to a `type`
    const void* identity = nullptr;
    std::shared_ptr<void> owner;
    std::weak_ptr<engine::detail::LifeToken> life;
    const Object* object = nullptr;  // set for engine objects (their name)

    void* Get() const { return watched && life.expired() ? nullptr : ptr; }
    // The object's address for identity, or null once destroyed.
    const void* Identity() const { return Get() ? identity : nullptr; }
};

// The Box at idx, or null when the value is not one of ours.
// A finalised Box has its first bytes cleared, so the magic is read from the
// raw storage. Only full userdata have both a pointer and a length (light
// userdata have length 0), and lua_objlen never converts them in place.
inline Box* ToBox(lua_State* L, int idx) {
    void* memory = lua_touserdata(L, idx);
    if (!memory || lua_objlen(L, idx) != sizeof(Box)) return nullptr;
    std::uint32_t magic;
    std::memcpy(&magic, memory, sizeof magic);
    return magic == Box::kMagic ? static_cast<Box*>(memory) : nullptr;
}

// p (a `from`) as a `to`, or null when `to` is not `from` or an ancestor.
void* CastTo(const TypeInfo* from, void* p, const TypeInfo* to);

// Pushes the one userdata of an object, making it when needed. Throws when
// the type was never registered in this state.
struct Holder {
    const TypeInfo* type;
    void* ptr;
    const void* identity;
    std::shared_ptr<void> owner;
    std::weak_ptr<engine::detail::LifeToken> life;
    bool watched;
    const Object* object = nullptr;
};
void PushHolder(lua_State* L, Holder holder);

// lua_CFunction: true for nil and for a destroyed engine object
// (Runtime.IsNull(x) and obj:IsNull()).
int IsNullFunction(lua_State* L);

// True when the state has a class registered for the type (built or not).
bool IsRegistered(lua_State* L, const TypeInfo* type);

namespace detail {
// Types an engine object as the nearest class bound in this state along its
// type registry ancestry (engine::TypeRegistry), when its own dynamic type
// is not bound: a component of an unbound subclass of a bound class.
void ResolveBoundAncestor(lua_State* L, const Object& object, Holder& h);

// Resolves the most derived registered type of a polymorphic object.
template <class T>
void ResolveDynamic(lua_State* L, const T* p, Holder& h) {
    if constexpr (std::is_polymorphic_v<T>) {
        h.identity = dynamic_cast<const void*>(p);
        const TypeInfo* dyn = FindDynamicType(typeid(*p));
        if (dyn == h.type) return;
        if (dyn && IsRegistered(L, dyn)) {
            h.type = dyn;
            h.ptr = const_cast<void*>(h.identity);
        } else if constexpr (std::is_base_of_v<Object, T>) {
            ResolveBoundAncestor(L, *p, h);
        }
    }
}

[[noreturn]] void ThrowNotShared(const TypeInfo& type);

// Builds the Lua side of a class registered but not used yet (the light
// userdata the registry holds for its type until then; Binder.cpp).
void BuildClass(lua_State* L, void* record);
}  // namespace detail

// Pushes a shared object (nil for null).
template <class T>
void PushShared(lua_State* L, std::shared_ptr<T> p) {
    if (!p) return lua_pushnil(L);
    using U = std::remove_const_t<T>;
    U* raw = const_cast<U*>(p.get());
    Holder h{&TypeOf<U>(), raw, raw, std::const_pointer_cast<U>(p), {}, false};
    if constexpr (std::is_base_of_v<Object, U>) {
        h.life = raw->LifeWatch();
        h.watched = true;
        h.object = raw;
    }
    detail::ResolveDynamic(L, raw, h);
    PushHolder(L, std::move(h));
}

// Pushes an object the caller does not hand over: an engine object (watched
// through its life token) or a plain object that can share itself.
template <class T>
void PushReference(lua_State* L, T* p) {
    using U = std::remove_const_t<T>;
    if (!p) return lua_pushnil(L);
    U* raw = const_cast<U*>(p);
    if constexpr (std::is_base_of_v<Object, U>) {
        Holder h{&TypeOf<U>(), raw, raw, nullptr, raw->LifeWatch(), true, raw};
        detail::ResolveDynamic(L, raw, h);
        PushHolder(L, std::move(h));
    } else if constexpr (requires { raw->weak_from_this(); }) {
        auto shared = raw->weak_from_this().lock();
        if (!shared) detail::ThrowNotShared(TypeOf<U>());
        PushShared(L, std::static_pointer_cast<U>(shared));
    } else {
        static_assert(std::is_base_of_v<Object, U>,
                      "a plain object crosses to Lua as std::shared_ptr<T>, by value, or through "
                      "std::enable_shared_from_this; only engine objects go by pointer");
    }
}

// The object at idx as a `want`, with the errors scripts see. When allowNil,
// nil and a destroyed engine object give null; otherwise a destroyed object
// is the error "... used after release/destroyed".
void* CheckObjectPtrSlow(lua_State* L, int idx, const TypeInfo* want, bool allowNil);
inline void* CheckObjectPtr(lua_State* L, int idx, const TypeInfo* want, bool allowNil) {
    Box* box = ToBox(L, idx);
    if (box && box->type == want)
        if (void* p = box->Get()) return p;
    return CheckObjectPtrSlow(L, idx, want, allowNil);
}
// True when `from` is `to` or has it among its ancestors.
bool IsA(const TypeInfo* from, const TypeInfo* to);
// True when idx holds an object that is (or derives from) want, or nil and allowNil.
bool IsObject(lua_State* L, int idx, const TypeInfo* want, bool allowNil);

template <class T>
T& CheckObject(lua_State* L, int idx) {
    return *static_cast<T*>(CheckObjectPtr(L, idx, &TypeOf<std::remove_const_t<T>>(), false));
}

// The shared owner of the object at idx (aliasing, typed as T).
template <class T>
std::shared_ptr<T> CheckShared(lua_State* L, int idx) {
    using U = std::remove_const_t<T>;
    auto* p = static_cast<U*>(CheckObjectPtr(L, idx, &TypeOf<U>(), true));
    if (!p) return nullptr;
    Box* box = ToBox(L, idx);
    if (!box->owner) detail::ThrowNotShared(TypeOf<U>());
    return std::shared_ptr<T>(box->owner, p);
}

}  // namespace engine::lua
