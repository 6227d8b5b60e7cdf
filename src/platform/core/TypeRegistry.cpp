/*
 * Keeps one TypeInfo per registered component type and finds it by C++ type, full name or short
 * name. Field, message and kinship lookups start at a type and follow its base pointers, so a
 * derived entry hides a base entry of the same name.
 */
#include "platform/core/TypeRegistry.h"

namespace engine {

const FieldInfo* TypeInfo::FindField(std::string_view field) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (auto& f : t->fields)
            if (f.name == field) return &f;
    return nullptr;
}

const std::function<void(Component&, const FieldValue&)>* TypeInfo::FindMessage(
    std::string_view method) const {
    for (const TypeInfo* t = this; t; t = t->base)
        if (auto it = t->messages.find(method); it != t->messages.end()) return &it->second;
    return nullptr;
}

bool TypeInfo::IsA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->base)
        if (t == &other) return true;
    return false;
}

TypeRegistry& TypeRegistry::Instance() {
    static TypeRegistry registry;
    return registry;
}

TypeRegistry::TypeRegistry() {
    // Component comes first because Base looks its type up at once and would store null for one
    // not yet registered.
    Register<Component>("Component");
    Register<Behaviour>("Behaviour").Base<Component>();
    Register<Transform>("Transform").Base<Component>();
}

TypeInfo& TypeRegistry::Emplace(std::type_index type, std::string name, std::string module) {
    // A second registration keeps the first entry, and its names are ignored.
    if (auto it = byType_.find(type); it != byType_.end()) return *it->second;
    auto info = std::make_unique<TypeInfo>();
    info->name = std::move(name);
    info->module = std::move(module);
    info->fullName = info->module.empty() ? info->name : info->module + "." + info->name;
    info->type = type;
    // The maps hold this pointer; it stays valid as types_ grows because the info lives on the
    // heap.
    TypeInfo* raw = info.get();
    types_.push_back(std::move(info));
    byType_[type] = raw;
    byFullName_[raw->fullName] = raw;
    byShortName_.emplace(raw->name, raw);
    return *raw;
}

const TypeInfo* TypeRegistry::Find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    if (auto it = byFullName_.find(name); it != byFullName_.end()) return it->second;
    auto [first, last] = byShortName_.equal_range(name);
    // With A.Mover and B.Mover registered, a bare "Mover" is ambiguous and gives null.
    if (first == last || std::next(first) != last) return nullptr;
    return first->second;
}

// Looks up the exact runtime type: an unregistered class gives null even when its base is
// registered.
const TypeInfo* TypeRegistry::TypeOf(const Component& component) const {
    return Find(typeid(component));
}

std::vector<const TypeInfo*> TypeRegistry::All() const {
    std::vector<const TypeInfo*> out;
    for (auto& t : types_) out.push_back(t.get());
    return out;
}

const char* RegisteredTypeName(const std::type_info& type) {
    const TypeInfo* info = TypeRegistry::Instance().Find(std::type_index(type));
    return info ? info->name.c_str() : nullptr;
}

}  // namespace engine
