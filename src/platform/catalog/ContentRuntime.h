#pragma once
// The content system's state: how the content is served (a built content
// root with its catalog, or a plain folder), the runtime settings, the
// catalog in use and its hash, and initialisation. Main thread. The public
// face is ContentSystem.h.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/catalog/Catalog.h"
#include "platform/catalog/Operation.h"

namespace engine {
class Context;
}

namespace engine::content {

enum class ContentMode { Uninitialized, Initializing, Built, Folder, Failed };

class ContentRuntime {
  public:
    static ContentRuntime& Instance();

    // Starts initialisation once; later calls return the same operation.
    OperationPtr Initialize();
    ContentMode mode() const { return mode_; }
    bool IsReady() const { return mode_ == ContentMode::Built || mode_ == ContentMode::Folder; }
    // Why initialisation failed.
    const std::string& initError() const { return initError_; }
    // Runs fn once initialisation has ended, well or not (at once when it
    // has); starts it when nobody did.
    void WhenReady(std::function<void()> fn);

    const RuntimeSettings& settings() const { return settings_; }
    // The catalog in use (null when serving a plain folder) and its SHA-256.
    std::shared_ptr<const ContentCatalog> catalog() const { return catalog_; }
    const std::string& catalogHash() const { return catalogHash_; }
    // Puts a newer catalog in use; loads started later see it.
    void InstallCatalog(std::shared_ptr<const ContentCatalog> catalog, std::string hash);

    // An updated catalog that is downloaded and verified but not yet in use:
    // the download step fetches its bundles, and it is put in use only when
    // they are all complete (CatalogUpdates.h). `name` is its file stem.
    struct Staged {
        std::shared_ptr<const ContentCatalog> catalog;
        std::string hash;
        std::string name;
    };
    const Staged& staged() const { return staged_; }
    void Stage(Staged staged) { staged_ = std::move(staged); }
    void DropStaged() { staged_ = {}; }
    // What the download step resolves keys against: the staged catalog, else
    // the one in use.
    std::shared_ptr<const ContentCatalog> downloadCatalog() const {
        return staged_.catalog ? staged_.catalog : catalog_;
    }
    // The remote hash the last check saw, taken (once) by the update that
    // follows it, so a check and its update fetch the hash file once.
    void SetCheckedRemoteHash(std::string hash) { checkedRemoteHash_ = std::move(hash); }
    std::string TakeCheckedRemoteHash() { return std::exchange(checkedRemoteHash_, {}); }

    // Forgets everything (end of a run, between tests): releases loads,
    // stops the background work, and returns to uninitialised.
    void Shutdown();

    friend class engine::Context;  // one per context (platform/core/Context.h)

  private:
    ContentRuntime() = default;
    void Finish(ContentMode mode, std::string error);
    void StartBuiltInitialisation();
    void LoadCatalog(unsigned generation);

    ContentMode mode_ = ContentMode::Uninitialized;
    std::string initError_;
    std::shared_ptr<Operation> initOp_;
    std::vector<std::function<void()>> waiting_;
    RuntimeSettings settings_;
    std::shared_ptr<const ContentCatalog> catalog_;
    std::string catalogHash_;
    Staged staged_;
    std::string checkedRemoteHash_;
    unsigned generation_ = 0;  // bumped by Shutdown: late results of a previous run are dropped
};

// Where a cached catalog and its hash live, from the cached hash location
// as the hook gives it.
struct CachedCatalogFiles {
    std::string hashPath;
    std::string jsonPath;
};
CachedCatalogFiles CachedCatalogPaths(const RuntimeSettings& settings);

}  // namespace engine::content
