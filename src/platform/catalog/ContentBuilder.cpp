/*
 * Reads a whole source folder into memory, groups its files into bundles, writes them and then
 * describes them in a catalog and a settings file. BuildContent runs the steps in a fixed order,
 * each feeding the next: options are checked, files read, references resolved, bundles planned and
 * written, bundle dependencies derived, and the catalog written last. The source files live in one
 * vector that the bundle plan points into, and the catalog is filled in place by successive steps.
 * A step that fails puts its reason in the error string and ends the build at once.
 */
#include "platform/catalog/ContentBuilder.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "platform/catalog/AssetLoader.h"
#include "platform/catalog/AssetReferences.h"
#include "platform/catalog/BundleArchive.h"
#include "platform/catalog/Catalog.h"
#include "platform/catalog/ContentPaths.h"
#include "platform/catalog/FileIo.h"
#include "platform/catalog/JsonTree.h"
#include "platform/catalog/Sha256.h"
#include "platform/system/Application.h"

namespace fs = std::filesystem;

namespace engine::content {

namespace {

// Holds one source file whole. The key is its path below the source folder with forward slashes;
// references stays empty until FindReferences runs, and for files that are not documents.
struct SourceFile {
    std::string key;
    std::string bytes;
    std::vector<std::string> references;  // keys of the assets it refers to
};

// The files pointers lead into the vector BuildContent owns, so that vector must not grow, shrink
// or be reordered while a plan is in use. The name is set only when the file list is complete.
struct PlannedBundle {
    std::string group;
    std::vector<const SourceFile*> files;
    std::string name;
};

// Returns false in every case, so a caller can record the reason and leave in one return
// statement.
bool Fail(std::string& error, std::string why) {
    error = std::move(why);
    return false;
}

// Documents whose "$asset" references make dependencies.
bool IsDocument(const std::string& key) {
    static const std::set<std::string> kinds{".prefab",   ".scene",      ".mat",          ".shader",
                                             ".playable", ".controller", ".rendertexture"};
    std::string ext = fs::path(key).extension().string();
    // The extension is lowered first, so "Door.PREFAB" counts as a document. The unsigned char
    // parameter matters because tolower is undefined for negative char values.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return kinds.count(ext) > 0;
}

// Tests the path relative to the source folder, so a dot folder above the root does not exclude
// everything. One dot component is enough: "Res/.tmp/a.png" is left out although the file's own
// name has no dot.
bool Skipped(const fs::path& relative) {
    for (const auto& part : relative)
        if (part.string().starts_with(".")) return true;
    return relative.extension() == ".meta";
}

// Takes at most three folder names and never the file name: "Assets/Res/UI/Icons/a.png" gives
// "Assets/Res/UI", "Assets/logo.png" gives "Assets", and a file directly in the root gives an
// empty group.
std::string GroupOf(const std::string& key) {
    std::vector<std::string> parts;
    for (const auto& p : fs::path(key)) parts.push_back(p.string());
    std::string group;
    for (std::size_t i = 0; i + 1 < parts.size() && i < 3; ++i) group += (i ? "/" : "") + parts[i];
    return group;
}

// Depends on the order of b.files as well as on their keys and bytes, so the files must come in a
// stable order for an unchanged group to keep its name.
std::string BundleName(const PlannedBundle& b) {
    Sha256 digest;
    for (const SourceFile* f : b.files) {
        digest.Update(f->key);
        // The zero byte marks where the key ends, so key and content hash cannot run together. The
        // explicit length is needed, since a view made from the plain literal would be empty.
        digest.Update(std::string_view("\0", 1));
        digest.Update(Sha256::Of(f->bytes));
    }
    std::string stem = b.group.empty() ? "content" : b.group;
    // Group "Assets/Res/UI" becomes "assets_res_ui". Groups such as "A/b" and "a_b" end up with
    // the same stem; the digest over their differing keys keeps the file names apart.
    for (char& c : stem) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') c = '_';
    }
    return stem + "_" + digest.FinalHex().substr(0, 16) + ".bundle";
}

bool ReadSources(const fs::path& root, std::vector<SourceFile>& out, std::string& error) {
    std::error_code ec;
    std::vector<fs::path> files;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file() && !Skipped(fs::relative(it->path(), root))) files.push_back(it->path());
    if (ec) return Fail(error, "cannot list " + root.string() + ": " + ec.message());
    // Directory iteration has no defined order. Sorting makes the order within a bundle, and with
    // it the digest in the bundle's name, the same for the same content.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        SourceFile s;
        s.key = fs::relative(file, root).generic_string();
        if (!IsValidContentKey(s.key)) return Fail(error, "\"" + s.key + "\" cannot be a content key");
        auto bytes = ReadWholeFile(file.string(), &error);
        if (!bytes) return false;
        s.bytes = std::move(*bytes);
        out.push_back(std::move(s));
    }
    return true;
}

// Reads the "$asset" references of documents; each must name a built key.
bool FindReferences(std::vector<SourceFile>& files, std::string& error) {
    // All keys are gathered before any document is read, so a document may refer to a file that
    // comes later in the list.
    std::set<std::string> keys;
    for (auto& f : files) keys.insert(f.key);
    for (auto& f : files) {
        if (!IsDocument(f.key)) continue;
        std::string why;
        auto doc = JsonValue::Parse(f.bytes, &why);
        if (!doc) return Fail(error, f.key + " is not valid JSON: " + why);
        std::vector<AssetReference> refs;
        if (!CollectReferences(*doc, refs, &why)) return Fail(error, f.key + ": " + why);
        for (auto& r : refs) {
            if (!keys.count(r.key))
                return Fail(error, f.key + " refers to \"" + r.key + "\", which is not in the content");
            // A reference to the document itself and a repeated one are dropped, but only after
            // the key has been found to exist. The rest keep the order of their first appearance.
            if (r.key != f.key &&
                std::find(f.references.begin(), f.references.end(), r.key) == f.references.end())
                f.references.push_back(r.key);
        }
    }
    return true;
}

// The map gives bundles in group order, and files keep their sorted order inside each. Names are
// computed in the second loop because the digest needs the group's full file list.
std::vector<PlannedBundle> PlanBundles(const std::vector<SourceFile>& files) {
    std::map<std::string, PlannedBundle> byGroup;
    for (const SourceFile& f : files) {
        PlannedBundle& b = byGroup[GroupOf(f.key)];
        b.group = GroupOf(f.key);
        b.files.push_back(&f);
    }
    std::vector<PlannedBundle> out;
    for (auto& [group, b] : byGroup) {
        b.name = BundleName(b);
        out.push_back(std::move(b));
    }
    return out;
}

// Needs remote to be empty or to end in "/", as CheckOptions leaves it, because the bundle folder
// name is appended directly. Without a remote the location reads "{RuntimePath}/Android/<name>".
// Each file's entry is added here, which AddBundleDependencies relies on.
bool WriteBundles(const std::vector<PlannedBundle>& plan, const fs::path& folder, const std::string& remote,
                  ContentCatalog& catalog, std::string& error) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    std::set<std::string> names;
    for (const PlannedBundle& b : plan) {
        BundleEntries entries;
        for (const SourceFile* f : b.files) entries.emplace_back(f->key, f->bytes);
        const std::string path = (folder / b.name).string();
        if (!WriteBundle(path, entries, &error)) return false;
        // The hash and size recorded are those of the finished bundle file on disk, not of the
        // source files in it.
        auto hash = Sha256::OfFile(path);
        if (!hash) return Fail(error, "cannot read back " + path);
        BundleRecord record{
            b.name,
            // The output folder is what the remote serves: bundles sit in
            // its "Android/" there too.
            (remote.empty() ? std::string("{RuntimePath}/") : remote) + kBundleFolderName + "/" + b.name,
            static_cast<std::int64_t>(fs::file_size(path, ec)),
            *hash,
            {}};
        catalog.bundles[b.name] = std::move(record);
        for (const SourceFile* f : b.files)
            catalog.entries[f->key] = EntryRecord{f->key, b.name, f->references};
        // Collected so that the sweep below can tell this build's bundles from others. The sweep
        // looks only at ".bundle" files, and errors in it do not fail the build.
        names.insert(b.name);
    }
    // Bundles of earlier builds in this folder would only mislead.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".bundle" && !names.count(it->path().filename().string()))
            fs::remove(it->path(), ec);
    return true;
}

// Lifts asset references to bundle level, once per pair and leaving out references inside one
// bundle. Only direct needs are listed: if an asset in A refers to one in B, and that one to C,
// then A gets B and B gets C.
void AddBundleDependencies(ContentCatalog& catalog) {
    for (auto& [key, entry] : catalog.entries)
        for (const std::string& ref : entry.dependencies) {
            // The lookups with at() find their target because FindReferences refused unknown keys
            // and WriteBundles made an entry for each file and a record for each bundle.
            const std::string& needed = catalog.entries.at(ref).bundle;
            auto& deps = catalog.bundles.at(entry.bundle).dependencies;
            if (needed != entry.bundle && std::find(deps.begin(), deps.end(), needed) == deps.end())
                deps.push_back(needed);
        }
}

RuntimeSettings MakeSettings(const std::string& version, const std::string& remote) {
    const std::string local = "{RuntimePath}/catalog_" + version;
    // For version "1.2" and no remote, the remote hash location becomes
    // "{RuntimePath}/catalog_1.2.hash", the shipped one. No cached json location is listed;
    // CachedCatalogPaths derives it from the cached hash location.
    const std::string origin = remote.empty() ? local : remote + "catalog_" + version;
    RuntimeSettings s;
    s.contentVersion = version;
    s.catalogLocations = {
        {{kRemoteHashKey}, origin + ".hash", LocationType::CatalogHash},
        {{kRemoteCatalogKey, kMainCatalogId}, origin + ".json", LocationType::Catalog},
        {{kCachedHashKey}, "{CachePath}/catalog_" + version + ".hash", LocationType::CatalogHash},
        {{kLocalCatalogKey}, local + ".json", LocationType::Catalog},
    };
    return s;
}

// Why the remote URL cannot be the folder the catalog names files in, or
// empty: http(s), a host, a path, nothing a file name could not follow.
std::string RemoteUrlProblem(const std::string& url) {
    if (!IsRemoteId(url)) return "is not http(s)";
    if (url.find_first_of(" \t\r\n\"<>\\^`{|}") != std::string::npos ||
        std::any_of(url.begin(), url.end(), [](unsigned char c) { return c < 0x20 || c >= 0x7f; }))
        return "holds a blank, a control or another character a URL cannot hold";
    if (url.find_first_of("?#") != std::string::npos)
        return "has a query or fragment: it must be a folder the file names can follow";
    // A third slash is refused here because libcurl's parser tolerates it and would take the first
    // path segment as the host.
    const auto afterScheme = url.find("://") + 3;
    if (afterScheme >= url.size() || url[afterScheme] == '/') return "is not a valid URL with a host";
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
    char* host = nullptr;
    // libcurl allocates the host string, so both ways out release it with curl_free, which accepts
    // null when no host was obtained.
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK ||
        curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK || !host || !*host) {
        curl_free(host);
        return "is not a valid URL with a host";
    }
    curl_free(host);
    return {};
}

// Edits the options it is given: a remote URL that passes gets a final "/" if it lacks one, so
// later steps can append file names directly.
bool CheckOptions(ContentBuildOptions& o, std::string& error) {
    std::error_code ec;
    if (!fs::is_directory(o.sourceFolder, ec)) return Fail(error, "no content folder at " + o.sourceFolder);
    if (!IsValidVersionText(o.version))
        return Fail(error, "version \"" + o.version + "\" must be letters, digits, \".\", \"_\" or \"-\"");
    if (!o.remoteUrl.empty()) {
        if (std::string why = RemoteUrlProblem(o.remoteUrl); !why.empty())
            return Fail(error, "remote URL \"" + o.remoteUrl + "\" " + why);
        if (!o.remoteUrl.ends_with("/")) o.remoteUrl += "/";
    }
    return true;
}

}  // namespace

ContentBuildReport BuildContent(const ContentBuildOptions& given) {
    ContentBuildReport report;
    // A copy, because CheckOptions may change the remote URL and the caller's options are const.
    ContentBuildOptions o = given;
    std::vector<SourceFile> files;
    if (!CheckOptions(o, report.error)) {
        report.badOptions = true;
        return report;
    }
    if (!ReadSources(o.sourceFolder, files, report.error) || !FindReferences(files, report.error))
        return report;
    const fs::path out(o.outputFolder);
    ContentCatalog catalog;
    catalog.version = o.version;
    std::vector<PlannedBundle> plan = PlanBundles(files);
    if (!WriteBundles(plan, out / kBundleFolderName, o.remoteUrl, catalog, report.error)) return report;
    AddBundleDependencies(catalog);
    // Serialized only now, when bundle dependencies are in, and only once: the hash files must
    // cover exactly the bytes written to both json files.
    const std::string json = catalog.Serialize();
    const std::string stem = (out / ("catalog_" + o.version)).string();
    // The catalog also sits beside the bundles, so "<remote>Android/" serves
    // as a CustomRemoteUrl (catalogs and bundles side by side).
    const std::string besideBundles = (out / kBundleFolderName / ("catalog_" + o.version)).string();
    // settings.json comes last because its presence is what marks a folder as built content. In a
    // fresh output folder, a build stopped before this point is not taken for one.
    if (!WriteFileAtomic(stem + ".json", json, &report.error) ||
        !WriteFileAtomic(stem + ".hash", Sha256::Of(json) + "\n", &report.error) ||
        !WriteFileAtomic(besideBundles + ".json", json, &report.error) ||
        !WriteFileAtomic(besideBundles + ".hash", Sha256::Of(json) + "\n", &report.error) ||
        !WriteFileAtomic((out / kSettingsFileName).string(), MakeSettings(o.version, o.remoteUrl).Serialize(),
                         &report.error))
        return report;
    // The game's identity stays beside the built content, so a run of the
    // built root is the same game as a run of its source.
    const fs::path identity = fs::path(o.sourceFolder) / Application::kGameFileName;
    // A source folder without this file is accepted and nothing is copied; a file that is there
    // but cannot be read or written fails the build.
    if (std::error_code ec; fs::is_regular_file(identity, ec)) {
        std::optional<std::string> text = ReadWholeFile(identity.string(), &report.error);
        if (!text || !WriteFileAtomic((out / Application::kGameFileName).string(), *text, &report.error))
            return report;
    }
    report.ok = true;
    report.entries = catalog.entries.size();
    report.bundles = catalog.bundles.size();
    return report;
}

}  // namespace engine::content
