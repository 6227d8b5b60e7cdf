// Script exposure of the content managers: short glue, names as the scripts
// know them. Completion functions are called once and then dropped.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "content/ResourceManager.h"
#include "content/SceneManager.h"
#include "content/bind_content.h"
#include "platform/catalog/Operation.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/lua/Binder.h"

namespace ZebFramework {

using engine::content::SceneInstance;
using engine::lua::Binder;
using engine::lua::LuaFunction;

namespace {

void BindSceneInstance(Binder& b) {
    auto scene = [](const SceneInstance& s) { return s.scene(); };
    b.Class<SceneInstance>("", "SceneInstance",
                           "A loaded scene; every member reads as empty once it is unloaded")
        .Property("isLoaded", [](const SceneInstance& s) { return s.IsValid(); })
        .Property("name",
                  [scene](const SceneInstance& s) { return scene(s) ? scene(s)->name() : std::string(); })
        .Property("path",
                  [scene](const SceneInstance& s) { return scene(s) ? scene(s)->path() : std::string(); })
        .Property("buildIndex",
                  [scene](const SceneInstance& s) { return scene(s) ? scene(s)->buildIndex() : -1; })
        .Property("handle", [scene](const SceneInstance& s) { return scene(s) ? scene(s)->handle() : 0; })
        .Property("rootCount",
                  [scene](const SceneInstance& s) { return scene(s) ? scene(s)->rootCount() : 0; });
}

void BindResourceManager(Binder& b) {
    using R = ResourceManager;
    b.Class<R>("ZebFramework", "ResourceManager", "Loads content by name and group, and releases it again")
        .Method("LoadPrefabAsync", &R::LoadPrefabAsync, "(group, name, function(asset, name))")
        .Method("LoadSpriteAsync", &R::LoadSpriteAsync)
        .Method("LoadTextureAsync", &R::LoadTextureAsync)
        .Method("LoadMaterialAsync", &R::LoadMaterialAsync)
        .Method("LoadShaderAsync", &R::LoadShaderAsync)
        .Method("LoadAudioAsync", &R::LoadAudioAsync)
        .Method("LoadFontAsync", &R::LoadFontAsync)
        .Method("LoadRenderTextureAsync", &R::LoadRenderTextureAsync)
        .Method("LoadPlayableAssetAsync", &R::LoadPlayableAssetAsync)
        .Method("LoadRuntimeAnimatorControllerAsync", &R::LoadRuntimeAnimatorControllerAsync)
        .Method("LoadVideoClipAsync", &R::LoadVideoClipAsync)
        .Method("LoadTextContentSync", &R::LoadTextContentSync,
                "Text of a key; raises an error when it is missing")
        .Method("LoadTextBytesSync", &R::LoadTextBytesSync,
                "Bytes of a key; raises an error when it is missing")
        .Method(
            "LoadSceneAsync",
            [](R& r, const std::string& name, LuaFunction func, engine::LoadSceneMode mode) {
                r.LoadSceneAsync(
                    name,
                    [func](const SceneInstance& s, const std::string& where) {
                        func.Call(std::make_shared<SceneInstance>(s), where);
                    },
                    mode);
            },
            "(name, function(scene, location), mode): 0 single, 1 additive")
        .Method("UnloadAdditiveSceneAsync", &R::UnloadAdditiveSceneAsync, "(function())")
        .Method("ReleaseAssetByName", &R::ReleaseAssetByName, "(name[, group])")
        .Method("UnloadAssetByName", &R::UnloadAssetByName)
        .Method("UnloadAssetsByGroup", &R::UnloadAssetsByGroup)
        .Method("UnloadAllAssets", &R::UnloadAllAssets)
        .Method("UnloadUnusedAssets", &R::UnloadUnusedAssets)
        .Method("Initialize", [](R& r) { r.Initialize(); })
        .Method(
            "Initialize",
            [](R& r, const std::string& manifest, R::DoneFunc initOK) { r.Initialize(manifest, initOK); },
            "(manifestName, function()): calls it at once");
}

void BindSceneManager(Binder& b) {
    b.Class<SceneManager>("ZebFramework", "SceneManager", "Loads scenes of the application build by name")
        .Method(
            "LoadSceneAsync",
            [](SceneManager& m, const std::string& name, LuaFunction func) {
                m.LoadSceneAsync(name, [func](engine::Scene* active) {
                    func.Call(std::make_shared<SceneInstance>(active));
                });
            },
            "(name, function(activeScene))")
        .Method("GetActiveScene", [](const SceneManager& m) { return SceneInstance(m.GetActiveScene()); });
}

}  // namespace

void BindContent(Binder& b) {
    BindSceneInstance(b);
    BindResourceManager(b);
    BindSceneManager(b);
}

}  // namespace ZebFramework
