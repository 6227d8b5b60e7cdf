/*
 * Forwards the public content calls to the singletons and functions that do the work, and keeps no
 * state of its own. Start-up and shutdown go to ContentRuntime, loads, scenes and unloading to
 * AssetLoader, and size queries and downloads to the DependencyDownload functions. Release and
 * IsValid act on the handle itself.
 */
#include "platform/catalog/ContentSystem.h"

#include "platform/catalog/AssetLoader.h"
#include "platform/catalog/CatalogUpdates.h"
#include "platform/catalog/ContentRuntime.h"
#include "platform/catalog/DependencyDownload.h"

namespace engine::content {

AsyncOperationPtr Initialize() {
    return ContentRuntime::Instance().Initialize();
}

bool IsInitialized() {
    return ContentRuntime::Instance().IsReady();
}

void Shutdown() {
    ContentRuntime::Instance().Shutdown();
}

// CheckForCatalogUpdates and UpdateCatalogs live in CatalogUpdates.cpp.

std::shared_ptr<SizeOperation> GetDownloadSizeAsync(const std::string& key) {
    return GetDownloadSize(key);
}

std::shared_ptr<DownloadOperation> DownloadDependenciesAsync(const std::string& key) {
    return DownloadDependencies(key);
}

bool HasKey(const std::string& key) {
    // Blocks until the start-up operation ends, so the key is looked up after it and not before.
    // The null argument drops the reason for a miss; an unknown key is simply false.
    if (!IsInitialized()) ContentRuntime::Instance().Initialize()->WaitForCompletion();
    return AssetLoader::Instance().Resolve(key, nullptr).has_value();
}

std::shared_ptr<AssetOperation> LoadAssetAsync(const std::string& key, AssetKind kind) {
    return AssetLoader::Instance().Load(key, kind);
}

std::shared_ptr<SceneOperation> LoadSceneAsync(const std::string& key, LoadSceneMode mode,
                                               bool activateOnLoad, int priority) {
    return AssetLoader::Instance().LoadScene(key, mode, activateOnLoad, priority);
}

OperationPtr UnloadSceneAsync(const std::shared_ptr<SceneOperation>& scene, bool autoReleaseHandle) {
    return AssetLoader::Instance().UnloadScene(scene, autoReleaseHandle);
}

bool Release(const OperationPtr& handle) {
    if (!handle || !handle->IsValid()) return false;
    handle->ReleaseOne();
    return true;
}

bool IsValid(const OperationPtr& handle) {
    return handle && handle->IsValid();
}

AsyncOperationPtr UnloadUnusedAssets() {
    AssetLoader::Instance().UnloadUnused();
    // UnloadUnused has returned by now, so the operation is completed before it is handed out and
    // a caller awaiting it goes on at once.
    auto op = std::make_shared<ManualOperation>();
    op->Complete();
    return op;
}

}  // namespace engine::content
