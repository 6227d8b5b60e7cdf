#pragma once
// The type registry: component type names, their factories, their
// serializable fields and the methods reachable by by-name messages. The one
// field table serves prefab loading, cloning (Instantiate) and the binder.
//
//   TypeRegistry::Instance().Register<Mover>("Mover", "Pathwright")
//       .Base<Behaviour>()
//       .Field("speed", &Mover::speed)
//       .Message("HandleNativeMessage", &Mover::HandleNativeMessage);
//
// A type's field list is written once, as SharedFields<T> (below), and both
// this registry and the script binder read it (.Fields()).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/FieldConvert.h"
#include "platform/core/FieldValue.h"

namespace engine {

class GameObject;

// The serializable fields of a component type, listed once for the type
// registry and the script binder: Visit(visit) calls visit(name, member[,
// doc]) for a field and visit(name, getter, setter[, doc]) for a property.
// By default T::VisitFields(visit); a specialization keeps a list beside
// the type instead.
template <class T>
struct SharedFields {
    template <class V>
    static void Visit(V&& visit) {
        T::VisitFields(visit);
    }
};

// Hands each entry of a SharedFields list to a builder's Field or Property.
template <class B>
struct FieldSink {
    B& builder;
    template <class M, class C>
    requires(!std::is_function_v<M>) void operator()(const char* name, M C::*member,
                                                     std::string_view doc = {}) {
        builder.Field(name, member, doc);
    }
    template <class G, class S>
    requires std::is_member_function_pointer_v<G>
    void operator()(const char* name, G getter, S setter, std::string_view doc = {}) {
        builder.Property(name, getter, setter, doc);
    }
};

struct FieldInfo {
    std::string name;
    std::function<FieldValue(const Component&)> get;
    std::function<bool(Component&, const FieldValue&)> set;
};

struct TypeInfo {
    std::string name;      // "AStarAgent"
    std::string module;    // "Pathwright", or empty
    std::string fullName;  // "Pathwright.AStarAgent"
    std::type_index type{typeid(void)};
    const TypeInfo* base = nullptr;
    std::function<Component*(GameObject&)> create;  // null for abstract types
    std::function<bool(const Component&)> isInstance;
    std::vector<FieldInfo> fields;
    std::map<std::string, std::function<void(Component&, const FieldValue&)>, std::less<>> messages;

    // Looks a field up here and in the base types.
    const FieldInfo* FindField(std::string_view field) const;
    const std::function<void(Component&, const FieldValue&)>* FindMessage(std::string_view method) const;
    bool IsA(const TypeInfo& other) const;
};

class TypeRegistry {
  public:
    static TypeRegistry& Instance();

    template <class T>
    class Builder {
      public:
        Builder(TypeRegistry& registry, TypeInfo& info) : registry_(registry), info_(info) {}
        template <class B>
        Builder& Base() {
            info_.base = registry_.Find(typeid(B));
            return *this;
        }
        // the fields SharedFields<T> names.
        Builder& Fields() {
            SharedFields<T>::Visit(FieldSink<Builder>{*this});
            return *this;
        }
        template <class V>
        Builder& Field(std::string name, V T::*member, std::string_view /*doc: the binder's*/ = {}) {
            info_.fields.push_back(FieldInfo{std::move(name),
                                             [member](const Component& c) {
                                                 return FieldConvert<V>::To(static_cast<const T&>(c).*member);
                                             },
                                             [member](Component& c, const FieldValue& v) {
                                                 return FieldConvert<V>::From(v, static_cast<T&>(c).*member);
                                             }});
            return *this;
        }
        // A field read and written through accessors, for values whose
        // setter has work to do (a rectangle re-placing its children).
        template <class V>
        Builder& Property(std::string name, V (T::*getter)() const, void (T::*setter)(V),
                          std::string_view = {}) {
            info_.fields.push_back(FieldInfo{std::move(name),
                                             [getter](const Component& c) {
                                                 return FieldConvert<V>::To(
                                                     (static_cast<const T&>(c).*getter)());
                                             },
                                             [setter](Component& c, const FieldValue& v) {
                                                 V value{};
                                                 if (!FieldConvert<V>::From(v, value)) return false;
                                                 (static_cast<T&>(c).*setter)(value);
                                                 return true;
                                             }});
            return *this;
        }
        template <class V>
        Builder& Property(std::string name, const V& (T::*getter)() const, void (T::*setter)(V),
                          std::string_view = {}) {
            info_.fields.push_back(FieldInfo{std::move(name),
                                             [getter](const Component& c) {
                                                 return FieldConvert<V>::To(
                                                     (static_cast<const T&>(c).*getter)());
                                             },
                                             [setter](Component& c, const FieldValue& v) {
                                                 V value{};
                                                 if (!FieldConvert<V>::From(v, value)) return false;
                                                 (static_cast<T&>(c).*setter)(std::move(value));
                                                 return true;
                                             }});
            return *this;
        }
        Builder& Message(std::string name, void (T::*method)()) {
            info_.messages[std::move(name)] = [method](Component& c, const FieldValue&) {
                (static_cast<T&>(c).*method)();
            };
            return *this;
        }
        template <class A>
        Builder& Message(std::string name, void (T::*method)(A)) {
            using V = std::decay_t<A>;
            info_.messages[std::move(name)] = [method](Component& c, const FieldValue& arg) {
                V value{};
                if constexpr (std::is_same_v<V, std::string>)
                    value = arg.ToString();
                else
                    FieldConvert<V>::From(arg, value);
                (static_cast<T&>(c).*method)(value);
            };
            return *this;
        }

      private:
        TypeRegistry& registry_;
        TypeInfo& info_;
    };

    // Registers (or returns the registration of) a component type.
    template <class T>
    Builder<T> Register(std::string name, std::string module = {});

    const TypeInfo* Find(std::type_index type) const;
    // "Module.Name", or a bare "Name" when only one registered type has it.
    const TypeInfo* Find(std::string_view name) const;
    // The type of a live component (its most derived registered type).
    const TypeInfo* TypeOf(const Component& component) const;
    std::vector<const TypeInfo*> All() const;

  private:
    TypeRegistry();
    TypeInfo& Emplace(std::type_index type, std::string name, std::string module);
    std::vector<std::unique_ptr<TypeInfo>> types_;
    std::unordered_map<std::type_index, TypeInfo*> byType_;
    std::map<std::string, TypeInfo*, std::less<>> byFullName_;
    std::multimap<std::string, TypeInfo*, std::less<>> byShortName_;
};

}  // namespace engine

#include "platform/core/GameObject.h"

namespace engine {

template <class T>
TypeRegistry::Builder<T> TypeRegistry::Register(std::string name, std::string module) {
    TypeInfo& info = Emplace(typeid(T), std::move(name), std::move(module));
    if constexpr (std::is_same_v<T, Component>) {
        info.isInstance = [](const Component&) { return true; };
    } else {
        info.isInstance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
    }
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T> &&
                  !std::is_same_v<T, Transform>) {
        info.create = [](GameObject& go) -> Component* { return go.AddComponent<T>(); };
    }
    return Builder<T>(*this, info);
}

}  // namespace engine
