/*
 * Turns a content key into a loaded asset or scene in stages that hop between threads. Load and
 * LoadScene wait for the runtime, Resolve finds the file or bundles, and ReadAndDecode reads and
 * parses them in a WorkQueue job. The result is posted back to the main thread, where
 * LoadReferences loads what the document refers to before BuildAsset or BuildScene makes the
 * objects. The later stages hold the operation weakly and check it again, since it can be released
 * or finished meanwhile. The table loaded_ lets loads of the same key and kind share one
 * operation, and FailLoad takes a failed one out again.
 */
#include "platform/catalog/AssetLoader.h"

#include <algorithm>
#include <filesystem>

#include "platform/catalog/Catalog.h"
#include "platform/catalog/ContentPaths.h"
#include "platform/catalog/ContentRuntime.h"
#include "platform/catalog/DataAssets.h"
#include "platform/catalog/Download.h"
#include "platform/catalog/DownloadProgress.h"
#include "platform/catalog/FileIo.h"
#include "platform/catalog/Location.h"
#include "platform/catalog/ObjectTree.h"
#include "platform/catalog/WorkQueue.h"
#include "platform/core/Context.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace fs = std::filesystem;

namespace engine::content {

struct AssetLoader::Decoded {
    DecodedAsset asset;
    std::shared_ptr<BundleArchive> archive;
};

DownloadResult FetchBundle(const BundleSource& b, std::function<void(std::int64_t)> onBytes) {
    return DownloadToFile({b.url, b.path, b.size, b.hash, std::move(onBytes),
                           [] { return WorkQueue::Instance().Cancelled(); }});
}

namespace {

// Background: the entry's bytes, fetching missing bundles into the cache.
std::optional<std::string> ReadEntry(const EntrySource& s, BundleCache& cache,
                                     std::shared_ptr<BundleArchive>& archive, std::string* error) {
    // A plain file needs no archive, so `archive` stays null and BuildAsset later has nothing to
    // hold.
    if (!s.filePath.empty()) return ReadWholeFile(s.filePath, error);
    std::size_t missing = 0;
    std::int64_t bytes = 0;
    // Only bundles with a url count towards the batch. With sizes 10, 20 and 30 and the second
    // already on disk, it starts with 2 files and 40 bytes.
    for (const BundleSource& b : s.bundles) {
        if (b.url.empty()) continue;  // shipped or cached
        ++missing;
        bytes += b.size;
    }
    if (missing > 0) {
        DownloadBatch batch("bundles of \"" + s.key + "\"", missing, bytes);
        for (const BundleSource& b : s.bundles) {
            if (b.url.empty()) continue;
            DownloadResult r = FetchBundle(b, [&](std::int64_t n) { batch.AddBytes(n); });
            if (!r.ok) {
                *error = "download failed: " + r.error;
                batch.Finish(r.error);
                return std::nullopt;
            }
            batch.FileDone();
        }
        batch.Finish();
    }
    // Just the first bundle is opened, as it holds the entry; the others only have to be on disk
    // by now. The list must not be empty, because front() does not check.
    archive = cache.Open(s.bundles.front().path, error);
    if (!archive) return std::nullopt;
    return archive->Read(s.key, error);
}

Object* FindLoaded(const std::vector<std::shared_ptr<AssetOperation>>& loaded, const AssetReference& r) {
    for (auto& d : loaded)
        if (d->key() == r.key && d->kind() == r.kind) return d->Result();
    return nullptr;
}

// The first dependency that failed, as the reason the whole load fails.
std::string DependencyFailure(const std::string& key,
                              const std::vector<std::shared_ptr<AssetOperation>>& loaded) {
    for (auto& d : loaded)
        if (!d->Succeeded()) return "\"" + key + "\" needs \"" + d->key() + "\": " + d->error();
    return {};
}

void ReleaseAll(const std::vector<std::shared_ptr<AssetOperation>>& loaded) {
    for (auto& d : loaded) d->ReleaseOne();
}

}  // namespace

bool IsValidContentKey(std::string_view key) {
    if (key.empty() || key.front() == '/' || key.find('\\') != std::string_view::npos ||
        key.find('\0') != std::string_view::npos)
        return false;
    // Walks the segments between slashes. "a/../b" gives "a", then "..", and is refused, while
    // "a..b" is one segment and passes. After the last slash find returns npos, which min turns
    // into the end of the key, so the final segment is tested too.
    for (std::size_t at = 0; at <= key.size();) {
        std::size_t end = std::min(key.find('/', at), key.size());
        if (key.substr(at, end - at) == "..") return false;
        at = end + 1;
    }
    return true;
}

AssetLoader& AssetLoader::Instance() {
    WorkQueue::Instance();  // made first, so it is still there when this one goes
    return Context::Current().Get<AssetLoader>();
}

AssetLoader::~AssetLoader() {
    WorkQueue::Instance().Shutdown();
}

std::shared_ptr<AssetOperation> AssetLoader::Load(const std::string& key, AssetKind kind, int priority) {
    return LoadInChain(key, kind, priority, {});
}

std::shared_ptr<AssetOperation> AssetLoader::LoadInChain(const std::string& key, AssetKind kind, int priority,
                                                         Chain chain) {
    CacheKey cacheKey{key, kind};
    // The chain lists the loads that led here. If A refers to B and B back to A, the second
    // request for A arrives with the chain A, B and fails at once. The table lookup below would
    // instead return A's pending operation, leaving A and B waiting for each other. The failed
    // operation never enters loaded_.
    if (std::find(chain.begin(), chain.end(), cacheKey) != chain.end()) {
        auto op = std::make_shared<AssetOperation>(key, kind);
        op->Fail("\"" + key + "\" refers to itself through its references");
        return op;
    }
    if (auto it = loaded_.find(cacheKey); it != loaded_.end()) {
        it->second->Retain();
        return it->second;
    }
    auto op = std::make_shared<AssetOperation>(key, kind);
    loaded_[cacheKey] = op;
    // The entry may already belong to a newer load of the same key, after FailLoad dropped this
    // one, so it is erased only if it still points here. `raw` is compared and never dereferenced;
    // a shared pointer would make the operation own itself.
    op->SetUnloadAction([this, cacheKey, raw = op.get()] {
        if (auto it = loaded_.find(cacheKey); it != loaded_.end() && it->second.get() == raw)
            loaded_.erase(it);
    });
    // The chain is this call's own copy, so siblings do not see each other's keys: A may refer to
    // B and C that both refer to D without it counting as a cycle.
    chain.push_back(cacheKey);
    std::weak_ptr<Operation> weak = op;
    ContentRuntime::Instance().WhenReady([this, weak, priority, chain] {
        auto target = std::static_pointer_cast<AssetOperation>(weak.lock());
        if (!target || target->isDone()) return;
        std::string why;
        auto source = Resolve(target->key(), &why);
        if (!source) return FailLoad(target, why);
        ReadAndDecode(std::move(*source), target->kind(), priority, weak, chain);
    });
    WorkQueue::Instance().PumpWhilePending(op);
    return op;
}

void AssetLoader::ReadAndDecode(EntrySource source, AssetKind kind, int priority,
                                std::weak_ptr<Operation> target, Chain chain) {
    // A read that must fetch a bundle first is a transfer; the rest is local work.
    const bool fetches = std::any_of(source.bundles.begin(), source.bundles.end(),
                                     [](const BundleSource& b) { return !b.url.empty(); });
    // `fetches` is worked out before this call because the job takes `source` by move.
    WorkQueue::Instance().Submit(
        [this, source = std::move(source), kind, target, chain = std::move(chain)] {
            auto decoded = std::make_shared<Decoded>();
            std::string why;
            // bundles_ is the one member the job itself uses off the main thread. Decoding is
            // skipped when reading fails, so `why` keeps the reason from the stage that went
            // wrong.
            auto bytes = ReadEntry(source, bundles_, decoded->archive, &why);
            std::optional<DecodedAsset> asset;
            if (bytes) asset = DecodeAsset(kind, source.key, std::move(*bytes), &why);
            const bool ok = asset.has_value();
            if (ok) decoded->asset = std::move(*asset);
            // The objects made here are handed over whole: this thread keeps no reference.
            WorkQueue::Instance().PostToMain([this, target, chain, decoded = std::move(decoded), ok, why] {
                auto op = target.lock();
                if (!op || op->isDone()) return;
                if (!ok) return FailLoad(op, why);
                OnDecoded(op, decoded, chain);
            });
        },
        priority, fetches ? Lane::Network : Lane::Local);
}

// The table entry goes before Fail() is called, so a completion handler that loads the key again
// gets a fresh operation and not this failed one. Scene operations are not in the table, so for
// them the cast gives null and only the report remains.
void AssetLoader::FailLoad(const std::shared_ptr<Operation>& op, const std::string& why) {
    if (auto asset = std::dynamic_pointer_cast<AssetOperation>(op)) {
        // A failed load is not kept: the next load of the key tries again.
        auto it = loaded_.find(CacheKey{asset->key(), asset->kind()});
        if (it != loaded_.end() && it->second == asset) loaded_.erase(it);
    }
    Debug::LogWarning("Content " + op->description() + " failed: " + why);
    op->Fail(why);
}

void AssetLoader::OnDecoded(const std::shared_ptr<Operation>& op, std::shared_ptr<Decoded> decoded,
                            const Chain& chain) {
    std::weak_ptr<Operation> weak = op;
    LoadReferences(decoded->asset.references, chain, [this, weak, decoded](auto dependencies) {
        auto target = weak.lock();
        // The operation may have been released while its references loaded. Each reference was
        // counted for it by LoadInChain, so those counts must be given back here or the
        // dependencies would stay loaded.
        if (!target || !target->IsValid() || target->isDone()) {
            ReleaseAll(dependencies);
            if (target && !target->isDone()) target->Fail("released before it finished loading");
            return;
        }
        if (auto asset = std::dynamic_pointer_cast<AssetOperation>(target))
            BuildAsset(asset, *decoded, dependencies);
        else
            BuildScene(std::static_pointer_cast<SceneOperation>(target), *decoded, dependencies);
    });
}

// Requests the references first and fixes the count before attaching a handler, so one that
// completes at once cannot bring the count to zero early. With three references, `done` runs on
// the third completion, whether they succeeded or not; with none it runs before this returns.
// References load at priority 0 whatever their parent's priority.
void AssetLoader::LoadReferences(const std::vector<AssetReference>& references, const Chain& chain,
                                 std::function<void(std::vector<std::shared_ptr<AssetOperation>>)> done) {
    if (references.empty()) return done({});
    auto loaded = std::make_shared<std::vector<std::shared_ptr<AssetOperation>>>();
    for (const AssetReference& r : references) loaded->push_back(LoadInChain(r.key, r.kind, 0, chain));
    auto remaining = std::make_shared<std::size_t>(loaded->size());
    for (auto& d : std::vector(*loaded))
        d->OnCompleted([loaded, remaining, done](Operation&) {
            if (--*remaining == 0) done(*loaded);
        });
}

void AssetLoader::BuildAsset(const std::shared_ptr<AssetOperation>& op, Decoded& decoded,
                             const std::vector<std::shared_ptr<AssetOperation>>& dependencies) {
    std::string why = DependencyFailure(op->key(), dependencies);
    // Captures the caller's list by reference, so it must not be kept beyond this call.
    AssetResolver resolve = [&dependencies](const AssetReference& r) { return FindLoaded(dependencies, r); };
    const std::string name = AssetNameOf(op->key());
    if (why.empty()) {
        switch (op->kind()) {
            case AssetKind::Prefab: {
                GameObject* holder = TemplateHolder();
                auto built = BuildObjectTree(*decoded.asset.document, holder->scene(), holder->transform(),
                                             resolve, &why);
                if (built) {
                    built->root->SetActive(built->active);  // the holder keeps it asleep
                    op->SetTemplateRoot(built->root);
                }
                break;
            }
            case AssetKind::Material:
                op->Adopt(MakeMaterial(name, *decoded.asset.document, resolve, &why), true);
                break;
            case AssetKind::Shader:
                op->Adopt(MakeShader(name, *decoded.asset.document, &why), true);
                break;
            default:
                // Ready-made objects are handed over in order, with the flag true for the last,
                // which is the asset. A sprite comes as texture (false), then sprite (true).
                for (std::size_t i = 0; i < decoded.asset.objects.size(); ++i)
                    op->Adopt(std::move(decoded.asset.objects[i]), i + 1 == decoded.asset.objects.size());
        }
    }
    if (!why.empty() || !op->Result()) {
        ReleaseAll(dependencies);
        return FailLoad(op, why.empty() ? "\"" + op->key() + "\" gave no asset" : why);
    }
    // On success the references taken by LoadReferences pass to the operation instead of being
    // released. This and the archive are settled before Succeed(), so completion handlers see a
    // finished operation.
    for (auto& d : dependencies) op->AddDependency(d);
    if (decoded.archive) op->Hold(decoded.archive);
    op->Succeed();
}

// Scene loads are not shared: each call makes its own operation, even for the same key. The chain
// starts empty because a scene is not an entry of loaded_.
std::shared_ptr<SceneOperation> AssetLoader::LoadScene(const std::string& key, LoadSceneMode mode,
                                                       bool activateOnLoad, int priority) {
    auto op = std::make_shared<SceneOperation>(key, mode, activateOnLoad);
    std::weak_ptr<Operation> weak = op;
    ContentRuntime::Instance().WhenReady([this, weak, key, priority] {
        auto target = weak.lock();
        if (!target || target->isDone()) return;
        std::string why;
        auto source = Resolve(key, &why);
        if (!source) return FailLoad(target, why);
        // A scene file is an object tree document, read like a prefab's.
        ReadAndDecode(std::move(*source), AssetKind::Prefab, priority, weak, {});
    });
    WorkQueue::Instance().PumpWhilePending(op);
    return op;
}

void AssetLoader::BuildScene(const std::shared_ptr<SceneOperation>& op, Decoded& decoded,
                             const std::vector<std::shared_ptr<AssetOperation>>& dependencies) {
    if (std::string why = DependencyFailure(op->key(), dependencies); !why.empty()) {
        ReleaseAll(dependencies);
        return FailLoad(op, why);
    }
    AssetResolver resolve = [&dependencies](const AssetReference& r) { return FindLoaded(dependencies, r); };
    const JsonValue& doc = *decoded.asset.document;
    std::vector<std::pair<Ref<GameObject>, bool>> roots;
    SceneBuilder builder = [&](Scene& scene) {
        scene.set_path(op->key());
        // A root that cannot be built is logged and left out while the rest of the scene loads,
        // unlike a failed dependency, which fails the whole scene above.
        for (const JsonValue& node : doc.Items("roots")) {
            std::string why;
            auto built = BuildObjectTree(node, &scene, nullptr, resolve, &why);
            if (built)
                roots.emplace_back(built->root, built->active);
            else
                Debug::LogWarning("Scene \"" + op->key() + "\": " + why);
        }
    };
    Scene* scene = World::Instance().scenes().LoadScene(doc.StringOr("name", AssetNameOf(op->key())), builder,
                                                        op->mode());
    op->SetResult(SceneInstance(scene));
    // The roots and their own active flags go in before Activate() may run. Without activateOnLoad
    // they wait in the operation.
    op->SetPendingActivation(std::move(roots));
    if (op->activateOnLoad()) op->Activate();
    for (auto& d : dependencies) op->AddDependency(d);
    // Comes after the load, so that a scene it replaced gives up its dependencies now.
    ForgetUnloadedScenes();
    scenes_.push_back(op);
    op->Succeed();
}

void AssetLoader::ForgetUnloadedScenes() {
    // Keeps entries whose scene is still valid. An operation that outlived its scene frees its
    // dependencies and is dropped, and one already destroyed is just dropped.
    std::erase_if(scenes_, [](const std::weak_ptr<SceneOperation>& weak) {
        auto scene = weak.lock();
        if (scene && scene->Result().IsValid()) return false;
        if (scene) scene->ReleaseDependencies();
        return true;
    });
}

OperationPtr AssetLoader::UnloadScene(const std::shared_ptr<SceneOperation>& scene, bool autoRelease) {
    auto op = std::make_shared<Operation>("unload scene");
    if (!scene || !scene->Result().IsValid()) {
        op->Fail("the scene is not loaded");
        return op;
    }
    // Scenes unload between frames, as engines do, never inside the caller.
    WorkQueue::Instance().PostToMain([op, scene, autoRelease] {
        // Looked up again because the scene may have gone since the check above. Dependencies are
        // released after the unload, while nothing in the scene uses them any more, and even if
        // the unload reports false. ForgetUnloadedScenes can later call ReleaseDependencies() on
        // the same operation, so that call must bear repeating.
        Scene* s = scene->Result().scene();
        bool unloaded = s && World::Instance().scenes().UnloadScene(s);
        scene->ReleaseDependencies();
        if (autoRelease) scene->ReleaseOne();
        if (unloaded)
            op->Succeed();
        else
            op->Fail("the scene is not loaded");
    });
    WorkQueue::Instance().PumpWhilePending(op);
    return op;
}

GameObject* AssetLoader::TemplateHolder() {
    if (GameObject* holder = templateHolder_.get()) return holder;
    // Templates sit under an inactive object that survives scene loads, so
    // their components never wake and lookups by name never find them.
    GameObject* holder =
        GameObject::Create("[Content Templates]", World::Instance().scenes().DontDestroyOnLoadScene());
    holder->SetActive(false);
    templateHolder_ = holder;
    return holder;
}

// The key is checked first because folder mode joins it straight onto a path. That mode has no
// catalog, so `given` is ignored there. `error` may be null.
std::optional<EntrySource> AssetLoader::Resolve(const std::string& key, std::string* error,
                                                const ContentCatalog* given) const {
    auto fail = [&](std::string why) -> std::optional<EntrySource> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    if (!IsValidContentKey(key)) return fail("\"" + key + "\" is not a valid content key");
    ContentRuntime& runtime = ContentRuntime::Instance();
    if (!runtime.IsReady())
        return fail("the content system is not initialised" +
                    (runtime.initError().empty() ? std::string() : ": " + runtime.initError()));
    if (runtime.mode() == ContentMode::Folder) {
        std::string path = PlainContentFolder() + "/" + key;
        std::error_code ec;
        if (!fs::is_regular_file(path, ec)) return fail("No content for key \"" + key + "\"");
        return EntrySource{key, path, {}};
    }
    // Held in a local so that the catalog in use stays alive while its records are read.
    auto inUse = runtime.catalog();
    const ContentCatalog* catalog = given ? given : inUse.get();
    if (!catalog || !catalog->FindEntry(key))
        return fail("Content key \"" + key + "\" is not in the catalog");
    EntrySource source{key, {}, {}};
    for (const BundleRecord* record : catalog->BundlesFor(key))
        source.bundles.push_back(ResolveBundle(*record));
    return source;
}

// The id is judged after the hook has changed it, so a hook can turn a local bundle into a remote
// one or the reverse. A local path is returned without checking that the file exists.
BundleSource AssetLoader::ResolveBundle(const BundleRecord& record) const {
    const std::string id = TransformInternalId(record.ToLocation());
    BundleSource b{record.primaryKey, {}, {}, record.size, record.hash};
    if (!IsRemoteId(id)) {
        b.path = LocalPath(id);
        return b;
    }
    // Downloaded bundles are kept by name; the name changes with the content.
    b.path = BundleCacheFolder() + "/" + record.primaryKey;
    std::error_code ec;
    // A cached file counts only at its full size: 600 bytes of a 1000-byte record leave the url
    // set, and the bundle is fetched again. The hash is not compared here. `!ec` stands last
    // because file_size sets it.
    const bool cached = fs::is_regular_file(b.path, ec) &&
                        static_cast<std::int64_t>(fs::file_size(b.path, ec)) == record.size && !ec;
    if (!cached) b.url = id;
    return b;
}

// The table is moved out first because releasing an operation can run its unload action, which
// erases from loaded_ and would upset the loop. Pending loads are failed before their references
// go, so waiters hear of it. An operation already freed as another's dependency is skipped by the
// IsValid() test. Archives are cleared last, after the loads that use them.
void AssetLoader::Shutdown() {
    auto loaded = std::move(loaded_);
    loaded_.clear();
    for (auto& [key, op] : loaded) {
        if (!op->isDone()) op->Fail("the content system shut down");
        while (op->IsValid()) op->ReleaseOne();
    }
    scenes_.clear();
    if (GameObject* holder = templateHolder_.get()) World::Instance().DestroyImmediate(holder);
    templateHolder_.reset();
    bundles_.Clear();
}

}  // namespace engine::content
