#pragma once
// The content catalog and bundle system, as the framework reaches it.
//
// Content is served from a built content root (settings.json, a catalog,
// bundles; see ContentPaths.h and docs/content-format.md) or, without one,
// from the application data folder as a plain folder (key = path below it).
// Every operation is an AsyncOperation (co_await it in a routine, or
// WaitForCompletion on the main thread) with status, error, progress and,
// for downloads, bytes. Operations are reference-counted handles: each
// returned handle holds one reference and Release drops it; the last
// release of a load unloads its asset. Main thread.
//
//   auto op = engine::content::LoadAssetAsync<engine::Texture2D>("Assets/Res/UI/icon.png");
//   co_await op;
//   if (op->Succeeded()) use(op->ResultAs<engine::Texture2D>());
//   engine::content::Release(op);
#include <memory>
#include <string>
#include <vector>

#include "platform/catalog/AssetKind.h"
#include "platform/catalog/ContentPaths.h"
#include "platform/catalog/Location.h"
#include "platform/catalog/Operation.h"
#include "platform/core/Routine.h"
#include "platform/core/Scene.h"

namespace engine::content {

// Starts the initialisation: settings and the catalog in use (the cached
// one when it is whole, else the shipped one). Done at once for a plain
// folder. Later calls return the same operation. Loads started before it
// ends wait for it.
AsyncOperationPtr Initialize();
bool IsInitialized();
// Releases every load, stops the background work and forgets the catalog
// (end of a run, between tests). The location hook stays installed.
void Shutdown();

// Ids of catalogs whose remote hash differs from the catalog in use.
std::shared_ptr<CatalogsOperation> CheckForCatalogUpdates();
// Downloads those catalogs into the cache and puts them in use.
std::shared_ptr<CatalogsOperation> UpdateCatalogs(std::vector<std::string> catalogIds = {});

// Bytes of the key's bundles not shipped and not yet cached.
std::shared_ptr<SizeOperation> GetDownloadSizeAsync(const std::string& key);
// Fetches those bundles into the cache.
std::shared_ptr<DownloadOperation> DownloadDependenciesAsync(const std::string& key);

// Whether the content in use holds the key (a file of the plain folder, an
// entry of the catalog); waits for the initialisation.
bool HasKey(const std::string& key);
// Loads the asset of a key as a kind. An asset already loaded is shared
// (one more reference) and done at once.
std::shared_ptr<AssetOperation> LoadAssetAsync(const std::string& key, AssetKind kind);
template <class T>
std::shared_ptr<AssetOperation> LoadAssetAsync(const std::string& key) {
    return LoadAssetAsync(key, AssetKindOf<T>::value);
}
// Loads a content scene (a JSON object tree) through the engine's scene
// list. With activateOnLoad false the roots stay inactive until Activate().
// Higher priorities are read and decoded first.
std::shared_ptr<SceneOperation> LoadSceneAsync(const std::string& key,
                                               LoadSceneMode mode = LoadSceneMode::Single,
                                               bool activateOnLoad = true, int priority = 100);
// Unloads the scene between frames; the scene's handle is released when
// autoReleaseHandle.
OperationPtr UnloadSceneAsync(const std::shared_ptr<SceneOperation>& scene, bool autoReleaseHandle = true);

// Drops one reference; false when the handle was no longer valid.
bool Release(const OperationPtr& handle);
bool IsValid(const OperationPtr& handle);
// Closes bundle archives that no loaded asset uses.
AsyncOperationPtr UnloadUnusedAssets();

}  // namespace engine::content
