/*
 * Takes operations from pending to done and, separately, from referenced to released. Succeed and
 * Fail both go through Finish, which runs the stored callbacks once. ReleaseOne counts handles
 * down and calls OnReleased at zero, where an asset frees its objects and a scene drops its
 * dependencies. Releasing a dependency can bring its own count to zero, so a release may cascade.
 */
#include "platform/catalog/Operation.h"

#include "platform/catalog/WorkQueue.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"

namespace engine::content {

const char* StatusName(OperationStatus status) {
    switch (status) {
        case OperationStatus::Succeeded:
            return "Succeeded";
        case OperationStatus::Failed:
            return "Failed";
        default:
            return "None";
    }
}

// The result is a fraction: 50 of 200 bytes gives 0.25. With no known total it stays 0 until done.
float DownloadStatus::Percent() const {
    if (totalBytes > 0)
        return static_cast<float>(static_cast<double>(downloadedBytes) / static_cast<double>(totalBytes));
    return isDone ? 1.0f : 0.0f;
}

float Operation::progress() const {
    return isDone() ? 1.0f : progress_.load();
}

void Operation::WaitForCompletion() {
    WorkQueue::Instance().WaitUntil([this] { return isDone(); });
}

void Operation::OnCompleted(std::function<void(Operation&)> callback) {
    if (!callback) return;
    if (isDone()) return callback(*this);
    completed_.push_back(std::move(callback));
}

void Operation::Succeed() {
    Finish(OperationStatus::Succeeded);
}

void Operation::Fail(std::string error) {
    // Stored before Finish, because the callbacks may read it.
    error_ = std::move(error);
    Finish(OperationStatus::Failed);
}

// Only the first call takes effect. The status is set before the callbacks run, so one that
// registers another callback has it run at once instead of changing the list being walked.
void Operation::Finish(OperationStatus status) {
    if (isDone()) return;
    status_ = status;
    progress_ = 1.0f;
    // A callback may release this operation; keep it alive through the calls.
    auto self = weak_from_this().lock();
    auto callbacks = std::move(completed_);
    for (auto& cb : callbacks) cb(*this);
}

// Going from 2 to 1 returns false and from 1 to 0 frees; further calls return false without
// freeing again.
bool Operation::ReleaseOne() {
    if (references_ <= 0) return false;
    if (--references_ > 0) return false;
    auto self = weak_from_this().lock();  // whoever held the last handle may drop it in OnReleased
    OnReleased();
    return true;
}

DownloadStatus DownloadOperation::downloadStatus() const {
    return DownloadStatus{total_.load(), downloaded_.load(), isDone()};
}

AssetOperation::AssetOperation(std::string key, AssetKind kind)
    : Operation("load " + std::string(AssetKindName(kind)) + " \"" + key + "\""),
      key_(std::move(key)),
      kind_(kind) {}

AssetOperation::~AssetOperation() {
    FreeAll();
}

Object* AssetOperation::Result() const {
    if (!IsValid()) return nullptr;
    return templateRoot_ ? templateRoot_.get() : result_;
}

void AssetOperation::Adopt(std::unique_ptr<Object> object, bool isResult) {
    if (!object) return;
    if (isResult) result_ = object.get();
    owned_.push_back(std::move(object));
}

void AssetOperation::SetTemplateRoot(GameObject* root) {
    templateRoot_ = root;
}

void AssetOperation::AddDependency(std::shared_ptr<AssetOperation> dependency) {
    if (dependency) dependencies_.push_back(std::move(dependency));
}

void AssetOperation::OnReleased() {
    // Emptied before the call, so the action runs at most once, while the asset still exists.
    if (unload_) std::exchange(unload_, nullptr)();
    FreeAll();
}

// Goes from users to what they use: template tree, owned objects newest first, dependencies, then
// held resources. The destructor may call it again after a release, when it finds nothing left.
void AssetOperation::FreeAll() {
    if (GameObject* root = templateRoot_.get()) World::Instance().DestroyImmediate(root);
    templateRoot_.reset();
    result_ = nullptr;
    // Later objects may refer to earlier ones (a sprite to its texture).
    while (!owned_.empty()) owned_.pop_back();
    auto dependencies = std::move(dependencies_);
    for (auto& d : dependencies) d->ReleaseOne();
    held_.clear();
}

SceneInstance::SceneInstance(Scene* scene) : scene_(scene), handle_(scene ? scene->handle() : 0) {}

Scene* SceneInstance::scene() const {
    // The loaded check comes first, since a scene that is gone must not be dereferenced. The
    // handle then tells apart a later scene at the same address.
    if (!scene_ || !World::Instance().scenes().IsLoaded(scene_)) return nullptr;
    return scene_->handle() == handle_ ? scene_ : nullptr;
}

SceneOperation::SceneOperation(std::string key, LoadSceneMode mode, bool activateOnLoad)
    : Operation("load scene \"" + key + "\""),
      key_(std::move(key)),
      mode_(mode),
      activateOnLoad_(activateOnLoad) {}

void SceneOperation::Activate() {
    // Moved out, so a second call does nothing. Roots destroyed meanwhile are skipped, and the
    // others get their stored flag, which may be false.
    auto roots = std::move(pending_);
    for (auto& [root, active] : roots)
        if (root) root->SetActive(active);
}

void SceneOperation::ReleaseDependencies() {
    // Moved out, so the final release after an explicit call does not release them twice.
    auto dependencies = std::move(dependencies_);
    for (auto& d : dependencies) d->ReleaseOne();
}

void SceneOperation::OnReleased() {
    ReleaseDependencies();
}

}  // namespace engine::content
