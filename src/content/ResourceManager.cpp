/*
 * Loads assets, texts and scenes from the content system and counts asset loads so that they can
 * be given back. The typed loaders all go through LoadAsync into one coroutine, which records a
 * successful load before it calls back. Records sit in m_AssetsDic by asset name, one per group,
 * and the release and unload methods turn their counts into content releases. Text loads bypass
 * the records and release their operation before returning. Of the scenes, only the last additive
 * one is kept, for UnloadAdditiveSceneAsync.
 */
#include "content/ResourceManager.h"

#include <stdexcept>
#include "core/Names.h"

#include "core/BuildConstants.h"
#include "log/Log.h"
#include "platform/catalog/ContentSystem.h"
#include "platform/catalog/TextAsset.h"
#include "platform/core/World.h"

namespace ZebFramework {

namespace content = engine::content;
using content::AssetKind;

namespace {

// One release call, made only while the content system still holds the asset.
void ReleaseTimes(AssetRefInfo& info, int times) {
    // Validity is checked before each call, because an earlier release in this loop may have been
    // the last one the handle had.
    for (int i = 0; i < times && content::IsValid(info.handle); ++i) content::Release(info.handle);
}

}  // namespace

std::string ResourceManager::AssetKey(const std::string& assetName) {
    return std::string(ZebConst::ShortResPath()) + "/" + assetName;
}

std::string ResourceManager::TextKey(const std::string& assetName) {
    // A name that already starts with "Assets/" is taken as a full key; anything else gets the
    // same folder prefix as an asynchronous load.
    return assetName.starts_with("Assets/") ? assetName : AssetKey(assetName);
}

void ResourceManager::LoadAsync(AssetKind kind, const std::string& groupName, const std::string& assetName,
                                AssetFunc func) {
    // The coroutine takes its strings and callback by value, since the caller's references may be
    // gone by the time it resumes.
    StartCoroutine(LoadAssetRoutine(kind, groupName, assetName, std::move(func)));
}

// clang-format off
void ResourceManager::LoadPrefabAsync(const std::string& g, const std::string& n, AssetFunc f) { LoadAsync(AssetKind::Prefab, g, n, std::move(f)); }
void ResourceManager::LoadSpriteAsync(const std::string& g, const std::string& n, AssetFunc f) { LoadAsync(AssetKind::Sprite, g, n, std::move(f)); }
void ResourceManager::LoadTextureAsync(const std::string& g, const std::string& n, AssetFunc f) { LoadAsync(AssetKind::Texture, g, n, std::move(f)); }
void ResourceManager::LoadMaterialAsync(const std::string& g, const std::string& n, AssetFunc f) { LoadAsync(AssetKind::Material, g, n, std::move(f)); }
void ResourceManager::LoadShaderAsync(const std::string& g, const std::string& n, AssetFunc f) { LoadAsync(AssetKind::Shader, g, n, std::move(f)); }
void ResourceManager::LoadAudioAsync(const std::string& g, const std::string& n, AssetFunc f) { LoadAsync(AssetKind::Audio, g, n, std::move(f)); }
void ResourceManager::LoadFontAsync(const std::string& g, const std::string& n, AssetFunc f) { LoadAsync(AssetKind::Font, g, n, std::move(f)); }
void ResourceManager::LoadRenderTextureAsync(const std::string& g, const std::string& n, AssetFunc f) { LoadAsync(AssetKind::RenderTexture, g, n, std::move(f)); }
void ResourceManager::LoadPlayableAssetAsync(const std::string& g, const std::string& n, AssetFunc f) { LoadAsync(AssetKind::Timeline, g, n, std::move(f)); }
void ResourceManager::LoadVideoClipAsync(const std::string& g, const std::string& n, AssetFunc f) { LoadAsync(AssetKind::Video, g, n, std::move(f)); }
void ResourceManager::LoadRuntimeAnimatorControllerAsync(const std::string& g, const std::string& n, AssetFunc f) { LoadAsync(AssetKind::AnimatorController, g, n, std::move(f)); }
// clang-format on

engine::Routine ResourceManager::LoadAssetRoutine(AssetKind kind, std::string groupName,
                                                  std::string assetName, AssetFunc func) {
    auto op = content::LoadAssetAsync(AssetKey(assetName), kind);
    // An operation that is already done is not awaited, so the routine goes on without suspending
    // here.
    if (!op->isDone()) co_await op;
    engine::Object* asset = op->Succeeded() ? op->Result() : nullptr;
    // A load that succeeds without an object counts as failed too. The callback is not called on
    // failure; the log line is the only sign.
    if (!asset) {
        Log::Instance().errorFormat("Asset加载失败:{0}", {assetName});
        content::Release(op);  // a failed load is not recorded, so nothing would release it
        co_return;
    }
    // Recorded before the callback runs, so the callback can already release the asset by name.
    Record(groupName, assetName, op);
    if (func) {
        func(asset, assetName);
        // Drops whatever the callback captured now, not when the coroutine's frame goes away.
        func = nullptr;
    }
}

// Repeated loads by one group share a record: two loads of one name by the same group leave one
// entry with refCount 2 and the first handle, while a load by another group adds a second entry
// with refCount 1.
void ResourceManager::Record(const std::string& groupName, const std::string& assetName,
                             const std::shared_ptr<content::Operation>& handle) {
    std::vector<AssetRefInfo>& list = m_AssetsDic[assetName];
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const AssetRefInfo& r) { return r.groupName == groupName; });
    if (it == list.end()) it = list.insert(list.end(), AssetRefInfo{assetName, groupName, 0, handle});
    it->IncreaseRef();
}

// The caller owns the returned operation and must release it once it has copied the data out. On
// failure it is released here, before the throw.
std::shared_ptr<content::AssetOperation> ResourceManager::LoadTextNow(const std::string& assetName) {
    const std::string key = TextKey(assetName);
    auto op = content::LoadAssetAsync(key, AssetKind::Text);
    op->WaitForCompletion();
    // An asset that loads but is not a text asset is treated as a failure as well.
    if (!op->Succeeded() || !op->ResultAs<engine::TextAsset>()) {
        // The error text is copied before the operation is released.
        std::string why = op->error();
        content::Release(op);
        throw std::runtime_error("cannot load \"" + key + "\": " + why);
    }
    return op;
}

std::string ResourceManager::LoadTextContentSync(const std::string& assetName) {
    auto op = LoadTextNow(assetName);
    // Copied before the release, after which the asset's text may no longer be there.
    std::string text(op->ResultAs<engine::TextAsset>()->text());
    content::Release(op);
    return text;
}

std::vector<std::uint8_t> ResourceManager::LoadTextBytesSync(const std::string& assetName) {
    auto op = LoadTextNow(assetName);
    // This refers to the asset's own storage, so the bytes are copied into out before the release.
    const std::string& bytes = op->ResultAs<engine::TextAsset>()->bytes();
    std::vector<std::uint8_t> out(bytes.begin(), bytes.end());
    content::Release(op);
    return out;
}

void ResourceManager::LoadSceneAsync(const std::string& sceneName, SceneFunc func,
                                     engine::LoadSceneMode loadSceneMode) {
    // Taken before the coroutine starts, so the logged time covers the whole wait.
    tStart = std::chrono::steady_clock::now();
    StartCoroutine(LoadSceneRoutine(sceneName, std::move(func), loadSceneMode));
}

engine::Routine ResourceManager::LoadSceneRoutine(std::string sceneName, SceneFunc func,
                                                  engine::LoadSceneMode mode) {
    Log::Instance().debugFormat("开始加载非build场景[{0}]...", {sceneName});
    const std::string location = AssetKey(sceneName);
    auto op = content::LoadSceneAsync(location, mode, true, 200);
    co_await op;
    // A failed scene load is released and logged, and func is not called.
    if (!op->Succeeded()) {
        Log::Instance().errorFormat("Scene加载失败:{0}", {location});
        content::Release(op);
        co_return;
    }
    if (mode == engine::LoadSceneMode::Additive) {
        // The operation is kept because unloading needs it later. The new scene is also made the
        // active one before func runs, so func already sees it as active. Scenes loaded in another
        // mode are not kept here.
        additiveScene = op;
        engine::World::Instance().scenes().SetActiveScene(op->Result().scene());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
    Log::Instance().debugFormat("非build场景[{0}]加载完成,间隔{1}秒", {sceneName, seconds});
    if (func) {
        // Unlike the asset callbacks, which get the short name, this one gets the full content
        // key.
        func(op->Result(), location);
        func = nullptr;
    }
}

void ResourceManager::UnloadAdditiveSceneAsync(DoneFunc func) {
    Log::Instance().debug("UnloadAdditiveSceneAsync");
    StartCoroutine(UnloadAdditiveSceneRoutine(std::move(func)));
}

engine::Routine ResourceManager::UnloadAdditiveSceneRoutine(DoneFunc func) {
    // A local copy of the handle, because another additive load may replace additiveScene while
    // this routine waits.
    auto scene = additiveScene;
    auto op = content::UnloadSceneAsync(scene, true);
    co_await op;
    // Cleared only if it is still the scene unloaded here; a scene loaded in the meantime stays
    // tracked.
    if (additiveScene == scene) additiveScene.reset();
    // Called once the wait is over, whether or not the unload succeeded.
    if (func) {
        func();
        func = nullptr;
    }
}

void ResourceManager::ReleaseAssetByName(const std::string& assetName,
                                         const std::optional<std::string>& groupName) {
    auto found = m_AssetsDic.find(assetName);
    if (found == m_AssetsDic.end()) return;
    std::vector<AssetRefInfo>& list = found->second;
    // Without a group the first record matches, which belongs to the group that loaded the asset
    // earliest among those still recorded.
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const AssetRefInfo& r) { return !groupName || r.groupName == *groupName; });
    if (it == list.end()) return;
    // The release comes first because erasing the record drops its handle. With refCount 2, the
    // first call leaves the record at 1 and the second erases it.
    ReleaseTimes(*it, 1);
    if (--it->refCount <= 0) list.erase(it);
}

void ResourceManager::UnloadAssetByName(const std::string& assetName) {
    auto found = m_AssetsDic.find(assetName);
    if (found == m_AssetsDic.end()) return;
    // Gives back every counted load of every group, so other groups lose their hold on the asset
    // too.
    for (AssetRefInfo& info : found->second) ReleaseTimes(info, info.refCount);
    // The name stays in the map with an empty list, which the other methods treat as nothing
    // loaded.
    found->second.clear();
}

void ResourceManager::UnloadAssetsByGroup(const std::string& groupName) {
    for (auto& [name, list] : m_AssetsDic) {
        // Record keeps at most one entry per group in a list, so one search for each name is
        // enough. Erasing changes only the list, so the loop over the map stays valid.
        auto it = std::find_if(list.begin(), list.end(),
                               [&](const AssetRefInfo& r) { return r.groupName == groupName; });
        if (it == list.end()) continue;
        ReleaseTimes(*it, it->refCount);
        list.erase(it);
    }
}

void ResourceManager::UnloadAllAssets() {
    for (auto& [name, list] : m_AssetsDic)
        for (AssetRefInfo& info : list) ReleaseTimes(info, info.refCount);
    // Cleared only after the releases, which need the handles and counts held in the records.
    m_AssetsDic.clear();
    UnloadUnusedAssets();
}

void ResourceManager::UnloadUnusedAssets() {
    content::UnloadUnusedAssets();
}

void ResourceManager::Initialize(const std::string& /*manifestName*/, DoneFunc initOK) {
    // The callback runs before Initialize returns, so whatever it relies on must be set up before
    // the call.
    if (initOK) initOK();
}

}  // namespace ZebFramework

// The typed accessor of the manager bases (core/Base.h).
ZebFramework::ResourceManager* ManagerAccess::ResManager() {
    return Cached(m_ResMgr, ScriptKit::ManagerName::Resource);
}
