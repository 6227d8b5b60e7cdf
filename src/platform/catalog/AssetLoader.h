#pragma once
// Loading by key: where a key's bytes come from (a plain folder's file, or
// an entry of a bundle that may have to be downloaded first), the background
// read and decode, the main-thread build, and the table of loaded assets
// with their reference counts, and content scenes. Main thread; the work
// runs on the WorkQueue.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/catalog/AssetReaders.h"
#include "platform/catalog/BundleArchive.h"
#include "platform/catalog/Download.h"
#include "platform/catalog/Operation.h"
#include "platform/core/Ref.h"
#include "platform/core/Scene.h"

namespace engine {
class Context;
}

namespace engine::content {

// A bundle a load needs: a local file, downloaded into the cache first when
// `url` is set.
struct BundleSource {
    std::string primaryKey;
    std::string path;
    std::string url;
    std::int64_t size = 0;
    std::string hash;
};

// Downloads a bundle whose source has a url into its cache path, checked
// against its size and SHA-256. Background threads.
DownloadResult FetchBundle(const BundleSource& bundle, std::function<void(std::int64_t)> onBytes = nullptr);

struct EntrySource {
    std::string key;
    std::string filePath;               // a plain folder's file
    std::vector<BundleSource> bundles;  // the first holds the entry
};

class AssetLoader {
  public:
    static AssetLoader& Instance();
    // Stops the background work first: jobs read the archives this holds.
    ~AssetLoader();

    // A load of key as kind; loads of the same key and kind share one
    // operation (one more reference each) while it is referenced.
    std::shared_ptr<AssetOperation> Load(const std::string& key, AssetKind kind, int priority = 0);
    std::shared_ptr<SceneOperation> LoadScene(const std::string& key, LoadSceneMode mode, bool activateOnLoad,
                                              int priority);
    OperationPtr UnloadScene(const std::shared_ptr<SceneOperation>& scene, bool autoRelease);

    // Where the key's bytes come from, with every bundle location passed
    // through the hook. Nothing, with a reason naming the key, when unknown.
    // Against the catalog in use, or the one given (a staged update).
    std::optional<EntrySource> Resolve(const std::string& key, std::string* error,
                                       const struct ContentCatalog* catalog = nullptr) const;
    // A bundle's source: shipped or cached (no url), else the url to fetch.
    BundleSource ResolveBundle(const struct BundleRecord& record) const;

    // Closes archives that no loaded asset uses.
    std::size_t UnloadUnused() { return bundles_.DropUnused(); }
    std::size_t LoadedAssetCount() const { return loaded_.size(); }
    std::size_t OpenBundleCount() const { return bundles_.OpenCount(); }
    // Releases every load (their objects are destroyed) and closes archives.
    void Shutdown();

    friend class engine::Context;  // one per context (platform/core/Context.h)

  private:
    using CacheKey = std::pair<std::string, AssetKind>;
    using Chain = std::vector<CacheKey>;
    struct Decoded;

    AssetLoader() = default;
    std::shared_ptr<AssetOperation> LoadInChain(const std::string& key, AssetKind kind, int priority,
                                                Chain chain);
    // Background read and decode of the source, then OnDecoded on the main
    // thread. The job holds the operation weakly: only the main thread ever
    // frees an operation (and the engine objects in it).
    void ReadAndDecode(EntrySource source, AssetKind kind, int priority, std::weak_ptr<Operation> target,
                       Chain chain);
    void OnDecoded(const std::shared_ptr<Operation>& op, std::shared_ptr<Decoded> decoded,
                   const Chain& chain);
    void FailLoad(const std::shared_ptr<Operation>& op, const std::string& why);
    void BuildAsset(const std::shared_ptr<AssetOperation>& op, Decoded& decoded,
                    const std::vector<std::shared_ptr<AssetOperation>>& dependencies);
    void BuildScene(const std::shared_ptr<SceneOperation>& op, Decoded& decoded,
                    const std::vector<std::shared_ptr<AssetOperation>>& dependencies);
    // Loads the references, then calls done with them (failed ones included).
    void LoadReferences(const std::vector<AssetReference>& references, const Chain& chain,
                        std::function<void(std::vector<std::shared_ptr<AssetOperation>>)> done);
    GameObject* TemplateHolder();

    // Frees the dependencies of content scenes that are no longer loaded.
    void ForgetUnloadedScenes();

    std::map<CacheKey, std::shared_ptr<AssetOperation>> loaded_;
    std::vector<std::weak_ptr<SceneOperation>> scenes_;
    BundleCache bundles_;
    Ref<GameObject> templateHolder_;
};

// Keys are relative paths inside the content: no "..", no leading "/".
bool IsValidContentKey(std::string_view key);

}  // namespace engine::content
