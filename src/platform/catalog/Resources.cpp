/*
 * Serves objects by path from one process-wide store that owns them. LoadObject returns a stored
 * object if there is one; otherwise it asks the loader hook, or LoadFile when no hook is set, and
 * stores the result. Callers get plain pointers, valid until the entry is replaced or cleared.
 */
#include "platform/catalog/Resources.h"

#include <array>
#include <filesystem>
#include <vector>

#include "platform/catalog/AssetReaders.h"
#include "platform/catalog/FileIo.h"
#include "platform/system/Application.h"

namespace engine {

namespace {

struct FileKind {
    std::string_view typeName;
    content::AssetKind kind;
    std::array<std::string_view, 3> extensions;
};

// Empty strings fill unused extension slots, and LoadFile skips them.
constexpr std::array<FileKind, 6> kFileKinds{{
    {"AudioClip", content::AssetKind::Audio, {".wav", "", ""}},
    {"Texture2D", content::AssetKind::Texture, {".png", ".jpg", ".jpeg"}},
    {"Sprite", content::AssetKind::Sprite, {".png", ".jpg", ".jpeg"}},
    {"TextAsset", content::AssetKind::Text, {".txt", ".json", ".bytes"}},
    {"Font", content::AssetKind::Font, {".ttf", ".otf", ""}},
    {"VideoClip", content::AssetKind::Video, {".mp4", "", ""}},
}};

struct Store {
    std::map<std::string, std::unique_ptr<Object>, std::less<>> objects;
    std::vector<std::unique_ptr<Object>> parts;  // objects the loaded ones refer to (a sprite's texture)
    Resources::Loader loader;
};

Store& TheStore() {
    static Store store;
    return store;
}

// The file loader: decodes the first file of the path with an extension
// the type accepts. Paths that climb out of the folder are refused.
std::unique_ptr<Object> LoadFile(std::string_view path, std::string_view typeName, Store& store) {
    // The test is for ".." anywhere, so a name such as "a..b" is refused too.
    if (path.empty() || path.front() == '/' || path.find("..") != std::string_view::npos) return nullptr;
    for (const FileKind& k : kFileKinds) {
        if (k.typeName != typeName) continue;
        for (std::string_view ext : k.extensions) {
            if (ext.empty()) continue;
            std::string file = Application::dataPath() + "/Resources/" + std::string(path) + std::string(ext);
            auto bytes = ReadWholeFile(file);
            // An unreadable file moves on to the next extension, but one that is read and fails to
            // decode ends the search.
            if (!bytes) continue;
            auto decoded = content::DecodeAsset(k.kind, std::string(path) + std::string(ext),
                                                std::move(*bytes), nullptr);
            if (!decoded || decoded->objects.empty()) return nullptr;
            // The last decoded object is the asset. The earlier ones are kept in parts, because
            // the asset may refer to them.
            std::unique_ptr<Object> result = std::move(decoded->objects.back());
            decoded->objects.pop_back();
            for (auto& part : decoded->objects) store.parts.push_back(std::move(part));
            return result;
        }
    }
    return nullptr;
}

}  // namespace

Object* Resources::LoadObject(std::string_view path, std::string_view typeName) {
    Store& s = TheStore();
    if (auto it = s.objects.find(path); it != s.objects.end()) return it->second.get();
    std::unique_ptr<Object> loaded = s.loader ? s.loader(path, typeName) : LoadFile(path, typeName, s);
    // Failures are not stored, so the next call tries again.
    if (!loaded) return nullptr;
    Object* raw = loaded.get();
    s.objects.emplace(std::string(path), std::move(loaded));
    return raw;
}

// An object already under this path is destroyed, and pointers to it become invalid.
void Resources::Add(std::string path, std::unique_ptr<Object> object) {
    TheStore().objects[std::move(path)] = std::move(object);
}

void Resources::SetLoader(Loader loader) {
    TheStore().loader = std::move(loader);
}

void Resources::Clear() {
    // Objects go before the parts they may refer to. The loader hook stays set.
    TheStore().objects.clear();
    TheStore().parts.clear();
}

}  // namespace engine
