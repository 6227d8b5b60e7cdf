#include "platform/lua/Binder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "platform/lua/LuaState.h"

namespace engine::lua {

namespace {
// Lua glue shared by every class: __index/__newindex closures over the
// member tables, and the `this` indexer proxy. Its chunk name lets errors
// point past it to the script line.
constexpr const char* kGlue = R"lua(
local setmetatable, rawget = setmetatable, rawget
local function index(methods, getters)
  return function(self, k)
    local m = methods[k]
    if m ~= nil then return m end
    local g = getters[k]
    if g ~= nil then local v = g(self) return v end
    return nil
  end
end
local function newindex(setters, fail)
  return function(self, k, v)
    local s = setters[k]
    if s ~= nil then s(self, v) return end
    fail(self, k)
  end
end
local function staticindex(getters, methods)
  return function(t, k)
    local g = getters[k]
    if g ~= nil then local v = g() return v end
    return methods[k]
  end
end
local function staticnewindex(setters, fail)
  return function(t, k, v)
    local s = setters[k]
    if s ~= nil then s(v) return end
    fail(t, k)
  end
end
-- The proxy keeps its object under a key no script can index with, so that
-- this[1] reaches get_Item(1) like every other key.
local proxy, SELF = {}, {}
local function get(p, ...) local v = rawget(p, SELF):get_Item(...) return v end
local function set(p, ...) rawget(p, SELF):set_Item(...) end
proxy.__index = function(p, k)
  if k == "get" then return get elseif k == "set" then return set end
  local v = rawget(p, SELF):get_Item(k)
  return v
end
proxy.__newindex = function(p, k, v) rawget(p, SELF):set_Item(k, v) end
local function this(self) return setmetatable({[SELF] = self}, proxy) end
-- A class table's metamethods until its class is built: build, then read or
-- write again through the real ones.
local function lazy(build)
  return function(t, k) build(t) local v = t[k] return v end,
         function(t, k, v) build(t) t[k] = v end
end
return index, newindex, staticindex, staticnewindex, this, lazy
)lua";

enum Glue { kIndex, kNewIndex, kStaticIndex, kStaticNewIndex, kThis, kLazy, kGlueCount };

void PushRef(lua_State* L, int ref) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
}
int NewTableRef(lua_State* L) {
    lua_newtable(L);
    return luaL_ref(L, LUA_REGISTRYINDEX);
}
std::string KeyText(lua_State* L, int idx) {
    return lua_type(L, idx) == LUA_TSTRING ? lua_tostring(L, idx) : ErrorText(L, idx);
}
void CopyTable(lua_State* L, int from, int to) {
    lua_pushnil(L);
    while (lua_next(L, from)) {
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, to);
    }
}
bool IsEmptyTable(lua_State* L, int idx) {
    lua_pushnil(L);
    if (!lua_next(L, idx)) return true;
    lua_pop(L, 2);
    return false;
}

// ---- shared metamethods ----

int GcBox(lua_State* L) {
    if (Box* box = ToBox(L, 1)) {
        std::destroy_at(box);
        std::memset(static_cast<void*>(box), 0, sizeof(std::uint32_t));  // no longer one of ours
    }
    return 0;
}

int EqBox(lua_State* L) {
    const Box* a = ToBox(L, 1);
    const Box* b = ToBox(L, 2);
    lua_pushboolean(L, a && b && a->Identity() == b->Identity());
    return 1;
}

int ToStringBox(lua_State* L) {
    const Box* box = ToBox(L, 1);
    if (!box) {
        lua_pushliteral(L, "userdata");
    } else if (!box->Get()) {
        lua_pushliteral(L, "null");
    } else if (box->object) {
        lua_pushfstring(L, "%s (%s)", box->object->name().c_str(), box->type->Name().c_str());
    } else {
        lua_pushfstring(L, "%s: %p", box->type->Name().c_str(), box->ptr);
    }
    return 1;
}

// A class's own __tostring (upvalue 1), except that a destroyed engine
// object reads "null" as it does everywhere else.
int ToStringOrNull(lua_State* L) {
    const Box* box = ToBox(L, 1);
    if (box && !box->Get()) {
        lua_pushliteral(L, "null");
        return 1;
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

// True when t[key] (t an upvalue) is set.
bool UpvalueHas(lua_State* L, int upvalue, int key) {
    lua_pushvalue(L, key);
    lua_rawget(L, lua_upvalueindex(upvalue));
    bool found = !lua_isnil(L, -1);
    lua_pop(L, 1);
    return found;
}

// __newindex of an instance or a class table for a name without setter.
// Upvalues: class name, getters, "member" or "static member", and the
// functions and constants (methods, or the class's statics): a name found
// in either table exists but cannot be assigned.
int AssignFail(lua_State* L) {
    return Protect(L, {}, [L]() -> int {
        std::string cls = lua_tostring(L, lua_upvalueindex(1));
        std::string key = KeyText(L, 2);
        if (UpvalueHas(L, 2, 2)) throw std::runtime_error(cls + "." + key + " is read-only");
        if (UpvalueHas(L, 4, 2))
            throw std::runtime_error(cls + "." + key + " is a fixed " + lua_tostring(L, lua_upvalueindex(3)) +
                                     " and cannot be assigned");
        throw std::runtime_error(cls + " has no " + lua_tostring(L, lua_upvalueindex(3)) + " '" + key + "'");
    });
}

void PushAssignFail(lua_State* L, const std::string& cls, int getters, const char* what, int fixed) {
    lua_pushlstring(L, cls.data(), cls.size());
    lua_pushvalue(L, getters);
    lua_pushstring(L, what);
    lua_pushvalue(L, fixed);
    lua_pushcclosure(L, AssignFail, 4);
}

int EnumAssignFail(lua_State* L) {
    return Protect(L, {}, [L]() -> int {
        throw std::runtime_error(std::string("enum ") + lua_tostring(L, lua_upvalueindex(1)) +
                                 " is read-only");
    });
}

// Upvalues: "Name.IntToEnum", the set of values, the enum name.
int IntToEnum(lua_State* L) {
    return Protect(L, lua_tostring(L, lua_upvalueindex(1)), [L] {
        StackGuard guard(L);
        double value = detail::ReadArg<double>(L, 1, 1, nullptr);
        if (!UpvalueHas(L, 2, 1))
            throw ArgError(ErrorText(L, 1) + " is not a value of " + lua_tostring(L, lua_upvalueindex(3)));
        lua_pushnumber(L, value);
        return guard.Returns(1);
    });
}

struct OnDemandEntry {
    std::string fullName;
    Binder::Opener opener;
    std::function<void()> open;  // runs the opener once
    bool opened = false;
    ClassDoc stub;
};

std::string JoinName(std::string_view module, std::string_view name) {
    return module.empty() ? std::string(name) : std::string(module) + "." + std::string(name);
}
}  // namespace

// What every state binds the same way, kept once per process: the members
// (their candidates are the native functions scripts call) and the docs of
// each class and enumeration. Each state still builds its own Lua tables
// and closures; nothing here holds a Lua value. A state that binds a class
// differently (tests reuse types) gets private copies of what differs.
struct SharedMember {
    std::unique_ptr<Member> member;
    std::size_t id = 0;           // index of the states' counters
    const void* owner = nullptr;  // the state that may still add candidates
    bool sealed = false;          // another state calls it: it no longer grows
};
struct SharedClass {
    std::unordered_map<std::string, SharedMember> members;  // by "slot:name"
    ClassDoc doc;
    bool documented = false;  // the doc's header is set
    const void* docOwner = nullptr;
    bool docSealed = false;
};
namespace {
struct Catalog {
    std::mutex mutex;
    std::unordered_map<const TypeInfo*, SharedClass> classes;
    std::unordered_map<std::string, ClassDoc> enums;
    std::size_t members = 0;
};
// Never destroyed: states may close after static destructors ran.
Catalog& Shared() {
    static auto* catalog = new Catalog;
    return *catalog;
}
// Signatures are compared as the reference would write them now: one made
// while a parameter's class had no script name yet reads differently later.
bool SameDoc(const MemberDoc& a, const MemberDoc& b) {
    if (a.kind != b.kind || a.name != b.name || a.doc != b.doc) return false;
    if (a.signatureLater && b.signatureLater) return a.signatureLater() == b.signatureLater();
    return !a.signatureLater && !b.signatureLater && a.signature == b.signature;
}
bool SameHeader(const ClassDoc& a, const ClassDoc& b) {
    return a.fullName == b.fullName && a.kind == b.kind && a.doc == b.doc && a.holder == b.holder &&
           a.onDemand == b.onDemand && a.section == b.section;
}
bool SameEnum(const ClassDoc& a, const ClassDoc& b) {
    if (!SameHeader(a, b) || a.members.size() != b.members.size()) return false;
    for (std::size_t i = 0; i < a.members.size(); ++i)
        if (!SameDoc(a.members[i], b.members[i])) return false;
    return true;
}
}  // namespace

// A class's Lua side is built on first use (Binder::Impl::Build): until then
// the state holds only its class table (in its module, with metamethods that
// build) and registry[type] is a light userdata of the record.
struct ClassRecord {
    TypeInfo* type = nullptr;
    std::string fullName;
    Binder::Impl* impl = nullptr;
    bool declared = false;
    bool built = false;
    int metatable = LUA_NOREF;
    int classTable = LUA_NOREF;  // what scripts hold: empty, so every assignment is checked
    int classMeta = LUA_NOREF;
    int statics = LUA_NOREF;  // static functions, constants and nested enums, behind classTable
    int staticsMeta = LUA_NOREF;
    int own[6] = {LUA_NOREF, LUA_NOREF, LUA_NOREF, LUA_NOREF, LUA_NOREF, LUA_NOREF};  // by Slot
    int flatMethods = LUA_NOREF;
    int flatGetters = LUA_NOREF;
    int flatSetters = LUA_NOREF;
    bool hasIndexer = false;
    std::vector<ClassRecord*> bases;
    std::vector<ClassRecord*> derived;
    SharedClass* shared = nullptr;
    // What this state binds differently from the shared class (usually nothing).
    std::unordered_map<std::string, std::unique_ptr<Member>> members;
    std::unique_ptr<ClassDoc> privateDoc;
    std::size_t docCount = 0;  // docs this state has added
    const ClassDoc& Doc() const { return privateDoc ? *privateDoc : shared->doc; }
};

struct Binder::Impl {
    explicit Impl(LuaState& s) : state(s) {}

    lua_State* L() const {
        lua_State* L = state.Raw();
        if (!L) throw std::logic_error("the Lua state is closed");
        return L;
    }
    ClassRecord& RecordFor(const TypeInfo* type);
    // Makes r's Lua tables and closures, its bases' first.
    void Build(ClassRecord& r);
    void PushMembers(ClassRecord& r);
    void MakeClassTable(ClassRecord& r);
    int StaticsTable(ClassRecord& r) {
        if (r.statics == LUA_NOREF) r.statics = NewTableRef(L());
        return r.statics;
    }
    void PushModule(std::string_view module);
    void Open(Binder& binder, OnDemandEntry& entry);
    void Flatten(ClassRecord& r);
    void PushFlatTables(ClassRecord& r);
    void SetInstanceMeta(ClassRecord& r, int methods);
    void SetClassMeta(ClassRecord& r, int methods);
    // A class's own members of one slot: made when the first one comes
    // (most classes have no static properties, many no setters), and read
    // through one empty table until then.
    int OwnTable(ClassRecord& r, Slot slot) {
        int& ref = r.own[static_cast<int>(slot)];
        if (ref == LUA_NOREF) ref = NewTableRef(L());
        return ref;
    }
    void PushOwn(const ClassRecord& r, Slot slot) {
        int ref = r.own[static_cast<int>(slot)];
        PushRef(L(), ref == LUA_NOREF ? empty : ref);
    }

    LuaState& state;
    std::unordered_map<const TypeInfo*, std::unique_ptr<ClassRecord>> classes;
    std::vector<ClassRecord*> order;
    struct EnumRecord {
        const ClassDoc* doc = nullptr;  // shared, or private below
        std::unique_ptr<ClassDoc> privateDoc;
        int values = LUA_NOREF;
    };
    std::vector<std::uint16_t> counts;  // candidates added per shared member (by id)
    std::vector<std::unique_ptr<EnumRecord>> enums;
    std::vector<std::unique_ptr<OnDemandEntry>> onDemand;
    std::vector<ClassDoc> scripted;
    std::string opening;  // require name of the opener now running
    std::string section;
    int glue[kGlueCount] = {};
    int gc = LUA_NOREF, eq = LUA_NOREF, toString = LUA_NOREF, isNull = LUA_NOREF;
    int empty = LUA_NOREF;  // never written
    int lazyIndex = LUA_NOREF, lazyNewIndex = LUA_NOREF;
    std::unordered_map<const void*, ClassRecord*> unbuilt;  // by class table metatable
};

namespace {
// Upvalue 1: the binder. Builds the class whose class table (or a table
// given its metatable) is at 1.
int BuildByTable(lua_State* L) {
    auto* impl = static_cast<Binder::Impl*>(lua_touserdata(L, lua_upvalueindex(1)));
    return Protect(L, {}, [L, impl] {
        if (!lua_getmetatable(L, 1)) return 0;
        auto it = impl->unbuilt.find(lua_topointer(L, -1));
        lua_pop(L, 1);
        if (it == impl->unbuilt.end()) throw std::logic_error("not a class table");
        impl->Build(*it->second);
        return 0;
    });
}
}  // namespace

void detail::BuildClass(lua_State*, void* record) {
    auto* r = static_cast<ClassRecord*>(record);
    r->impl->Build(*r);
}

Binder::Binder(LuaState& state) : impl_(std::make_unique<Impl>(state)) {
    lua_State* L = impl_->L();
    if (luaL_loadbuffer(L, kGlue, std::char_traits<char>::length(kGlue), "=(binder)") != 0)
        throw std::logic_error("binder glue: " + ErrorText(L, -1));
    lua_call(L, 0, kGlueCount);
    for (int i = kGlueCount - 1; i >= 0; --i) impl_->glue[i] = luaL_ref(L, LUA_REGISTRYINDEX);
    impl_->empty = NewTableRef(L);
    PushRef(L, impl_->glue[kLazy]);
    lua_pushlightuserdata(L, impl_.get());
    lua_pushcclosure(L, BuildByTable, 1);
    lua_call(L, 1, 2);
    impl_->lazyNewIndex = luaL_ref(L, LUA_REGISTRYINDEX);
    impl_->lazyIndex = luaL_ref(L, LUA_REGISTRYINDEX);
    // One function value each, so that __eq compares across classes.
    lua_CFunction shared[] = {GcBox, EqBox, ToStringBox, IsNullFunction};
    int* refs[] = {&impl_->gc, &impl_->eq, &impl_->toString, &impl_->isNull};
    for (int i = 0; i < 4; ++i) {
        lua_pushcfunction(L, shared[i]);
        *refs[i] = luaL_ref(L, LUA_REGISTRYINDEX);
    }
}

Binder::~Binder() = default;

lua_State* Binder::L() const {
    return impl_->L();
}

ClassRecord& Binder::Impl::RecordFor(const TypeInfo* type) {
    auto& slot = classes[type];
    if (slot) return *slot;
    slot = std::make_unique<ClassRecord>();
    ClassRecord& r = *slot;
    lua_State* L = this->L();
    r.type = const_cast<TypeInfo*>(type);
    r.fullName = type->Name();
    r.impl = this;
    {
        std::lock_guard lock(Shared().mutex);
        r.shared = &Shared().classes[type];
    }
    lua_pushlightuserdata(L, r.type);
    lua_pushlightuserdata(L, &r);
    lua_rawset(L, LUA_REGISTRYINDEX);  // registry[type] = record, until built
    return r;
}

// The table scripts hold, with the metamethods that build the class on its
// first read or write.
void Binder::Impl::MakeClassTable(ClassRecord& r) {
    if (r.classTable != LUA_NOREF) return;
    lua_State* L = this->L();
    lua_newtable(L);
    lua_createtable(L, 0, 2);
    PushRef(L, lazyIndex);
    lua_setfield(L, -2, "__index");
    PushRef(L, lazyNewIndex);
    lua_setfield(L, -2, "__newindex");
    unbuilt[lua_topointer(L, -1)] = &r;
    lua_pushvalue(L, -1);
    r.classMeta = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_setmetatable(L, -2);
    r.classTable = luaL_ref(L, LUA_REGISTRYINDEX);
}

void Binder::Impl::Build(ClassRecord& r) {
    if (r.built) return;
    for (ClassRecord* base : r.bases) Build(*base);
    r.built = true;
    lua_State* L = this->L();
    MakeClassTable(r);
    PushRef(L, r.classMeta);
    unbuilt.erase(lua_topointer(L, -1));
    lua_pop(L, 1);
    PushRef(L, StaticsTable(r));
    lua_newtable(L);
    lua_pushvalue(L, -1);
    r.staticsMeta = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_setmetatable(L, -2);
    PushRef(L, r.classMeta);
    lua_insert(L, -2);
    lua_setfield(L, -2, "__index");
    lua_pop(L, 1);
    lua_createtable(L, 0, 8);
    PushRef(L, gc);
    lua_setfield(L, -2, "__gc");
    PushRef(L, eq);
    lua_setfield(L, -2, "__eq");
    if (r.declared) {
        lua_pushlstring(L, r.fullName.data(), r.fullName.size());
        lua_setfield(L, -2, "__name");
    }
    lua_pushlightuserdata(L, r.type);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);  // registry[type] = metatable
    r.metatable = luaL_ref(L, LUA_REGISTRYINDEX);
    PushMembers(r);
    if (r.hasIndexer) {
        PushRef(L, OwnTable(r, Slot::Getter));
        PushRef(L, glue[kThis]);
        lua_setfield(L, -2, "this");
        lua_pop(L, 1);
    }
    Flatten(r);
}

// The closures of every member this state bound for r, as AddCandidate left
// them: a private member, or the shared one with this state's count of its
// candidates.
void Binder::Impl::PushMembers(ClassRecord& r) {
    struct Bound {
        Slot slot;
        std::string_view name;  // in the shared map's key, which stays
        const Member* member;
        const Candidate* first;
        lua_CFunction fn;
    };
    std::vector<Bound> bound;
    {
        std::lock_guard lock(Shared().mutex);
        for (const auto& [key, shared] : r.shared->members) {
            if (shared.id >= counts.size() || counts[shared.id] == 0) continue;
            std::size_t colon = key.find(':');
            const Member* member = shared.member.get();
            std::size_t count = counts[shared.id];
            if (auto own = r.members.find(key); own != r.members.end()) {
                member = own->second.get();
                count = member->candidates.size();
            }
            const Candidate* first = member->candidates.front().get();
            bound.push_back({static_cast<Slot>(std::stoi(key.substr(0, colon))),
                             std::string_view(key).substr(colon + 1), member, first,
                             count == 1 ? first->Direct() : MemberThunk});
        }
    }
    lua_State* L = this->L();
    for (const Bound& b : bound) {
        PushRef(L, b.slot == Slot::Static ? r.statics : OwnTable(r, b.slot));
        lua_pushlstring(L, b.name.data(), b.name.size());
        lua_pushlightuserdata(L, const_cast<Member*>(b.member));
        lua_pushlightuserdata(L, const_cast<Candidate*>(b.first));  // DirectThunk's
        lua_pushcclosure(L, b.fn, 2);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
}

void Binder::Impl::PushModule(std::string_view module) {
    lua_State* L = this->L();
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    std::size_t start = 0;
    while (start < module.size()) {
        std::size_t dot = module.find('.', start);
        std::string_view part = module.substr(start, dot == std::string_view::npos ? dot : dot - start);
        lua_pushlstring(L, part.data(), part.size());
        lua_rawget(L, -2);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushlstring(L, part.data(), part.size());
            lua_pushvalue(L, -2);
            lua_rawset(L, -4);
        }
        lua_remove(L, -2);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
}

ClassRecord& Binder::DeclareClass(const TypeInfo* type, std::string_view module, std::string_view name,
                                  std::string_view doc, std::string holder) {
    ClassRecord& r = impl_->RecordFor(type);
    std::string fullName = JoinName(module, name);
    if (r.declared) {
        if (r.fullName != fullName)
            throw std::logic_error(type->CppName() + " is already registered as " + r.fullName);
        return r;
    }
    lua_State* L = impl_->L();
    r.declared = true;
    r.fullName = fullName;
    r.type->scriptName = fullName;
    {
        ClassDoc header{
            fullName, "class", std::string(doc), std::move(holder), impl_->opening, impl_->section, {}, {}};
        std::lock_guard lock(Shared().mutex);
        SharedClass& shared = *r.shared;
        if (!shared.documented) {
            shared.doc = std::move(header);
            shared.documented = true;
            shared.docOwner = impl_.get();
        } else if (!SameHeader(shared.doc, header)) {
            r.privateDoc = std::make_unique<ClassDoc>(std::move(header));
        }
    }
    impl_->order.push_back(&r);
    if (r.built) {
        PushRef(L, r.metatable);
        lua_pushlstring(L, fullName.data(), fullName.size());
        lua_setfield(L, -2, "__name");
        lua_pop(L, 1);
    }
    impl_->MakeClassTable(r);
    impl_->PushModule(module);
    lua_pushlstring(L, name.data(), name.size());
    PushRef(L, r.classTable);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return r;
}

void Binder::AddBase(ClassRecord& record, const TypeInfo* base) {
    ClassRecord& b = impl_->RecordFor(base);
    record.bases.push_back(&b);
    b.derived.push_back(&record);
    if (record.built) impl_->Build(b);
}

void Binder::AddCandidate(ClassRecord& record, Slot slot, std::string_view name,
                          std::shared_ptr<const Candidate> candidate) {
    std::string key = std::to_string(static_cast<int>(slot)) + ":" + std::string(name);
    std::string fullName = record.fullName + "." + std::string(name);
    const bool instance = slot == Slot::Method || slot == Slot::Getter || slot == Slot::Setter;
    const Member* member = nullptr;
    std::size_t count = 0;
    {
        // The k-th candidate this state gives a member is the shared one's
        // k-th when it is the same function; the state that made the member
        // adds to it until another state calls it. Anything else makes the
        // member private to this state: a copy of what matched, then its own.
        Catalog& catalog = Shared();
        std::lock_guard lock(catalog.mutex);
        SharedMember& shared = record.shared->members[key];
        if (!shared.member) {
            shared.member = std::make_unique<Member>();
            shared.member->fullName = fullName;
            shared.member->selfSlots = instance ? 1 : 0;
            shared.id = catalog.members++;
            shared.owner = impl_.get();
        }
        auto& counts = impl_->counts;
        if (counts.size() <= shared.id) counts.resize(shared.id + 1);
        const std::size_t k = counts[shared.id]++;  // earlier candidates of this state
        std::unique_ptr<Member> own;                // this state's private member, if it has one
        if (auto it = record.members.find(key); it != record.members.end()) {
            own = std::move(it->second);
            record.members.erase(it);
        }
        auto& candidates = shared.member->candidates;
        // So far this state has the shared member's first k candidates.
        const bool onShared =
            shared.member->fullName == fullName &&
            (!own || (own->candidates.size() == k && k <= candidates.size() &&
                      std::equal(own->candidates.begin(), own->candidates.end(), candidates.begin())));
        auto prefix = [&](std::size_t n) {
            return std::make_unique<Member>(
                Member{fullName, shared.member->selfSlots, {candidates.begin(), candidates.begin() + n}});
        };
        if (onShared && k < candidates.size() && candidates[k]->Same(*candidate)) {
            if (shared.owner != impl_.get()) shared.sealed = true;
            if (k == 0 || k + 1 == candidates.size()) {
                own.reset();
                member = shared.member.get();  // with one candidate, only its first is called
            } else {
                own = prefix(k + 1);
            }
        } else if (onShared && k == candidates.size() && shared.owner == impl_.get() && !shared.sealed) {
            candidates.push_back(std::move(candidate));
            own.reset();
            member = shared.member.get();
        } else {
            if (!own)
                own = onShared ? prefix(std::min(k, candidates.size()))
                               : std::make_unique<Member>(Member{fullName, instance ? 1 : 0, {}});
            own->candidates.push_back(std::move(candidate));
        }
        // This state's candidates so far: a shared member may have more.
        count = member ? k + 1 : own->candidates.size();
        if (!member) member = own.get();
        if (own) record.members[key] = std::move(own);
    }
    if (!record.built) return;  // Build makes the closures
    // One implementation is called directly; several go through dispatch.
    lua_CFunction fn = count == 1 ? member->candidates.front()->Direct() : MemberThunk;
    lua_State* L = impl_->L();
    PushRef(L, slot == Slot::Static ? record.statics : impl_->OwnTable(record, slot));
    lua_pushlstring(L, name.data(), name.size());
    lua_pushlightuserdata(L, const_cast<Member*>(member));
    lua_pushlightuserdata(L, const_cast<Candidate*>(member->candidates.front().get()));  // DirectThunk's
    lua_pushcclosure(L, fn, 2);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

void Binder::AddDoc(ClassRecord& record, MemberDoc doc) {
    // As with candidates: the shared doc while this state's docs match it.
    std::lock_guard lock(Shared().mutex);
    const std::size_t k = record.docCount++;
    if (!record.privateDoc) {
        SharedClass& shared = *record.shared;
        auto& docs = shared.doc.members;
        if (k < docs.size() && SameDoc(docs[k], doc)) {
            if (shared.docOwner != impl_.get()) shared.docSealed = true;
            return;
        }
        if (k == docs.size() && shared.docOwner == impl_.get() && !shared.docSealed) {
            docs.push_back(std::move(doc));
            return;
        }
        ClassDoc copy = shared.doc;
        copy.members.resize(std::min(k, docs.size()));
        record.privateDoc = std::make_unique<ClassDoc>(std::move(copy));
    }
    record.privateDoc->members.push_back(std::move(doc));
}

void Binder::AddConstant(ClassRecord& record, std::string_view name,
                         const std::function<void(lua_State*)>& push) {
    lua_State* L = impl_->L();
    PushRef(L, impl_->StaticsTable(record));
    lua_pushlstring(L, name.data(), name.size());
    push(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

void Binder::AddEnumTo(ClassRecord* parent, std::string_view module, std::string_view name,
                       const std::vector<std::pair<std::string, double>>& values, std::string_view doc) {
    lua_State* L = impl_->L();
    std::string fullName = parent ? parent->fullName + "." + std::string(name) : JoinName(module, name);
    auto record = std::make_unique<Impl::EnumRecord>();
    record->privateDoc = std::make_unique<ClassDoc>(
        ClassDoc{fullName, "enum", std::string(doc), {}, impl_->opening, impl_->section, {}, {}});
    ClassDoc* enumDoc = record->privateDoc.get();
    lua_createtable(L, 0, static_cast<int>(values.size()) + 1);
    lua_newtable(L);  // the set of values, for IntToEnum
    for (const auto& [valueName, value] : values) {
        lua_pushnumber(L, value);
        lua_setfield(L, -3, valueName.c_str());
        lua_pushnumber(L, value);
        lua_pushboolean(L, 1);
        lua_rawset(L, -3);
        char number[32];
        std::snprintf(number, sizeof number, "%.15g", value);
        enumDoc->members.push_back({"value", valueName, number, {}});
    }
    std::string context = fullName + ".IntToEnum";
    lua_pushlstring(L, context.data(), context.size());
    lua_insert(L, -2);
    lua_pushlstring(L, fullName.data(), fullName.size());
    lua_pushcclosure(L, IntToEnum, 3);
    lua_setfield(L, -2, "IntToEnum");
    enumDoc->members.push_back(
        {"static", "IntToEnum", "(integer) -> " + fullName, "the value itself, checked"});
    // Scripts see an empty proxy: reads go to the values, every write fails.
    lua_newtable(L);
    lua_createtable(L, 0, 2);
    lua_pushvalue(L, -3);
    lua_setfield(L, -2, "__index");
    lua_pushlstring(L, fullName.data(), fullName.size());
    lua_pushcclosure(L, EnumAssignFail, 1);
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -2);
    record->values = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_remove(L, -2);
    if (parent)
        PushRef(L, impl_->StaticsTable(*parent));
    else
        impl_->PushModule(module);
    lua_pushlstring(L, name.data(), name.size());
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 2);
    {
        // The first state's doc of this enumeration serves every state that
        // declares the same values.
        std::lock_guard lock(Shared().mutex);
        auto [shared, added] = Shared().enums.try_emplace(fullName, *enumDoc);
        if (added || SameEnum(shared->second, *enumDoc)) {
            record->doc = &shared->second;
            record->privateDoc.reset();
        } else {
            record->doc = record->privateDoc.get();
        }
    }
    impl_->enums.push_back(std::move(record));
}

void Binder::AddIndexerProxy(ClassRecord& record) {
    if (record.hasIndexer) return;
    record.hasIndexer = true;
    if (record.built) {
        lua_State* L = impl_->L();
        PushRef(L, impl_->OwnTable(record, Slot::Getter));
        PushRef(L, impl_->glue[kThis]);
        lua_setfield(L, -2, "this");
        lua_pop(L, 1);
    }
    AddDoc(record,
           {"indexer", "this", "this[key], this[key] = value, this:get(...), this:set(..., value)",
            "Cells by key: this[key] reads, this[key] = value writes; get and set take several keys"});
}

// Pushes r's methods, getters and setters tables (slots 0, 1, 2): each
// base's flattened table first, r's own members on top.
void Binder::Impl::PushFlatTables(ClassRecord& r) {
    lua_State* L = this->L();
    for (int t = 0; t < 3; ++t) {
        lua_newtable(L);
        int to = lua_gettop(L);
        for (ClassRecord* base : r.bases) {
            PushRef(L, t == 0 ? base->flatMethods : t == 1 ? base->flatGetters : base->flatSetters);
            if (lua_istable(L, -1)) CopyTable(L, lua_gettop(L), to);
            lua_pop(L, 1);
        }
        PushOwn(r, static_cast<Slot>(t));  // Slot::Method, Getter, Setter are 0, 1, 2
        CopyTable(L, lua_gettop(L), to);
        lua_pop(L, 1);
    }
    int methods = lua_gettop(L) - 2;
    lua_getfield(L, methods, "IsNull");
    if (lua_isnil(L, -1)) {
        PushRef(L, isNull);
        lua_setfield(L, methods, "IsNull");
    }
    lua_pop(L, 1);
}

// The instance metatable's __index, __newindex and __tostring over the
// flattened tables at methods, methods + 1, methods + 2.
void Binder::Impl::SetInstanceMeta(ClassRecord& r, int methods) {
    lua_State* L = this->L();
    PushRef(L, r.metatable);
    int mt = lua_gettop(L);
    if (IsEmptyTable(L, methods + 1)) {
        lua_pushvalue(L, methods);  // no properties: method lookup is a plain table read
    } else {
        PushRef(L, glue[kIndex]);
        lua_pushvalue(L, methods);
        lua_pushvalue(L, methods + 1);
        lua_call(L, 2, 1);
    }
    lua_setfield(L, mt, "__index");
    PushRef(L, glue[kNewIndex]);
    lua_pushvalue(L, methods + 2);
    PushAssignFail(L, r.fullName, methods + 1, "member", methods);
    lua_call(L, 2, 1);
    lua_setfield(L, mt, "__newindex");
    lua_getfield(L, methods, "__tostring");
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        PushRef(L, toString);
    } else {
        lua_pushcclosure(L, ToStringOrNull, 1);
    }
    lua_setfield(L, mt, "__tostring");
    lua_pop(L, 1);
}

// Reads of the class table go to its statics (a plain table), then to live
// static fields and instance methods; every write goes through the setters,
// so static functions and constants refuse assignment.
void Binder::Impl::SetClassMeta(ClassRecord& r, int methods) {
    lua_State* L = this->L();
    PushRef(L, r.staticsMeta);
    PushRef(L, glue[kStaticIndex]);
    PushOwn(r, Slot::StaticGetter);
    lua_pushvalue(L, methods);  // Class.Method(obj, ...) works too
    lua_call(L, 2, 1);
    lua_setfield(L, -2, "__index");
    lua_pop(L, 1);
    PushRef(L, r.classMeta);
    int cm = lua_gettop(L);
    PushRef(L, glue[kStaticNewIndex]);
    PushOwn(r, Slot::StaticSetter);
    PushOwn(r, Slot::StaticGetter);
    PushRef(L, r.statics);
    PushAssignFail(L, r.fullName, lua_gettop(L) - 1, "static member", lua_gettop(L));
    lua_remove(L, -2);
    lua_remove(L, -2);
    lua_call(L, 2, 1);
    lua_setfield(L, cm, "__newindex");
    lua_pop(L, 1);
}

// Rebuilds r's flattened tables and the closures that read them; then
// those of every class derived from r.
void Binder::Impl::Flatten(ClassRecord& r) {
    lua_State* L = this->L();
    PushFlatTables(r);
    int methods = lua_gettop(L) - 2;
    SetInstanceMeta(r, methods);
    SetClassMeta(r, methods);
    for (int* ref : {&r.flatMethods, &r.flatGetters, &r.flatSetters}) luaL_unref(L, LUA_REGISTRYINDEX, *ref);
    r.flatSetters = luaL_ref(L, LUA_REGISTRYINDEX);
    r.flatGetters = luaL_ref(L, LUA_REGISTRYINDEX);
    r.flatMethods = luaL_ref(L, LUA_REGISTRYINDEX);
    for (ClassRecord* d : r.derived)
        if (d->built) Flatten(*d);
}

void Binder::Finalize(ClassRecord& record) {
    if (record.built) impl_->Flatten(record);
}

// ---- on-demand classes ----

namespace {
int OpenOnDemand(lua_State* L) {
    auto* entry = static_cast<OnDemandEntry*>(lua_touserdata(L, lua_upvalueindex(1)));
    return Protect(L, entry->fullName, [L, entry] {
        StackGuard guard(L);
        entry->open();
        LuaState* state = LuaState::From(L);
        if (!state || !state->PushGlobal(entry->fullName))
            throw std::logic_error("the opener did not register " + entry->fullName);
        return guard.Returns(1);
    });
}
}  // namespace

void Binder::Impl::Open(Binder& binder, OnDemandEntry& entry) {
    if (entry.opened) return;
    entry.opened = true;
    std::string previous = std::exchange(opening, entry.fullName);
    try {
        entry.opener(binder);
    } catch (...) {
        opening = previous;
        throw;
    }
    opening = previous;
}

Binder& Binder::OnDemand(std::string_view module, std::string_view name, Opener opener,
                         std::string_view doc) {
    lua_State* L = impl_->L();
    auto entry = std::make_unique<OnDemandEntry>();
    entry->open = [this, e = entry.get()] { impl_->Open(*this, *e); };
    entry->fullName = JoinName(module, name);
    entry->opener = std::move(opener);
    entry->stub = {entry->fullName, "class", std::string(doc), {}, entry->fullName, impl_->section, {}, {}};
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    lua_pushlightuserdata(L, entry.get());
    lua_pushcclosure(L, OpenOnDemand, 1);
    lua_setfield(L, -2, entry->fullName.c_str());
    lua_pop(L, 2);
    impl_->onDemand.push_back(std::move(entry));
    return *this;
}

void Binder::OpenAllOnDemand() {
    for (auto& entry : impl_->onDemand) impl_->Open(*this, *entry);
}

void Binder::SetSection(std::string_view section) {
    impl_->section = section;
}

void Binder::DescribeScriptTable(ClassDoc doc) {
    impl_->scripted.push_back(std::move(doc));
}

std::vector<ClassDoc> Binder::Classes() const {
    std::vector<ClassDoc> classes;
    for (const ClassRecord* r : impl_->order) {
        ClassDoc doc;
        {
            std::lock_guard lock(Shared().mutex);
            doc = r->Doc();
        }
        // A state that matched only the first docs of a shared class.
        if (!r->privateDoc && doc.members.size() > r->docCount) doc.members.resize(r->docCount);
        for (const ClassRecord* base : r->bases) doc.bases.push_back(base->fullName);
        bool instanceMembers = false;
        for (MemberDoc& m : doc.members) {
            if (m.signatureLater) m.signature = m.signatureLater();
            // A property reads as its type, not as its getter's "() -> type".
            if (m.kind.find("property") != std::string::npos && m.signature.starts_with("() -> "))
                m.signature.erase(0, 6);
            instanceMembers = instanceMembers || !(m.kind.starts_with("static") || m.kind == "constant");
        }
        // A class of statics only (Time, Application) has no instances to describe.
        if (!instanceMembers && !doc.members.empty()) doc.holder.clear();
        classes.push_back(std::move(doc));
    }
    for (const auto& e : impl_->onDemand)
        if (!e->opened) classes.push_back(e->stub);
    for (const auto& e : impl_->enums) classes.push_back(*e->doc);
    for (const auto& c : impl_->scripted) classes.push_back(c);
    return classes;
}

void Binder::WriteApiReference(std::ostream& out) const {
    lua::WriteApiReference(out, Classes());
}

namespace {
void CollectKeys(lua_State* L, int ref, std::vector<std::string>& out) {
    PushRef(L, ref);
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            lua_pop(L, 1);
            if (lua_type(L, -1) == LUA_TSTRING) out.emplace_back(lua_tostring(L, -1));
        }
    }
    lua_pop(L, 1);
}
}  // namespace

std::vector<std::string> Binder::LiveMembers(std::string_view fullName) const {
    lua_State* L = impl_->L();
    StackGuard guard(L);
    std::vector<std::string> names;
    for (const ClassRecord* r : impl_->order) {
        if (r->fullName != fullName) continue;
        impl_->Build(*const_cast<ClassRecord*>(r));
        for (int ref : {r->flatMethods, r->flatGetters, r->flatSetters, r->statics,
                        r->own[static_cast<int>(Slot::StaticGetter)],
                        r->own[static_cast<int>(Slot::StaticSetter)], r->metatable})
            CollectKeys(L, ref, names);
    }
    for (const auto& e : impl_->enums)
        if (e->doc->fullName == fullName) CollectKeys(L, e->values, names);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

}  // namespace engine::lua
