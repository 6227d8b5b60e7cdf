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

// Exposes a scene handle whose getters go back to the handle on every read, so a script may keep
// the object after the scene is gone. Without a scene, name and path read as empty strings,
// buildIndex as -1, and handle and rootCount as 0. No getter raises an error for a missing scene,
// so scripts test isLoaded to tell an unloaded scene from one whose values happen to be the same.
void BindSceneInstance(Binder& b) {
    // The getters copy this helper into their captures. Each calls it once to test for a scene and
    // again to read from it, and keeps no pointer between reads.
    auto scene = [](const SceneInstance& s) { return s.scene(); };
    // The empty namespace makes the class a global name for scripts, while both managers are
    // registered under ZebFramework.
    b.Class<SceneInstance>("", "SceneInstance",
                           "A loaded scene; every member reads as empty once it is unloaded")
        .Property(
            "isLoaded", [](const SceneInstance& s) { return s.IsValid(); }, "Whether the scene is loaded")
        .Property(
            "name", [scene](const SceneInstance& s) { return scene(s) ? scene(s)->name() : std::string(); },
            "The scene's name")
        .Property(
            "path", [scene](const SceneInstance& s) { return scene(s) ? scene(s)->path() : std::string(); },
            "The scene's content path")
        .Property(
            "buildIndex", [scene](const SceneInstance& s) { return scene(s) ? scene(s)->buildIndex() : -1; },
            "The scene's index in the build, -1 when not in it")
        .Property(
            "handle", [scene](const SceneInstance& s) { return scene(s) ? scene(s)->handle() : 0; },
            "A number that identifies the loaded scene")
        .Property(
            "rootCount", [scene](const SceneInstance& s) { return scene(s) ? scene(s)->rootCount() : 0; },
            "Number of objects at the scene's root");
}

// Methods whose C++ signature suits scripts are bound by member pointer; LoadSceneAsync and
// Initialize go through lambdas that adapt their arguments. The quoted names are what scripts
// call, so a C++ method can be renamed by changing its pointer here while the string stays the
// same.
void BindResourceManager(Binder& b) {
    using R = ResourceManager;
    // Initialize is registered twice under one name: one form takes no arguments, the other a
    // manifest name and a completion function.
    b.Class<R>("ZebFramework", "ResourceManager", "Loads content by name and group, and releases it again")
        .Method("LoadPrefabAsync", &R::LoadPrefabAsync, "(group, name, function(asset, name))")
        .Method("LoadSpriteAsync", &R::LoadSpriteAsync,
                "(group, name, function(asset, name)): loads a sprite")
        .Method("LoadTextureAsync", &R::LoadTextureAsync,
                "(group, name, function(asset, name)): loads a 2D texture")
        .Method("LoadMaterialAsync", &R::LoadMaterialAsync,
                "(group, name, function(asset, name)): loads a material")
        .Method("LoadShaderAsync", &R::LoadShaderAsync,
                "(group, name, function(asset, name)): loads a shader")
        .Method("LoadAudioAsync", &R::LoadAudioAsync,
                "(group, name, function(asset, name)): loads an audio clip")
        .Method("LoadFontAsync", &R::LoadFontAsync, "(group, name, function(asset, name)): loads a font")
        .Method("LoadRenderTextureAsync", &R::LoadRenderTextureAsync,
                "(group, name, function(asset, name)): loads a render texture")
        .Method("LoadPlayableAssetAsync", &R::LoadPlayableAssetAsync,
                "(group, name, function(asset, name)): loads a timeline")
        .Method("LoadRuntimeAnimatorControllerAsync", &R::LoadRuntimeAnimatorControllerAsync,
                "(group, name, function(asset, name)): loads an animator controller")
        .Method("LoadVideoClipAsync", &R::LoadVideoClipAsync,
                "(group, name, function(asset, name)): loads a video clip")
        .Method("LoadTextContentSync", &R::LoadTextContentSync,
                "Text of a key; raises an error when it is missing")
        .Method("LoadTextBytesSync", &R::LoadTextBytesSync,
                "Bytes of a key; raises an error when it is missing")
        .Method(
            "LoadSceneAsync",
            [](R& r, const std::string& name, LuaFunction func, engine::LoadSceneMode mode) {
                // The script function is captured by value because this lambda's own parameters
                // are gone by the time an asynchronous load completes.
                r.LoadSceneAsync(
                    name,
                    [func](const SceneInstance& s, const std::string& where) {
                        // The handle arrives as a reference that belongs to the caller, so the
                        // script gets a shared copy of its own, which it can keep after this
                        // callback returns.
                        func.Call(std::make_shared<SceneInstance>(s), where);
                    },
                    mode);
            },
            "(name, function(scene, location), mode): 0 single, 1 additive")
        .Method("UnloadAdditiveSceneAsync", &R::UnloadAdditiveSceneAsync, "(function())")
        .Method("ReleaseAssetByName", &R::ReleaseAssetByName, "(name[, group])")
        .Method("UnloadAssetByName", &R::UnloadAssetByName,
                "(name): releases the asset as often as every group loaded it")
        .Method("UnloadAssetsByGroup", &R::UnloadAssetsByGroup,
                "(group): releases every asset of the group as often as it loaded them")
        .Method("UnloadAllAssets", &R::UnloadAllAssets,
                "Releases every asset, then frees what nothing references")
        .Method("UnloadUnusedAssets", &R::UnloadUnusedAssets, "Frees assets nothing references")
        .Method(
            "Initialize", [](R& r) { r.Initialize(); }, "Nothing to prepare; start-up calls it")
        .Method(
            "Initialize",
            [](R& r, const std::string& manifest, R::DoneFunc initOK) { r.Initialize(manifest, initOK); },
            "(manifestName, function()): calls it at once");
}

// Both methods turn the engine's scene pointer into a SceneInstance, so scripts meet the same
// scene type here as in ResourceManager's scene loading and never hold the raw pointer.
void BindSceneManager(Binder& b) {
    b.Class<SceneManager>("ZebFramework", "SceneManager", "Loads scenes of the application build by name")
        .Method(
            "LoadSceneAsync",
            [](SceneManager& m, const std::string& name, LuaFunction func) {
                // The wrapping lambda is never empty, so the callback test at the end of
                // SceneManager::LoadScene always passes for script calls. A name outside the build
                // ends the routine before that point, and the script function is then not called.
                m.LoadSceneAsync(name, [func](engine::Scene* active) {
                    // Scripts get one argument here, whereas the function given to
                    // ResourceManager's LoadSceneAsync also receives a location.
                    func.Call(std::make_shared<SceneInstance>(active));
                });
            },
            "(name, function(activeScene))")
        .Method(
            "GetActiveScene", [](const SceneManager& m) { return SceneInstance(m.GetActiveScene()); },
            "The scene objects are created in");
}

}  // namespace

// Single entry point for the content bindings. SceneInstance goes first because the two managers
// registered after it hand objects of that type to scripts.
void BindContent(Binder& b) {
    BindSceneInstance(b);
    BindResourceManager(b);
    BindSceneManager(b);
}

}  // namespace ZebFramework
