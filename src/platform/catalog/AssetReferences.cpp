/*
 * Finds the references between assets in a JSON document and maps keys and names to asset kinds.
 * CollectReferences walks the tree through Collect, which hands each object with an "$asset"
 * member to AsAssetReference. That takes the kind from "$type" if present, else from the key's
 * extension.
 */
#include "platform/catalog/AssetReferences.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace engine::content {

namespace {
// Read in both directions, by AssetKindName and ParseAssetKind, and matched with case. Keep the
// array size equal to the number of rows: a spare slot would have an empty name that
// ParseAssetKind("") matches.
constexpr std::array<std::pair<std::string_view, AssetKind>, 12> kKindNames{{
    {"Text", AssetKind::Text},
    {"Texture", AssetKind::Texture},
    {"Sprite", AssetKind::Sprite},
    {"Prefab", AssetKind::Prefab},
    {"Material", AssetKind::Material},
    {"Shader", AssetKind::Shader},
    {"Audio", AssetKind::Audio},
    {"Font", AssetKind::Font},
    {"RenderTexture", AssetKind::RenderTexture},
    {"Timeline", AssetKind::Timeline},
    {"Video", AssetKind::Video},
    {"AnimatorController", AssetKind::AnimatorController},
}};

// Entries must be lower case with the dot, since KindForKey lowers the key's extension first. No
// extension means Sprite, so a reference to one has to say so in "$type".
constexpr std::array<std::pair<std::string_view, AssetKind>, 15> kExtensions{{
    {".png", AssetKind::Texture},
    {".jpg", AssetKind::Texture},
    {".jpeg", AssetKind::Texture},
    {".prefab", AssetKind::Prefab},
    {".mat", AssetKind::Material},
    {".shader", AssetKind::Shader},
    {".wav", AssetKind::Audio},
    {".ttf", AssetKind::Font},
    {".otf", AssetKind::Font},
    {".ttc", AssetKind::Font},
    {".rendertexture", AssetKind::RenderTexture},
    {".playable", AssetKind::Timeline},
    {".mp4", AssetKind::Video},
    {".mov", AssetKind::Video},
    {".controller", AssetKind::AnimatorController},
}};

std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// An "$asset" object is a leaf, so its other members are not searched. Repeats are dropped,
// keeping first-seen order. After one bad reference `ok` is false and the remaining calls return
// at once; it is separate from `error`, which may be null.
void Collect(const JsonValue& v, std::vector<AssetReference>& out, std::string* error, bool& ok) {
    if (!ok) return;
    if (v.Find("$asset")) {
        auto ref = AsAssetReference(v, error);
        if (!ref)
            ok = false;
        else if (std::find(out.begin(), out.end(), *ref) == out.end())
            out.push_back(*ref);
        return;
    }
    for (const JsonValue& child : v.AsArray()) Collect(child, out, error, ok);
    for (const JsonValue& child : v.AsObject().values) Collect(child, out, error, ok);
}
}  // namespace

std::string_view AssetKindName(AssetKind kind) {
    for (auto& [name, k] : kKindNames)
        if (k == kind) return name;
    return "Asset";
}

std::optional<AssetKind> ParseAssetKind(std::string_view name) {
    for (auto& [n, k] : kKindNames)
        if (n == name) return k;
    return std::nullopt;
}

AssetKind KindForKey(std::string_view key) {
    auto dot = key.rfind('.');
    // A dot before the last slash belongs to a folder: "v1.2/readme" is Text, while "art/Hero.PNG"
    // is a Texture.
    if (dot == std::string_view::npos || key.find('/', dot) != std::string_view::npos) return AssetKind::Text;
    std::string ext = Lower(key.substr(dot));
    for (auto& [e, k] : kExtensions)
        if (e == ext) return k;
    return AssetKind::Text;
}

std::optional<AssetReference> AsAssetReference(const JsonValue& v, std::string* error) {
    const JsonValue* key = v.Find("$asset");
    if (!key || !key->IsString() || key->AsString().empty()) {
        // A value without "$asset" is simply not a reference, so it returns nothing and leaves
        // *error alone.
        if (error && key) *error = "an \"$asset\" reference needs a key";
        return std::nullopt;
    }
    AssetReference ref{key->AsString(), KindForKey(key->AsString())};
    if (const JsonValue* type = v.Find("$type")) {
        auto kind = ParseAssetKind(type->AsString());
        if (!kind) {
            if (error) *error = "unknown asset type \"" + type->AsString() + "\" for \"" + ref.key + "\"";
            return std::nullopt;
        }
        ref.kind = *kind;
    }
    return ref;
}

// Adds to `out` without clearing it; after a failure it still holds the references found so far.
bool CollectReferences(const JsonValue& document, std::vector<AssetReference>& out, std::string* error) {
    bool ok = true;
    Collect(document, out, error, ok);
    return ok;
}

std::string AssetNameOf(std::string_view key) {
    auto slash = key.rfind('/');
    std::string_view file = slash == std::string_view::npos ? key : key.substr(slash + 1);
    auto dot = file.rfind('.');
    // "ui/coin.png" gives "coin" and "a.b.c" gives "a.b". A name that starts with its only dot is
    // kept whole, so it does not become empty.
    return std::string(dot == std::string_view::npos || dot == 0 ? file : file.substr(0, dot));
}

}  // namespace engine::content
