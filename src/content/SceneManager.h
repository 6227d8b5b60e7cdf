#pragma once
// Loads scenes that are part of the application build, by name.
#include <functional>
#include <string>

#include "core/Base.h"
#include "platform/core/Routine.h"
#include "platform/core/Scene.h"

namespace ZebFramework {

class SceneManager : public ZebManager {
  public:
    // func(active scene) once the scene is loaded.
    using SceneFunc = std::function<void(engine::Scene* activeScene)>;

    // Replaces the open scenes. An unknown name is a console error and func
    // is not called.
    void LoadSceneAsync(const std::string& sceneName, SceneFunc func);
    engine::Scene* GetActiveScene() const;

  private:
    engine::Routine LoadScene(std::string sceneName, SceneFunc func);
};

}  // namespace ZebFramework
