/*
 * Loads a build scene by name in a coroutine: the public call only starts the routine, which
 * checks the name, waits for the engine's load, logs the time it took and then hands the active
 * scene to the callback.
 */
#include "content/SceneManager.h"

#include <cmath>

#include "log/Log.h"
#include "platform/core/Debug.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"

namespace ZebFramework {

void SceneManager::LoadSceneAsync(const std::string& sceneName, SceneFunc func) {
    StartCoroutine(LoadScene(sceneName, std::move(func)));
}

engine::Scene* SceneManager::GetActiveScene() const {
    return engine::World::Instance().scenes().GetActiveScene();
}

// Both parameters are taken by value because the routine outlives the caller's arguments; a
// reference could dangle after the first suspension.
engine::Routine SceneManager::LoadScene(std::string sceneName, SceneFunc func) {
    Log::Instance().debugFormat("开始加载场景[{0}]...", {sceneName});
    engine::SceneList& scenes = engine::World::Instance().scenes();
    if (!scenes.HasBuildScene(sceneName)) {
        engine::Debug::LogError("Scene '" + sceneName +
                                "' couldn't be loaded because it has not been added to the build settings");
        co_return;
    }
    // The engine's clock, so a fixed-step run logs the same time every run.
    const double start = engine::Time::realtimeSinceStartup();
    co_await scenes.LoadSceneAsync(sceneName, engine::LoadSceneMode::Single);
    // Seconds are rounded to whole milliseconds: 1.2346 s is logged as 1235.
    const auto elapsedMs =
        static_cast<long long>(std::llround((engine::Time::realtimeSinceStartup() - start) * 1000.0));
    Log::Instance().debugFormat("场景[{0}]加载完成,间隔{1}毫秒", {sceneName, elapsedMs});
    if (func) func(GetActiveScene());
}

}  // namespace ZebFramework
