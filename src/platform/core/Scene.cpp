/*
 * Keeps the loaded scenes in an owning list, tracks the active one, and leaves their objects to
 * the World. Loading by name finds the registered builder, a Single load empties the list first,
 * and the new scene is made active before its builder runs. Unloading destroys the scene's objects
 * before the scene itself and picks another active scene if needed. The asynchronous load wraps
 * the same call in a phase hook that removes itself after running.
 */
#include "platform/core/Scene.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace engine {

Scene::Scene(std::string name, int handle, int buildIndex)
    : name_(std::move(name)), handle_(handle), buildIndex_(buildIndex) {}

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> out;
    for (GameObject* go : World::Instance().ObjectsOf(this))
        if (!go->transform()->parent()) out.push_back(go);
    return out;
}

void SceneList::AddBuildScene(std::string name, SceneBuilder builder) {
    for (auto& b : build_)
        if (b.name == name) {
            // Replacing in place keeps the build index: adding the second of three scenes again
            // leaves it at index 1.
            b.builder = std::move(builder);
            return;
        }
    build_.push_back({std::move(name), std::move(builder)});
}

bool SceneList::HasBuildScene(std::string_view name) const {
    return std::any_of(build_.begin(), build_.end(), [&](const BuildScene& b) { return b.name == name; });
}

Scene* SceneList::CreateScene(std::string name, int buildIndex) {
    scenes_.push_back(std::make_unique<Scene>(std::move(name), nextHandle_++, buildIndex));
    return scenes_.back().get();
}

Scene* SceneList::LoadScene(std::string_view name, LoadSceneMode mode) {
    for (std::size_t i = 0; i < build_.size(); ++i)
        if (build_[i].name == name) {
            SceneBuilder builder = build_[i].builder;  // a builder may register scenes itself
            return LoadScene(std::string(name), builder, mode, static_cast<int>(i));
        }
    return nullptr;
}

Scene* SceneList::LoadScene(std::string name, const SceneBuilder& builder, LoadSceneMode mode,
                            int buildIndex) {
    if (mode == LoadSceneMode::Single) {
        while (!scenes_.empty()) UnloadScene(scenes_.front().get());
    }
    Scene* previous = active_;
    Scene* scene = CreateScene(std::move(name), buildIndex);
    // Objects created while building land in the new scene; an additive load
    // leaves the active scene as it was.
    active_ = scene;
    if (builder) builder(*scene);
    // The builder may have unloaded the previous scene, so it becomes active again only if it is
    // still loaded.
    if (mode == LoadSceneMode::Additive && previous && IsLoaded(previous)) active_ = previous;
    return scene;
}

namespace {
class NextFrameOperation : public AsyncOperation {
  public:
    explicit NextFrameOperation(std::function<void()> work) : work_(std::move(work)) {}
    bool isDone() const override { return done_; }
    void Run() {
        if (!done_ && work_) work_();
        done_ = true;
    }

  private:
    std::function<void()> work_;
    bool done_ = false;
};
}  // namespace

AsyncOperationPtr SceneList::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
    auto op =
        std::make_shared<NextFrameOperation>([this, n = std::string(name), mode] { LoadScene(n, mode); });
    auto& world = World::Instance();
    // The hook has to remove itself, but its id is known only once it has been added, so the
    // lambda shares this slot.
    auto id = std::make_shared<World::HookId>(0);
    *id = world.AddPhaseHook(FramePhase::ExternalMessages, [op, id] {
        op->Run();
        World::Instance().RemovePhaseHook(*id);
    });
    return op;
}

bool SceneList::UnloadScene(Scene* scene) {
    auto it = std::find_if(scenes_.begin(), scenes_.end(), [scene](auto& s) { return s.get() == scene; });
    if (it == scenes_.end()) return false;
    World::Instance().DestroyObjectsOf(scene);
    scene->loaded_ = false;
    // Taking ownership keeps the scene alive until return while it is already out of the list, so
    // the fallback below cannot pick it.
    std::unique_ptr<Scene> owned = std::move(*it);
    scenes_.erase(it);
    if (active_ == scene) active_ = scenes_.empty() ? nullptr : scenes_.front().get();
    return true;
}

bool SceneList::SetActiveScene(Scene* scene) {
    if (!IsLoaded(scene)) return false;
    active_ = scene;
    return true;
}

Scene* SceneList::GetSceneByName(std::string_view name) const {
    for (auto& s : scenes_)
        if (s->name() == name) return s.get();
    return nullptr;
}

Scene* SceneList::GetSceneAt(int index) const {
    if (index < 0 || index >= sceneCount()) return nullptr;
    return scenes_[static_cast<std::size_t>(index)].get();
}

Scene* SceneList::DontDestroyOnLoadScene() {
    if (!dontDestroy_) dontDestroy_ = std::make_unique<Scene>("DontDestroyOnLoad", nextHandle_++, -1);
    return dontDestroy_.get();
}

bool SceneList::IsLoaded(const Scene* scene) const {
    // Until that scene is created its pointer is null, so the check on scene keeps a null argument
    // from counting as loaded.
    return std::any_of(scenes_.begin(), scenes_.end(), [scene](auto& s) { return s.get() == scene; }) ||
           (scene && scene == dontDestroy_.get());
}

void SceneList::Reset() {
    // Build scenes and the handle counter are kept, so scenes created after a reset do not repeat
    // earlier handles.
    scenes_.clear();
    dontDestroy_.reset();
    active_ = nullptr;
}

}  // namespace engine
