#pragma once
// Scenes and the scene list: the active scene, additive scenes, the scene of
// objects that survive loads, and build scenes registered by name.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Routine.h"

namespace engine {

class GameObject;

class Scene {
  public:
    Scene(std::string name, int handle, int buildIndex);

    const std::string& name() const { return name_; }
    int handle() const { return handle_; }
    int buildIndex() const { return buildIndex_; }
    bool isLoaded() const { return loaded_; }
    std::string path() const { return path_; }
    void set_path(std::string p) { path_ = std::move(p); }

    // Objects of this scene without a parent, in creation order.
    std::vector<GameObject*> GetRootGameObjects() const;
    int rootCount() const { return static_cast<int>(GetRootGameObjects().size()); }

  private:
    friend class SceneList;
    std::string name_;
    std::string path_;
    int handle_;
    int buildIndex_;
    bool loaded_ = true;
};

enum class LoadSceneMode { Single = 0, Additive = 1 };

// Fills a freshly created scene with its objects.
using SceneBuilder = std::function<void(Scene&)>;

class SceneList {
  public:
    // Build scenes, known by name and index in the order they are added.
    void AddBuildScene(std::string name, SceneBuilder builder);
    int sceneCountInBuildSettings() const { return static_cast<int>(build_.size()); }
    bool HasBuildScene(std::string_view name) const;

    // Loads a build scene now. Single unloads every other scene first
    // (objects marked to survive loads stay). Returns null for an unknown name.
    Scene* LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    // Loads a scene from any builder (the content system's scenes).
    Scene* LoadScene(std::string name, const SceneBuilder& builder, LoadSceneMode mode, int buildIndex = -1);
    // The same, completing in the next frame as engines do.
    AsyncOperationPtr LoadSceneAsync(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    bool UnloadScene(Scene* scene);

    Scene* GetActiveScene() const { return active_; }
    bool SetActiveScene(Scene* scene);
    Scene* GetSceneByName(std::string_view name) const;
    Scene* GetSceneAt(int index) const;
    int sceneCount() const { return static_cast<int>(scenes_.size()); }
    // The scene holding objects marked DontDestroyOnLoad.
    Scene* DontDestroyOnLoadScene();
    bool IsLoaded(const Scene* scene) const;

    void Reset();

  private:
    struct BuildScene {
        std::string name;
        SceneBuilder builder;
    };
    Scene* CreateScene(std::string name, int buildIndex);
    std::vector<BuildScene> build_;
    std::vector<std::unique_ptr<Scene>> scenes_;
    std::unique_ptr<Scene> dontDestroy_;
    Scene* active_ = nullptr;
    int nextHandle_ = 1;
};

}  // namespace engine
