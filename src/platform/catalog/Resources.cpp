#include "platform/catalog/Resources.h"

namespace engine {

namespace {
struct Store {
    std::map<std::string, std::unique_ptr<Object>, std::less<>> objects;
    Resources::Loader loader;
};
Store& TheStore() {
    static Store store;
    return store;
}
}  // namespace

Object* Resources::LoadObject(std::string_view path, std::string_view typeName) {
    Store& s = TheStore();
    if (auto it = s.objects.find(path); it != s.objects.end()) return it->second.get();
    if (!s.loader) return nullptr;
    std::unique_ptr<Object> loaded = s.loader(path, typeName);
    if (!loaded) return nullptr;
    Object* raw = loaded.get();
    s.objects.emplace(std::string(path), std::move(loaded));
    return raw;
}

void Resources::Add(std::string path, std::unique_ptr<Object> object) { TheStore().objects[std::move(path)] = std::move(object); }

void Resources::SetLoader(Loader loader) { TheStore().loader = std::move(loader); }

void Resources::Clear() { TheStore().objects.clear(); }

}  // namespace engine
