#pragma once
// Asset loading and reference tracking: how scripts and the script reader
// get content out of the content system. Every successful load is recorded
// under the asset's name and the script's group, so a screen or a level can
// drop what it loaded by name, by name and group, by group, or all at once.
// Also the synchronous text loads (script files) and content scenes.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Base.h"
#include "platform/catalog/AssetKind.h"
#include "platform/catalog/Operation.h"
#include "platform/core/Routine.h"
#include "platform/core/Scene.h"

namespace ZebFramework {

// One tracked (asset name, group) pair.
struct AssetRefInfo {
    std::string assetName;  // as the script gave it, without the folder prefix
    std::string groupName;
    std::int32_t refCount = 0;  // successful loads not yet released
    // The content handle of the first load; it stands for all later ones.
    std::shared_ptr<engine::content::Operation> handle;

    void IncreaseRef() { ++refCount; }
};

class ResourceManager : public ZebManager {
  public:
    // func(asset, assetName); called once, then released.
    using AssetFunc = std::function<void(engine::Object* asset, const std::string& assetName)>;
    // func(scene instance, location).
    using SceneFunc =
        std::function<void(const engine::content::SceneInstance& scene, const std::string& location)>;
    using DoneFunc = std::function<void()>;

    void LoadPrefabAsync(const std::string& groupName, const std::string& assetName, AssetFunc func);
    void LoadSpriteAsync(const std::string& groupName, const std::string& assetName, AssetFunc func);
    void LoadTextureAsync(const std::string& groupName, const std::string& assetName, AssetFunc func);
    void LoadMaterialAsync(const std::string& groupName, const std::string& assetName, AssetFunc func);
    void LoadShaderAsync(const std::string& groupName, const std::string& assetName, AssetFunc func);
    void LoadAudioAsync(const std::string& groupName, const std::string& assetName, AssetFunc func);
    void LoadFontAsync(const std::string& groupName, const std::string& assetName, AssetFunc func);
    void LoadRenderTextureAsync(const std::string& groupName, const std::string& assetName, AssetFunc func);
    void LoadPlayableAssetAsync(const std::string& groupName, const std::string& assetName, AssetFunc func);
    void LoadVideoClipAsync(const std::string& groupName, const std::string& assetName, AssetFunc func);
    void LoadRuntimeAnimatorControllerAsync(const std::string& groupName, const std::string& assetName,
                                            AssetFunc func);

    // Blocks until loaded; a key the content does not hold throws
    // std::runtime_error naming it. Nothing is recorded.
    std::string LoadTextContentSync(const std::string& assetName);
    std::vector<std::uint8_t> LoadTextBytesSync(const std::string& assetName);

    void LoadSceneAsync(const std::string& sceneName, SceneFunc func, engine::LoadSceneMode loadSceneMode);
    void UnloadAdditiveSceneAsync(DoneFunc func);

    void ReleaseAssetByName(const std::string& assetName,
                            const std::optional<std::string>& groupName = std::nullopt);
    void UnloadAssetByName(const std::string& assetName);
    void UnloadAssetsByGroup(const std::string& groupName);
    void UnloadAllAssets();
    void UnloadUnusedAssets();

    // Calls initOK at once: the content system needs no preparation here.
    void Initialize(const std::string& manifestName, DoneFunc initOK);
    void Initialize() {}

    // The content key of an asynchronous load, and of a synchronous one.
    static std::string AssetKey(const std::string& assetName);
    static std::string TextKey(const std::string& assetName);

    // Name -> records, at most one per group, in the order groups first loaded it.
    const std::map<std::string, std::vector<AssetRefInfo>>& AssetsDic() const { return m_AssetsDic; }
    // The last scene loaded additively.
    const std::shared_ptr<engine::content::SceneOperation>& AdditiveScene() const { return additiveScene; }

  private:
    void LoadAsync(engine::content::AssetKind kind, const std::string& groupName,
                   const std::string& assetName, AssetFunc func);
    engine::Routine LoadAssetRoutine(engine::content::AssetKind kind, std::string groupName,
                                     std::string assetName, AssetFunc func);
    engine::Routine LoadSceneRoutine(std::string sceneName, SceneFunc func, engine::LoadSceneMode mode);
    engine::Routine UnloadAdditiveSceneRoutine(DoneFunc func);
    void Record(const std::string& groupName, const std::string& assetName,
                const std::shared_ptr<engine::content::Operation>& handle);
    std::shared_ptr<engine::content::AssetOperation> LoadTextNow(const std::string& assetName);

    std::map<std::string, std::vector<AssetRefInfo>> m_AssetsDic;
    std::shared_ptr<engine::content::SceneOperation> additiveScene;
    std::chrono::steady_clock::time_point tStart;
};

}  // namespace ZebFramework
