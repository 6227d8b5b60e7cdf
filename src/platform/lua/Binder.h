#pragma once
// The binder: registers native classes for scripts, into a module table
// ("ZebFramework.TableView") or as globals. See docs/lua-runtime.md.
//
//   void BindGrids(lua::Binder& b) {
//       b.Class<Grid3di>("Pathwright", "Grid3di", "Integer cell grid")
//           .New<>().New<int, int, int>()
//           .Method("Resize", &Grid3di::Resize, "Resizes, keeping no cells")
//           .Method("GetAt", lua::Overloads(lua::Sig<int(int, int, int)>(&Grid3di::GetAt),
//                                           lua::Sig<int(const Vec3di&) const>(&Grid3di::GetAt)))
//           .Property("Width", &Grid3di::Width)
//           .Field("cellSize", &Grid3di::cellSize)
//           .Indexer(&Grid3di::get_Item, &Grid3di::set_Item);
//   }
#include <functional>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <lua.hpp>

#include "platform/core/TypeRegistry.h"
#include "platform/lua/ApiDocs.h"
#include "platform/lua/Invoke.h"
#include "platform/lua/LuaFunction.h"
#include "platform/lua/Stack.h"
#include "platform/lua/Userdata.h"
#include "platform/lua/ValueTypes.h"

namespace engine::lua {

class LuaState;
class Binder;
struct ClassRecord;

// Where a member lives.
enum class Slot { Method, Getter, Setter, Static, StaticGetter, StaticSetter };

template <class T>
class ClassBuilder;

class Binder {
  public:
    explicit Binder(LuaState& state);
    ~Binder();
    Binder(const Binder&) = delete;
    Binder& operator=(const Binder&) = delete;

    // A class in `module` ("" for a global, "A.B" for nested modules). Bases
    // are registered classes whose members T inherits and where a T is
    // accepted in their place.
    template <class T, class... Bases>
    ClassBuilder<T> Class(std::string_view module, std::string_view name, std::string_view doc = {});

    // An enumeration: a table of names to numbers, with IntToEnum.
    template <class E>
    Binder& Enum(std::string_view module, std::string_view name,
                 std::initializer_list<std::pair<std::string_view, E>> values, std::string_view doc = {});

    // A class registered the first time a script requires its dotted name
    // (module + "." + name); absent until then.
    using Opener = std::function<void(Binder&)>;
    Binder& OnDemand(std::string_view module, std::string_view name, Opener opener,
                     std::string_view doc = {});
    // Opens every on-demand class not yet opened (for the API reference).
    void OpenAllOnDemand();

    // ---- the registered surface as data (reference, editor definitions, conformance) ----

    // Stamps the classes registered from now on with a section of the
    // reference ("engine", "framework").
    void SetSection(std::string_view section);
    // Describes a table that a script defines (the bootstrap's Beat, Routine),
    // so that the reference covers everything a script can reach.
    void DescribeScriptTable(ClassDoc doc);
    // Every class, enumeration, unopened on-demand class and described
    // script table, with signatures in script names.
    std::vector<ClassDoc> Classes() const;
    // The names a class or enumeration offers now, read from its live tables:
    // instance and class members (inherited ones included) and the instance
    // metamethods ("__eq", "__tostring"). Empty when nothing is registered
    // under that name.
    std::vector<std::string> LiveMembers(std::string_view fullName) const;

    // The whole registered surface as markdown.
    void WriteApiReference(std::ostream& out) const;

    lua_State* L() const;

    // ---- used by ClassBuilder ----
    ClassRecord& DeclareClass(const TypeInfo* type, std::string_view module, std::string_view name,
                              std::string_view doc, std::string holder);
    void AddBase(ClassRecord& record, const TypeInfo* base);
    // Adds one implementation of a member (a second one makes overloads).
    void AddCandidate(ClassRecord& record, Slot slot, std::string_view name,
                      std::shared_ptr<const Candidate> candidate);
    void AddDoc(ClassRecord& record, MemberDoc doc);
    void AddConstant(ClassRecord& record, std::string_view name, const std::function<void(lua_State*)>& push);
    void AddEnumTo(ClassRecord* parent, std::string_view module, std::string_view name,
                   const std::vector<std::pair<std::string, double>>& values, std::string_view doc);
    void AddIndexerProxy(ClassRecord& record);
    void Finalize(ClassRecord& record);

    struct Impl;  // the state's side (Binder.cpp)

  private:
    std::unique_ptr<Impl> impl_;
};

template <class T>
class ClassBuilder {
  public:
    ClassBuilder(Binder& binder, ClassRecord& record) : binder_(binder), record_(record) {}
    ~ClassBuilder() { binder_.Finalize(record_); }
    ClassBuilder(const ClassBuilder&) = delete;
    ClassBuilder& operator=(const ClassBuilder&) = delete;

    // `New(args...)` from a constructor of T; repeat for overloads.
    template <class... A>
    ClassBuilder& New(std::string_view doc = {}) {
        static_assert(std::is_constructible_v<T, A...>, "New<A...>: T has no such constructor");
        return Add<SelfMode::None>(
            Slot::Static, "New", "constructor",
            [](A... a) { return std::make_shared<T>(std::forward<A>(a)...); }, doc);
    }
    // `New` from a factory returning std::shared_ptr<T> (or a T).
    template <class F>
    requires(!std::is_convertible_v<F, std::string_view>) ClassBuilder& New(F factory,
                                                                            std::string_view doc = {}) {
        return Add<SelfMode::None>(Slot::Static, "New", "constructor", std::move(factory), doc);
    }

    // An instance method: a member function, or a callable whose first
    // parameter is T&, const T& or T*. Repeating a name adds an overload.
    template <class F>
    ClassBuilder& Method(std::string_view name, F f, std::string_view doc = {}) {
        return Add<SelfMode::Registered>(Slot::Method, name, "method", std::move(f), doc);
    }

    // A function of the class table (no self).
    template <class F>
    ClassBuilder& Static(std::string_view name, F f, std::string_view doc = {}) {
        return Add<SelfMode::None>(Slot::Static, name, "static", std::move(f), doc);
    }

    // A read-only property.
    template <class G>
    ClassBuilder& Property(std::string_view name, G getter, std::string_view doc = {}) {
        return Add<SelfMode::Registered>(Slot::Getter, name, "property (read-only)", std::move(getter), doc);
    }
    // A read-write property: a getter and a setter (member functions or
    // callables taking the object first).
    template <class G, class S>
    requires(!std::is_convertible_v<S, std::string_view>) ClassBuilder& Property(std::string_view name,
                                                                                 G getter, S setter,
                                                                                 std::string_view doc = {}) {
        return AddReadWrite<SelfMode::Registered>(Slot::Getter, Slot::Setter, name, "property",
                                                  std::move(getter), std::move(setter), doc);
    }

    // A data member, read and written in place (read-only when const). A
    // member that is itself a bound object is handed out by reference, kept
    // alive (or watched) with its owner.
    template <class M, class C>
    ClassBuilder& Field(std::string_view name, M C::*member, std::string_view doc = {});

    // The fields and properties SharedFields<T> names: the list the type
    // registry reads too.
    ClassBuilder& Fields() {
        SharedFields<T>::Visit(FieldSink<ClassBuilder>{*this});
        return *this;
    }

    // A class-wide variable, read and written live (never copied).
    template <class V>
    ClassBuilder& StaticField(std::string_view name, V* variable, std::string_view doc = {});

    template <class G>
    ClassBuilder& StaticProperty(std::string_view name, G getter, std::string_view doc = {}) {
        return Add<SelfMode::None>(Slot::StaticGetter, name, "static property (read-only)", std::move(getter),
                                   doc);
    }
    template <class G, class S>
    requires(!std::is_convertible_v<S, std::string_view>)
        ClassBuilder& StaticProperty(std::string_view name, G getter, S setter, std::string_view doc = {}) {
        return AddReadWrite<SelfMode::None>(Slot::StaticGetter, Slot::StaticSetter, name, "static property",
                                            std::move(getter), std::move(setter), doc);
    }

    // A value copied once into the class table.
    template <class V>
    ClassBuilder& Constant(std::string_view name, const V& value, std::string_view doc = {}) {
        binder_.AddConstant(record_, name, [&value](lua_State* L) { PushValue(L, value); });
        binder_.AddDoc(record_, {"constant", std::string(name), ArgStack<V>::Name(), std::string(doc),
                                 &ArgStack<V>::Name});
        return *this;
    }

    // An enumeration nested in the class table (Class.Name.Value).
    template <class E>
    ClassBuilder& Enum(std::string_view name, std::initializer_list<std::pair<std::string_view, E>> values,
                       std::string_view doc = {});

    // get_Item(keys...) / set_Item(keys..., value), and `this`, a proxy
    // where this[k] reads and this[k] = v writes (this:get(...) and
    // this:set(..., v) for several keys). Repeat for more key forms.
    template <class G, class S>
    ClassBuilder& Indexer(G getter, S setter, std::string_view doc = {}) {
        Method("get_Item", std::move(getter), doc);
        Method("set_Item", std::move(setter), doc);
        binder_.AddIndexerProxy(record_);
        return *this;
    }

    // __tostring from a callable taking the object (or a const member).
    template <class F>
    ClassBuilder& ToString(F f) {
        return AddQuiet<SelfMode::Registered>(Slot::Method, "__tostring", std::move(f), nullptr);
    }

  private:
    template <SelfMode Mode, class F>
    ClassBuilder& Add(Slot slot, std::string_view name, const char* kind, F f, std::string_view doc) {
        ForEachCandidate<T, Mode>(std::move(f), [&](std::unique_ptr<Candidate> made) {
            std::shared_ptr<const Candidate> c = std::move(made);
            binder_.AddDoc(record_, {kind, std::string(name), c->Signature(), std::string(doc),
                                     [c] { return c->Signature(); }});
            binder_.AddCandidate(record_, slot, name, std::move(c));
        });
        return *this;
    }
    template <SelfMode Mode, class G, class S>
    ClassBuilder& AddReadWrite(Slot get, Slot set, std::string_view name, const char* kind, G getter,
                               S setter, std::string_view doc) {
        Add<Mode>(get, name, kind, std::move(getter), doc);
        return AddQuiet<Mode>(set, name, std::move(setter), "value");
    }
    template <SelfMode Mode, class F>
    ClassBuilder& AddQuiet(Slot slot, std::string_view name, F f, const char* label) {
        binder_.AddCandidate(record_, slot, name,
                             std::make_unique<FnCandidate<T, F, Mode>>(std::move(f), label));
        return *this;
    }

    Binder& binder_;
    ClassRecord& record_;
};

// ---- field getters that hand out a member object by reference ----

template <class T, class M, class C>
class FieldObjectGetter final : public Candidate {
  public:
    explicit FieldObjectGetter(M C::*member) : member_(member) {}
    int Invoke(lua_State* L) const override {
        T& self = detail::ReadSelf<T>(L);
        Box* box = ToBox(L, 1);
        M* field = &(self.*member_);
        // The field lives as long as its owner: share the owner's holder.
        Holder h{&TypeOf<M>(), field, field, box->owner, box->life, box->watched};
        PushHolder(L, std::move(h));
        return 1;
    }
    bool Matches(lua_State* L, int nargs) const override {
        return nargs == 0 && IsObject(L, 1, &TypeOf<T>(), false);
    }
    std::string Signature() const override { return TypeOf<M>().Name(); }
    lua_CFunction Direct() const override { return &DirectThunk<FieldObjectGetter>; }
    bool Same(const Candidate& other) const override {
        const auto* o = dynamic_cast<const FieldObjectGetter*>(&other);
        return o && o->member_ == member_;
    }

  private:
    M C::*member_;
};

template <class T>
template <class M, class C>
ClassBuilder<T>& ClassBuilder<T>::Field(std::string_view name, M C::*member, std::string_view doc) {
    using V = std::remove_const_t<M>;
    constexpr bool kReadOnly = std::is_const_v<M>;
    if constexpr (BoundObject<V> && !std::is_base_of_v<Object, V>) {
        binder_.AddCandidate(record_, Slot::Getter, name,
                             std::make_unique<FieldObjectGetter<T, M, C>>(member));
    } else {
        AddQuiet<SelfMode::Registered>(
            Slot::Getter, name, [member](const T& self) -> const M& { return self.*member; }, nullptr);
    }
    if constexpr (!kReadOnly) {
        auto set = [member](T& self, const V& v) { self.*member = v; };
        AddQuiet<SelfMode::Registered>(Slot::Setter, name, set, "value");
    }
    binder_.AddDoc(record_, {kReadOnly ? "field (read-only)" : "field", std::string(name),
                             ArgStack<V>::Name(), std::string(doc), &ArgStack<V>::Name});
    return *this;
}

template <class T>
template <class V>
ClassBuilder<T>& ClassBuilder<T>::StaticField(std::string_view name, V* variable, std::string_view doc) {
    using U = std::remove_const_t<V>;
    constexpr bool kReadOnly = std::is_const_v<V>;
    if constexpr (BoundObject<U> && !std::is_base_of_v<Object, U>) {
        // Static storage outlives the state: hand it out without an owner.
        AddQuiet<SelfMode::None>(
            Slot::StaticGetter, name, [variable] { return Unowned<V>{variable}; }, nullptr);
    } else {
        AddQuiet<SelfMode::None>(
            Slot::StaticGetter, name, [variable]() -> const V& { return *variable; }, nullptr);
    }
    if constexpr (!kReadOnly) {
        AddQuiet<SelfMode::None>(
            Slot::StaticSetter, name, [variable](const U& v) { *variable = v; }, "value");
    }
    binder_.AddDoc(record_, {kReadOnly ? "static field (read-only)" : "static field", std::string(name),
                             ArgStack<U>::Name(), std::string(doc), &ArgStack<U>::Name});
    return *this;
}

namespace detail {
template <class E>
std::vector<std::pair<std::string, double>> EnumValues(
    std::initializer_list<std::pair<std::string_view, E>> values) {
    std::vector<std::pair<std::string, double>> out;
    for (auto& [n, v] : values)
        out.emplace_back(std::string(n), static_cast<double>(static_cast<std::underlying_type_t<E>>(v)));
    return out;
}
}  // namespace detail

template <class T>
template <class E>
ClassBuilder<T>& ClassBuilder<T>::Enum(std::string_view name,
                                       std::initializer_list<std::pair<std::string_view, E>> values,
                                       std::string_view doc) {
    static_assert(std::is_enum_v<E>);
    binder_.AddEnumTo(&record_, {}, name, detail::EnumValues(values), doc);
    EnumName<E>::name = TypeOf<T>().scriptName + "." + std::string(name);
    return *this;
}

template <class E>
Binder& Binder::Enum(std::string_view module, std::string_view name,
                     std::initializer_list<std::pair<std::string_view, E>> values, std::string_view doc) {
    static_assert(std::is_enum_v<E>);
    AddEnumTo(nullptr, module, name, detail::EnumValues(values), doc);
    EnumName<E>::name = module.empty() ? std::string(name) : std::string(module) + "." + std::string(name);
    return *this;
}

namespace detail {
template <class T>
std::string HolderText() {
    return std::is_base_of_v<Object, T> ? "engine object (reads as null once destroyed)" : "shared object";
}
}  // namespace detail

template <class T, class... Bases>
ClassBuilder<T> Binder::Class(std::string_view module, std::string_view name, std::string_view doc) {
    TypeInfo& type = TypeOf<T>();
    if constexpr (std::is_polymorphic_v<T>) detail::RememberDynamicType(typeid(T), &type);
    (DeclareBase<T, Bases>(), ...);
    ClassRecord& record = DeclareClass(&type, module, name, doc, detail::HolderText<T>());
    (AddBase(record, &TypeOf<Bases>()), ...);
    return ClassBuilder<T>(*this, record);
}

}  // namespace engine::lua
