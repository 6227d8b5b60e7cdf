/*
 * Turns the settings and catalog JSON into records and back, and answers lookups on them. Parsing
 * stops at the first problem and hands back a reason, so callers get a complete document or
 * nothing. A catalog is read in a fixed order: bundles, then entries, which must name a known
 * bundle, then a pass over the dependencies once all names are known. BundlesFor relies on the
 * resulting maps to gather what a key needs. The name checks at the end guard the text that
 * becomes part of file names.
 */
#include "platform/catalog/Catalog.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/catalog/AssetLoader.h"
#include "platform/catalog/JsonTree.h"

namespace engine::content {

namespace {

const char* TypeName(LocationType t) {
    switch (t) {
        case LocationType::AssetBundle:
            return "AssetBundle";
        case LocationType::CatalogHash:
            return "CatalogHash";
        default:
            return "Catalog";
    }
}

std::optional<LocationType> ParseType(std::string_view name) {
    if (name == "AssetBundle") return LocationType::AssetBundle;
    if (name == "CatalogHash") return LocationType::CatalogHash;
    if (name == "Catalog") return LocationType::Catalog;
    return std::nullopt;
}

// A missing list counts as empty, and elements that are not strings are skipped without an error.
std::vector<std::string> Strings(const JsonValue* list) {
    std::vector<std::string> out;
    if (!list) return out;
    for (const JsonValue& v : list->AsArray())
        if (v.IsString()) out.push_back(v.AsString());
    return out;
}

bool Fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

// Returning nullopt_t lets a parser of any optional type report and leave in one return statement.
std::nullopt_t Refuse(std::string* error, std::string text) {
    Fail(error, std::move(text));
    return std::nullopt;
}

// The document as an object, or the reason it is none.
std::optional<JsonValue> ParseObject(std::string_view json, const char* what, std::string* error) {
    std::string why;
    auto doc = JsonValue::Parse(json, &why);
    if (doc && doc->IsObject()) return doc;
    // why stays empty when the text is sound JSON of another kind, such as an array; the message
    // then ends without a parser reason.
    return Refuse(error, std::string(what) + " is not a JSON object" + (why.empty() ? "" : ": " + why));
}

// Uppercase digits are refused, so hashes can be compared as plain text.
bool IsHex64(std::string_view s) {
    return s.size() == 64 && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

bool ParseBundle(const JsonValue& b, ContentCatalog& out, std::string* error) {
    BundleRecord r;
    r.primaryKey = b.StringOr("m_PrimaryKey");
    r.internalId = b.StringOr("m_InternalId");
    // A missing size becomes -1, which the check below refuses. A size of 0 is accepted.
    r.size = b.Find("m_Size") ? b.Find("m_Size")->AsInt(-1) : -1;
    r.hash = b.StringOr("m_Hash");
    r.dependencies = Strings(b.Find("m_Dependencies"));
    if (!IsPlainFileName(r.primaryKey))
        return Fail(error, "bundle name \"" + r.primaryKey + "\" is not a plain file name");
    if (r.internalId.empty()) return Fail(error, "bundle \"" + r.primaryKey + "\" has no location");
    if (r.size < 0) return Fail(error, "bundle \"" + r.primaryKey + "\" has no size");
    if (!IsHex64(r.hash)) return Fail(error, "bundle \"" + r.primaryKey + "\" has no SHA-256");
    // std::move is only a cast here: the index operator reads r.primaryKey before the assignment
    // empties r. A bundle name that appears twice keeps the later record.
    out.bundles[r.primaryKey] = std::move(r);
    return true;
}

bool ParseEntry(const JsonValue& e, ContentCatalog& out, std::string* error) {
    EntryRecord r;
    r.key = e.StringOr("m_Key");
    r.bundle = e.StringOr("m_Bundle");
    r.dependencies = Strings(e.Find("m_Dependencies"));
    if (r.key.empty()) return Fail(error, "an entry has no key");
    // Loads refuse such keys anyway; a catalog holding one is broken or hostile.
    if (!IsValidContentKey(r.key))
        return Fail(error,
                    "entry key \"" + r.key + "\" is not a valid content key (no \"..\", no leading \"/\")");
    // Needs the bundles to be in out already, which is why Parse reads them first. Dependencies on
    // other entries cannot be checked yet, since those may come later in the list.
    if (!out.FindBundle(r.bundle))
        return Fail(error, "entry \"" + r.key + "\" names an unknown bundle \"" + r.bundle + "\"");
    out.entries[r.key] = std::move(r);
    return true;
}

// References must point inside the catalog, so loads never chase a name
// that is not there.
bool CheckReferences(const ContentCatalog& c, std::string* error) {
    // Only existence is checked. Bundles or entries that depend on each other in a circle pass,
    // and BundlesFor has to cope with them.
    for (auto& [name, b] : c.bundles)
        for (auto& d : b.dependencies)
            if (!c.FindBundle(d))
                return Fail(error, "bundle \"" + name + "\" needs unknown bundle \"" + d + "\"");
    for (auto& [key, e] : c.entries)
        for (auto& d : e.dependencies)
            if (!c.FindEntry(d))
                return Fail(error, "entry \"" + key + "\" refers to unknown key \"" + d + "\"");
    return true;
}

}  // namespace

ResourceLocation CatalogLocationRecord::ToLocation() const {
    // The first key names the location; a record without keys gets an empty one.
    return ResourceLocation{ExpandPlaceholders(internalId), keys.empty() ? std::string() : keys.front(),
                            type};
}

// When several locations carry the key, the first in the list wins. The pointer leads into
// catalogLocations and lasts only until that vector changes.
const CatalogLocationRecord* RuntimeSettings::Find(std::string_view key) const {
    for (auto& l : catalogLocations)
        if (std::find(l.keys.begin(), l.keys.end(), key) != l.keys.end()) return &l;
    return nullptr;
}

std::optional<RuntimeSettings> RuntimeSettings::Parse(std::string_view json, std::string* error) {
    auto doc = ParseObject(json, "settings", error);
    if (!doc) return std::nullopt;
    RuntimeSettings s;
    s.buildTarget = doc->StringOr("m_BuildTarget", "Android");
    s.contentVersion = doc->StringOr("m_ContentVersion");
    const JsonValue* locations = doc->Find("m_CatalogLocations");
    if (!locations || locations->AsArray().empty())
        return Refuse(error, "settings list no catalog locations");
    for (const JsonValue& l : locations->AsArray()) {
        CatalogLocationRecord r;
        r.keys = Strings(l.Find("m_Keys"));
        r.internalId = l.StringOr("m_InternalId");
        // A location without a type counts as a catalog, while an unknown type name rejects the
        // whole document.
        auto type = ParseType(l.StringOr("m_ResourceType", "Catalog"));
        if (r.internalId.empty() || !type)
            return Refuse(error, "a catalog location has no id or an unknown type");
        r.type = *type;
        s.catalogLocations.push_back(std::move(r));
    }
    return s;
}

std::string RuntimeSettings::Serialize() const {
    // ordered_json writes members in the order they are added, which keeps the layout of the file
    // stable.
    nlohmann::ordered_json doc;
    doc["m_BuildTarget"] = buildTarget;
    doc["m_ContentVersion"] = contentVersion;
    auto& list = doc["m_CatalogLocations"] = nlohmann::ordered_json::array();
    // nlohmann reads a braced list of pairs that each start with a string as an object, not an
    // array, so every element here must keep that shape.
    for (auto& l : catalogLocations)
        list.push_back(
            {{"m_Keys", l.keys}, {"m_InternalId", l.internalId}, {"m_ResourceType", TypeName(l.type)}});
    return doc.dump(2) + "\n";
}

ResourceLocation BundleRecord::ToLocation() const {
    return ResourceLocation{ExpandPlaceholders(internalId), primaryKey, LocationType::AssetBundle};
}

const EntryRecord* ContentCatalog::FindEntry(std::string_view key) const {
    // The maps compare with std::less<>, so a string_view is looked up without building a string.
    auto it = entries.find(key);
    return it == entries.end() ? nullptr : &it->second;
}

const BundleRecord* ContentCatalog::FindBundle(std::string_view primaryKey) const {
    auto it = bundles.find(primaryKey);
    return it == bundles.end() ? nullptr : &it->second;
}

// Walks the entry references with a stack of keys and, for each key, the bundle dependencies by
// recursion. Say A lies in bundle a, which needs s, and A refers to B and C in bundles b and c: A
// adds a and s, then C is popped before B, giving a, s, c, b. An unknown key gives an empty list.
// The pointers lead into the bundles map.
std::vector<const BundleRecord*> ContentCatalog::BundlesFor(std::string_view key) const {
    std::vector<const BundleRecord*> out;
    std::vector<std::string> keys{std::string(key)};
    std::vector<std::string> seenKeys;
    // A lambda cannot name itself, so it is passed in as self.
    auto addBundle = [&](auto& self, const std::string& name) -> void {
        const BundleRecord* b = FindBundle(name);
        if (!b || std::find(out.begin(), out.end(), b) != out.end()) return;
        // Added before its dependencies are visited, so bundles that need each other end the
        // recursion at the check above.
        out.push_back(b);
        for (auto& d : b->dependencies) self(self, d);
    };
    while (!keys.empty()) {
        std::string k = std::move(keys.back());
        keys.pop_back();
        // Keys are marked when popped, not when pushed, so one may wait on the stack twice but is
        // expanded once. This also ends circles of references.
        if (std::find(seenKeys.begin(), seenKeys.end(), k) != seenKeys.end()) continue;
        seenKeys.push_back(k);
        const EntryRecord* e = FindEntry(k);
        if (!e) continue;
        addBundle(addBundle, e->bundle);
        keys.insert(keys.end(), e->dependencies.begin(), e->dependencies.end());
    }
    return out;
}

std::optional<ContentCatalog> ContentCatalog::Parse(std::string_view json, std::string* error) {
    auto doc = ParseObject(json, "catalog", error);
    if (!doc) return std::nullopt;
    ContentCatalog c;
    c.version = doc->StringOr("m_Version");
    const JsonValue* bundles = doc->Find("m_Bundles");
    const JsonValue* entries = doc->Find("m_Entries");
    if (!bundles || !bundles->IsArray() || !entries || !entries->IsArray())
        return Refuse(error, "catalog has no bundle or entry list");
    // Bundles must come before entries, because ParseEntry looks up the bundle each entry names.
    for (const JsonValue& b : bundles->AsArray())
        if (!ParseBundle(b, c, error)) return std::nullopt;
    for (const JsonValue& e : entries->AsArray())
        if (!ParseEntry(e, c, error)) return std::nullopt;
    if (!CheckReferences(c, error)) return std::nullopt;
    return c;
}

std::string ContentCatalog::Serialize() const {
    nlohmann::ordered_json doc;
    doc["m_Version"] = version;
    auto& bs = doc["m_Bundles"] = nlohmann::ordered_json::array();
    // The maps are sorted by name, so the output does not depend on the order in which records
    // were added.
    for (auto& [name, b] : bundles)
        bs.push_back({{"m_PrimaryKey", b.primaryKey},
                      {"m_InternalId", b.internalId},
                      {"m_Size", b.size},
                      {"m_Hash", b.hash},
                      {"m_Dependencies", b.dependencies}});
    // ordered_json keeps its members in a vector, so adding this one may move the bundle list: bs
    // must not be used from here on.
    auto& es = doc["m_Entries"] = nlohmann::ordered_json::array();
    for (auto& [key, e] : entries)
        es.push_back({{"m_Key", e.key}, {"m_Bundle", e.bundle}, {"m_Dependencies", e.dependencies}});
    return doc.dump(1) + "\n";
}

bool IsPlainFileName(std::string_view name) {
    // Refusing a leading dot rules out "." and "..", and the character set below has no path
    // separators. So "a..b" passes, while "../a" and ".a" do not.
    if (name.empty() || name.size() > 200 || name.front() == '.') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '_' || c == '-';
    });
}

bool IsValidVersionText(std::string_view version) {
    // The version becomes part of file names, so the same rule applies: "1.0.17" passes, "1.0/17"
    // does not.
    return IsPlainFileName(version);
}

}  // namespace engine::content
