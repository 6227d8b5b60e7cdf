/*
 * Wraps native objects in Lua userdata and converts them back with type checks. PushHolder finds
 * the class metatable in the registry under the TypeInfo's address, then reuses the object's
 * userdata from the identity table or makes a new Box. In the other direction CheckObjectPtrSlow
 * reads the Box and lets CastTo adjust the pointer to the wanted type along the declared base
 * links. ResolveBoundAncestor picks a usable type before the push when the object's own type is
 * not bound in the state.
 */
#include "platform/lua/Userdata.h"

#include <cxxabi.h>

#include <cstdlib>
#include <new>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>

#include "platform/core/TypeRegistry.h"
#include "platform/lua/StackGuard.h"

namespace engine::lua {

namespace {
// Registry key of the weak identity table (address -> userdata).
char g_identityKey;

std::unordered_map<std::type_index, const TypeInfo*>& DynamicTypes() {
    static std::unordered_map<std::type_index, const TypeInfo*> types;
    return types;
}

void PushIdentityTable(lua_State* L) {
    lua_pushlightuserdata(L, &g_identityKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_createtable(L, 0, 1);
    // Weak values: the table alone does not keep a userdata alive, so once scripts drop it the
    // entry goes and a later push makes a new Box.
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_pushlightuserdata(L, &g_identityKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// The existing userdata at the top serves for a holder of `type`.
bool Reusable(lua_State* L, const Holder& h) {
    // A missing entry gives a null box. An entry is also refused when its engine object is
    // destroyed, as a new object may have the same address, or when its type is not `h.type` or
    // derived from it; PushHolder then overwrites the entry with a new Box.
    Box* box = ToBox(L, -1);
    return box && box->Get() && IsA(box->type, h.type);
}
}  // namespace

const std::string& TypeInfo::CppName() const {
    if (cppName.empty()) {
        int status = 0;
        // The demangled name is malloc'ed, hence the free below. If demangling fails, the raw
        // type_info name is cached instead.
        char* name = abi::__cxa_demangle(id->name(), nullptr, nullptr, &status);
        // Every TypeInfo is a non-const global; only the pointer is const.
        const_cast<TypeInfo*>(this)->cppName = status == 0 && name ? name : id->name();
        std::free(name);
    }
    return cppName;
}

namespace detail {

void RememberDynamicType(const std::type_info& id, const TypeInfo* info) {
    // Later states bind the same types: they only read (states may run on
    // several threads once the first has bound).
    DynamicTypes().try_emplace(id, info);
}

const TypeInfo* FindDynamicType(const std::type_info& id) {
    auto it = DynamicTypes().find(id);
    return it == DynamicTypes().end() ? nullptr : it->second;
}

void ResolveBoundAncestor(lua_State* L, const Object& object, Holder& h) {
    const engine::TypeInfo* info = engine::TypeRegistry::Instance().Find(std::type_index(typeid(object)));
    for (; info; info = info->base) {
        auto it = DynamicTypes().find(info->type);
        // Skips ancestors that have no Lua class in this state. The first one that has a class
        // ends the walk, whether or not it changes `h`; if none has, `h` keeps its static type.
        if (it == DynamicTypes().end() || !it->second->fromObject || !IsRegistered(L, it->second)) continue;
        const TypeInfo* bound = it->second;
        // An ancestor no more derived than the static type gains nothing.
        if (bound == h.type || !IsA(bound, h.type)) return;
        // The downcast yields the address of the `bound` subobject, so type and ptr change
        // together. The identity stays the same, and the object still maps to one userdata.
        if (void* p = bound->fromObject(const_cast<Object*>(&object))) {
            h.type = bound;
            h.ptr = p;
        }
        return;
    }
}

void ThrowNotShared(const TypeInfo& type) {
    throw ArgError(type.Name() +
                   " is not a shared object (an engine object or a borrowed one cannot be shared)");
}
}  // namespace detail

bool IsA(const TypeInfo* from, const TypeInfo* to) {
    if (from == to) return true;
    for (const auto& link : from->bases)
        if (IsA(link.base, to)) return true;
    return false;
}

void* CastTo(const TypeInfo* from, void* p, const TypeInfo* to) {
    if (from == to) return p;
    // Each step moves the pointer as well as the type, which matters with several bases. If D has
    // bases A and B, with B 16 bytes in, a cast from D to B fails through A, then succeeds through
    // B with p + 16.
    for (const auto& link : from->bases)
        if (void* q = CastTo(link.base, link.up(p), to)) return q;
    return nullptr;
}

int IsNullFunction(lua_State* L) {
    const Box* box = ToBox(L, 1);
    // None, nil and a Box whose object is destroyed count as null; a number, string or plain table
    // does not.
    lua_pushboolean(L, lua_isnoneornil(L, 1) || (box && !box->Get()));
    return 1;
}

bool IsRegistered(lua_State* L, const TypeInfo* type) {
    lua_pushlightuserdata(L, const_cast<TypeInfo*>(type));
    lua_rawget(L, LUA_REGISTRYINDEX);
    bool found = !lua_isnil(L, -1);
    lua_pop(L, 1);
    return found;
}

void PushHolder(lua_State* L, Holder h) {
    StackGuard guard(L, 1);
    lua_pushlightuserdata(L, const_cast<TypeInfo*>(h.type));
    lua_rawget(L, LUA_REGISTRYINDEX);  // the class metatable
    // Classes are built on first push: until then the registry holds a light userdata record under
    // the type's key. The entry is read again after BuildClass because the metatable takes the
    // record's place.
    if (lua_islightuserdata(L, -1)) {  // registered, not built yet
        void* record = lua_touserdata(L, -1);
        lua_pop(L, 1);
        detail::BuildClass(L, record);
        lua_pushlightuserdata(L, const_cast<TypeInfo*>(h.type));
        lua_rawget(L, LUA_REGISTRYINDEX);
    }
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        throw std::runtime_error(h.type->Name() + " is not registered with the binder");
    }
    PushIdentityTable(L);
    lua_pushlightuserdata(L, const_cast<void*>(h.identity));
    lua_rawget(L, -2);
    // The stack holds the metatable, the identity table and the looked-up value, in that order
    // from below.
    if (Reusable(L, h)) {
        Box* box = ToBox(L, -1);
        if (!box->owner && h.owner) box->owner = std::move(h.owner);  // now also shared by native code
        // Moves the result into the metatable's slot and drops the identity table, leaving the one
        // extra slot the guard expects.
        lua_replace(L, -3);
        lua_pop(L, 1);
        return;
    }
    lua_pop(L, 1);
    void* memory = lua_newuserdata(L, sizeof(Box));
    auto* box = new (memory) Box;
    box->type = h.type;
    box->ptr = h.ptr;
    box->identity = h.identity;
    box->owner = std::move(h.owner);
    box->life = std::move(h.life);
    box->watched = h.watched;
    box->object = h.object;
    // The metatable is attached once every field is set, so no metamethod meets a half-filled Box.
    lua_pushvalue(L, -3);
    lua_setmetatable(L, -2);
    lua_pushlightuserdata(L, const_cast<void*>(h.identity));
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
    lua_replace(L, -3);
    lua_pop(L, 1);
}

void* CheckObjectPtrSlow(lua_State* L, int idx, const TypeInfo* want, bool allowNil) {
    Box* box = ToBox(L, idx);
    if (!box) {
        if (allowNil && lua_isnoneornil(L, idx)) return nullptr;
        throw ArgError(Mismatch(L, idx, want->Name()));
    }
    void* p = box->Get();
    // Tested before the type: with allowNil, a destroyed object gives null even when it is not a
    // `want`.
    if (!p) {
        if (allowNil) return nullptr;
        throw ArgError(box->type->Name() + " used after release/destroyed");
    }
    void* q = CastTo(box->type, p, want);
    if (!q) throw ArgError(Mismatch(L, idx, want->Name()));
    return q;
}

bool IsObject(lua_State* L, int idx, const TypeInfo* want, bool allowNil) {
    // Looks at the type alone, so a destroyed object still matches here, whatever allowNil says.
    if (const Box* box = ToBox(L, idx)) return IsA(box->type, want);
    return allowNil && lua_isnoneornil(L, idx);
}

}  // namespace engine::lua
