#pragma once
// The content system's operations: each is an AsyncOperation (a routine can
// co_await it) with a status, an error text, its overall completion and,
// for downloads, the bytes fetched so far. Operations are shared handles
// with a reference count: every handle the system returns holds one
// reference, Release drops one, and the last one frees what the operation
// holds (an asset, a scene's dependencies). Main thread, except the
// download counters, which the transfer threads advance.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/catalog/AssetKind.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/core/Scene.h"

namespace engine {
class GameObject;
}  // namespace engine

namespace engine::content {

enum class OperationStatus { None = 0, Succeeded = 1, Failed = 2 };
const char* StatusName(OperationStatus status);

struct DownloadStatus {
    std::int64_t totalBytes = 0;
    std::int64_t downloadedBytes = 0;
    bool isDone = false;
    // Fraction of the bytes fetched; 1 once done when nothing was to fetch.
    float Percent() const;
};

class Operation : public AsyncOperation, public std::enable_shared_from_this<Operation> {
  public:
    explicit Operation(std::string description) : description_(std::move(description)) {}

    bool isDone() const override { return status_ != OperationStatus::None; }
    // Overall completion, 0 to 1.
    float progress() const override;
    OperationStatus status() const { return status_; }
    bool Succeeded() const { return status_ == OperationStatus::Succeeded; }
    // Why it failed; empty otherwise.
    const std::string& error() const { return error_; }
    virtual DownloadStatus downloadStatus() const { return {0, 0, isDone()}; }
    const std::string& description() const { return description_; }

    // False once every reference was released.
    bool IsValid() const { return references_ > 0; }
    int referenceCount() const { return references_; }

    // Blocks the main thread until done, doing the content work in place.
    void WaitForCompletion();
    // Runs on the main thread once done; at once when it is.
    void OnCompleted(std::function<void(Operation&)> callback);

    // ---- the content system's side ----
    void Succeed();
    void Fail(std::string error);
    void SetProgress(float p) { progress_ = p; }
    void Retain() { ++references_; }
    // Drops one reference; true when it was the last.
    bool ReleaseOne();

  protected:
    // The last reference is gone: free what the operation holds.
    virtual void OnReleased() {}

  private:
    void Finish(OperationStatus status);
    std::string description_;
    OperationStatus status_ = OperationStatus::None;
    std::string error_;
    std::atomic<float> progress_{0};
    int references_ = 1;
    std::vector<std::function<void(Operation&)>> completed_;
};
using OperationPtr = std::shared_ptr<Operation>;

template <class T>
class ValueOperation : public Operation {
  public:
    using Operation::Operation;
    const T& Result() const { return result_; }
    void SetResult(T value) { result_ = std::move(value); }

  private:
    T result_{};
};

// Catalog ids that have an update (check) or were updated (update).
using CatalogsOperation = ValueOperation<std::vector<std::string>>;
// Bytes still to download for a key.
using SizeOperation = ValueOperation<std::int64_t>;

class DownloadOperation : public Operation {
  public:
    using Operation::Operation;
    DownloadStatus downloadStatus() const override;
    // Transfer threads report here.
    void SetTotalBytes(std::int64_t bytes) { total_ = bytes; }
    void AddDownloaded(std::int64_t bytes) { downloaded_ += bytes; }

  private:
    std::atomic<std::int64_t> total_{0};
    std::atomic<std::int64_t> downloaded_{0};
};

// One loaded asset: the object, everything it owns (a sprite's texture, a
// prefab's object tree) and the assets it refers to. Loads of the same key
// and kind share one operation while it is referenced.
class AssetOperation : public Operation {
  public:
    AssetOperation(std::string key, AssetKind kind);
    ~AssetOperation() override;

    const std::string& key() const { return key_; }
    AssetKind kind() const { return kind_; }
    // The asset, or null (not loaded yet, failed, or released).
    Object* Result() const;
    template <class T>
    T* ResultAs() const {
        return dynamic_cast<T*>(Result());
    }

    // ---- the loader's side ----
    void Adopt(std::unique_ptr<Object> object, bool isResult);
    // A prefab: the root of the template tree (owned by the world).
    void SetTemplateRoot(GameObject* root);
    void AddDependency(std::shared_ptr<AssetOperation> dependency);
    // Runs when the last reference goes, before the asset is freed.
    void SetUnloadAction(std::function<void()> action) { unload_ = std::move(action); }
    // Keeps a resource (the bundle it came from) while the asset is loaded.
    void Hold(std::shared_ptr<const void> resource) { held_.push_back(std::move(resource)); }

  protected:
    void OnReleased() override;

  private:
    void FreeAll();
    std::string key_;
    AssetKind kind_;
    Object* result_ = nullptr;
    std::vector<std::unique_ptr<Object>> owned_;
    Ref<GameObject> templateRoot_;
    std::vector<std::shared_ptr<AssetOperation>> dependencies_;
    std::function<void()> unload_;
    std::vector<std::shared_ptr<const void>> held_;
};

// A content scene as loaded: null once the scene is unloaded.
class SceneInstance {
  public:
    SceneInstance() = default;
    explicit SceneInstance(Scene* scene);
    Scene* scene() const;
    bool IsValid() const { return scene() != nullptr; }
    friend bool operator==(const SceneInstance& a, const SceneInstance& b) { return a.scene() == b.scene(); }

  private:
    Scene* scene_ = nullptr;
    int handle_ = 0;
};

class SceneOperation : public Operation {
  public:
    SceneOperation(std::string key, LoadSceneMode mode, bool activateOnLoad);
    const std::string& key() const { return key_; }
    LoadSceneMode mode() const { return mode_; }
    const SceneInstance& Result() const { return instance_; }
    bool activateOnLoad() const { return activateOnLoad_; }

    // ---- the loader's side ----
    void SetResult(SceneInstance instance) { instance_ = instance; }
    void AddDependency(std::shared_ptr<AssetOperation> dependency) {
        dependencies_.push_back(std::move(dependency));
    }
    // Root objects left inactive until activation (activateOnLoad false).
    void SetPendingActivation(std::vector<std::pair<Ref<GameObject>, bool>> roots) {
        pending_ = std::move(roots);
    }
    // Activates the roots of a scene loaded with activateOnLoad false.
    void Activate();
    // The scene is gone (unloaded, or replaced by a single load): the assets
    // it referred to are released, the handle itself stays with its owner.
    void ReleaseDependencies();

  protected:
    void OnReleased() override;

  private:
    std::string key_;
    LoadSceneMode mode_;
    bool activateOnLoad_;
    SceneInstance instance_;
    std::vector<std::shared_ptr<AssetOperation>> dependencies_;
    std::vector<std::pair<Ref<GameObject>, bool>> pending_;
};

}  // namespace engine::content
