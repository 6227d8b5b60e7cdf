/*
 * Brings the content system from uninitialised to built, folder or failed mode, and back through
 * Shutdown. Without settings.json the start ends at once in folder mode. Otherwise work alternates
 * between threads: a background job reads the settings and finishes a pending commit, the main
 * thread resolves the catalog paths, a second job reads the catalog, and the main thread installs
 * it. Members change only on the main thread; jobs work on copies and post their results back.
 * Each posted result carries the generation it began under and is dropped if Shutdown has run
 * since.
 */
#include "platform/catalog/ContentRuntime.h"

#include <filesystem>
#include <optional>
#include <set>
#include <vector>

#include "platform/catalog/AssetLoader.h"
#include "platform/catalog/CatalogUpdates.h"
#include "platform/catalog/ContentPaths.h"
#include "platform/catalog/Download.h"
#include "platform/catalog/FileIo.h"
#include "platform/catalog/Sha256.h"
#include "platform/catalog/WorkQueue.h"
#include "platform/core/Context.h"
#include "platform/core/Debug.h"

namespace engine::content {

namespace {

// The hash is the SHA-256 of the json text the catalog was parsed from, whether it came from the
// cache or was shipped.
struct LoadedCatalog {
    std::shared_ptr<const ContentCatalog> catalog;
    std::string hash;
};

// Needed because the builder ends its hash files with a newline, which would make the comparison
// with a computed hash fail.
std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

// The downloaded catalog, when both files are there and agree.
std::optional<LoadedCatalog> ReadCachedCatalog(const CachedCatalogFiles& files, std::string& why) {
    // An empty path means the settings list no cached hash location. Like a missing hash file, it
    // leaves why empty, so LoadCatalog falls back to the shipped catalog without a warning.
    if (files.hashPath.empty()) return std::nullopt;
    auto hash = ReadWholeFile(files.hashPath);
    if (!hash) return std::nullopt;  // nothing cached under this version: not a problem
    // From here on a hash file exists, so a missing, mismatched or unparsable json counts as a
    // problem and its reason goes into why.
    auto json = ReadWholeFile(files.jsonPath, &why);
    if (!json) return std::nullopt;
    std::string expected = Trimmed(*hash);
    if (Sha256::Of(*json) != expected) {
        why = files.jsonPath + " does not match its hash";
        return std::nullopt;
    }
    auto catalog = ContentCatalog::Parse(*json, &why);
    if (!catalog) return std::nullopt;
    return LoadedCatalog{std::make_shared<const ContentCatalog>(std::move(*catalog)), expected};
}

std::optional<LoadedCatalog> ReadShippedCatalog(const std::string& path, std::string& why) {
    auto json = ReadWholeFile(path, &why);
    if (!json) return std::nullopt;
    auto catalog = ContentCatalog::Parse(*json, &why);
    if (!catalog) {
        why = path + ": " + why;
        return std::nullopt;
    }
    return LoadedCatalog{std::make_shared<const ContentCatalog>(std::move(*catalog)), Sha256::Of(*json)};
}

// Removes downloaded bundles that neither the catalog in use nor any catalog
// kept in the cache (committed or staged) names: older versions' bundles
// that nothing will load again. A catalog there that cannot be read leaves
// everything as it is.
void RemoveUnnamedBundles(const ContentCatalog& inUse, const std::string& inUsePath,
                          const std::vector<std::string>& catalogFolders, const std::string& bundleFolder) {
    namespace fs = std::filesystem;
    std::set<std::string, std::less<>> named;
    auto add = [&](const ContentCatalog& catalog) {
        for (const auto& [name, record] : catalog.bundles) named.insert(name);
    };
    add(inUse);
    for (const std::string& folder : catalogFolders) {
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path& path = it->path();
            // The catalog in use was added above and need not be read again. When the shipped
            // catalog is in use, inUsePath is empty and matches nothing, so every cached json is
            // read.
            if (path.extension() != ".json" || path == fs::path(inUsePath)) continue;
            std::string why;
            auto json = ReadWholeFile(path.string(), &why);
            auto catalog = json ? ContentCatalog::Parse(*json, &why) : std::nullopt;
            if (!catalog) return;
            add(*catalog);
        }
    }
    RemoveUnusedDownloads(bundleFolder, [&](const std::string& name) { return named.contains(name); });
}

}  // namespace

ContentRuntime& ContentRuntime::Instance() {
    WorkQueue::Instance();  // made first, so it outlives the runtime at exit
    return Context::Current().Get<ContentRuntime>();
}

// The json path is the hash path with its ending swapped: "catalog_1.2.hash" gives
// "catalog_1.2.json". Both are empty when the settings hold no cached hash location.
CachedCatalogFiles CachedCatalogPaths(const RuntimeSettings& settings) {
    const CatalogLocationRecord* record = settings.Find(kCachedHashKey);
    if (!record) return {};
    std::string hashPath = LocalPath(TransformInternalId(record->ToLocation()));
    std::string jsonPath = hashPath;
    if (jsonPath.ends_with(".hash")) jsonPath.replace(jsonPath.size() - 5, 5, ".json");
    return {hashPath, jsonPath};
}

OperationPtr ContentRuntime::Initialize() {
    // Holds after a failure too: the failed operation is returned again until Shutdown clears it.
    if (initOp_) return initOp_;
    initOp_ = std::make_shared<Operation>("initialise content");
    mode_ = ContentMode::Initializing;
    if (!HasBuiltContent()) {
        // Folder mode finishes before this function returns, so the operation is already complete
        // and waiting callbacks have already run.
        Finish(ContentMode::Folder, {});
        return initOp_;
    }
    StartBuiltInitialisation();
    WorkQueue::Instance().PumpWhilePending(initOp_);
    return initOp_;
}

void ContentRuntime::StartBuiltInitialisation() {
    const std::string settingsPath = RuntimePath() + "/" + kSettingsFileName;
    // The job below uses these by position: the first is the catalog folder and the second the
    // bundle folder.
    const std::vector<std::string> caches{CatalogCacheFolder(), BundleCacheFolder(),
                                          StagedCatalogFolder(CatalogCacheFolder())};
    const unsigned generation = generation_;
    WorkQueue::Instance().Submit([this, settingsPath, caches, generation] {
        std::string why;
        std::optional<RuntimeSettings> settings;
        if (auto text = ReadWholeFile(settingsPath, &why)) settings = RuntimeSettings::Parse(*text, &why);
        for (auto& folder : caches) RemoveStaleTemporaries(folder);
        // A commit cut short by the end of the process is finished first, so
        // the catalog read below is whole.
        std::string commitProblem;
        // A failure here does not stop the start. It is logged on the main thread, and loading
        // goes on with whatever catalog can be read.
        FinishCatalogCommit(caches[0], caches[1], &commitProblem);
        WorkQueue::Instance().PostToMain(
            [this, generation, settingsPath, settings = std::move(settings), why, commitProblem]() mutable {
                // Compared on the main thread, where Shutdown also changes it, so no lock is
                // needed and nothing can slip in between the check and the assignments below.
                if (generation != generation_) return;
                if (!commitProblem.empty())
                    Debug::LogWarning("Catalog update not finished: " + commitProblem);
                if (!settings) return Finish(ContentMode::Failed, settingsPath + ": " + why);
                settings_ = std::move(*settings);
                LoadCatalog(generation);
            });
    });
}

void ContentRuntime::LoadCatalog(unsigned generation) {
    // Locations pass the hook here, on the main thread, before the reads.
    CachedCatalogFiles cached = CachedCatalogPaths(settings_);
    const CatalogLocationRecord* local = settings_.Find(kLocalCatalogKey);
    std::string shipped = local ? LocalPath(TransformInternalId(local->ToLocation())) : std::string();
    std::vector<std::string> catalogFolders{CatalogCacheFolder(), StagedCatalogFolder(CatalogCacheFolder())};
    WorkQueue::Instance().Submit([this, cached, shipped, catalogFolders, bundles = BundleCacheFolder(),
                                  generation] {
        std::string cacheProblem, why;
        // The cached catalog wins when it is whole; the shipped one is read only if it is not. The
        // two reasons are kept apart, since a bad cache is only a warning while a bad shipped
        // catalog after it fails the start.
        auto loaded = ReadCachedCatalog(cached, cacheProblem);
        const bool fromCache = loaded.has_value();
        if (!loaded) loaded = ReadShippedCatalog(shipped, why);
        // Nothing loads before the start is over, so no bundle is open.
        if (loaded)
            RemoveUnnamedBundles(*loaded->catalog, fromCache ? cached.jsonPath : std::string(),
                                 catalogFolders, bundles);
        WorkQueue::Instance().PostToMain([this, generation, loaded = std::move(loaded), cacheProblem, why] {
            if (generation != generation_) return;
            if (!cacheProblem.empty()) Debug::LogWarning("Cached catalog not used: " + cacheProblem);
            if (!loaded) return Finish(ContentMode::Failed, "no catalog: " + why);
            // Must come before Finish, whose callbacks may ask for the catalog straight away.
            InstallCatalog(loaded->catalog, loaded->hash);
            Finish(ContentMode::Built, {});
        });
    });
}

// Sets the mode and error before completing the operation, so code that runs on completion sees
// the final state. A start that fails still runs the waiting callbacks; they have to check the
// mode themselves.
void ContentRuntime::Finish(ContentMode mode, std::string error) {
    mode_ = mode;
    initError_ = std::move(error);
    if (mode == ContentMode::Failed) {
        Debug::LogError("Content system initialisation failed: " + initError_);
        initOp_->Fail(initError_);
    } else {
        initOp_->Succeed();
    }
    // The list is moved out first, so a callback may call back into this class without disturbing
    // the loop. A WhenReady call made from one runs its function at once, as the mode is already
    // final.
    auto waiting = std::move(waiting_);
    for (auto& fn : waiting) fn();
}

void ContentRuntime::WhenReady(std::function<void()> fn) {
    if (mode_ != ContentMode::Uninitialized && mode_ != ContentMode::Initializing) return fn();
    // Queued before Initialize, because in folder mode that call finishes the start and runs the
    // queue before it returns.
    waiting_.push_back(std::move(fn));
    Initialize();
}

// Replaces only this object's reference; code still holding the earlier catalog's shared pointer
// keeps that one alive.
void ContentRuntime::InstallCatalog(std::shared_ptr<const ContentCatalog> catalog, std::string hash) {
    catalog_ = std::move(catalog);
    catalogHash_ = std::move(hash);
}

void ContentRuntime::Shutdown() {
    // Loads waiting for initialisation learn that it will not come.
    if (mode_ == ContentMode::Initializing) Finish(ContentMode::Failed, "the content system shut down");
    // Makes results from the ended run stale: a job begun at generation 0 finds 1 and does
    // nothing. The counter is not reset with the other members below, or an old result could match
    // a new run.
    ++generation_;
    AssetLoader::Instance().Shutdown();
    WorkQueue::Instance().Shutdown();
    // Clearing the operation is what lets the next Initialize start afresh instead of returning
    // the old one.
    initOp_.reset();
    waiting_.clear();
    mode_ = ContentMode::Uninitialized;
    initError_.clear();
    settings_ = RuntimeSettings{};
    catalog_.reset();
    catalogHash_.clear();
    staged_ = {};
    checkedRemoteHash_.clear();
}

}  // namespace engine::content
