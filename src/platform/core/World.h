#pragma once
// The world: owner of every GameObject, the scene list, the clock and the
// frame loop. One World per context (platform/core/Context.h: one per client
// in a bots run, else one per process), reached through World::Instance().
//
// One call of Frame(), on the main thread:
//   time advance -> external messages -> Start of new components ->
//   fixed steps (FixedUpdate, physics, contact events) -> input and pointer
//   events -> Update -> routines (next frame, time, operations) ->
//   animators, timelines, tweens -> LateUpdate -> visibility and pre-render ->
//   OnGUI -> end-of-frame routines -> deferred destruction.
// Other modules plug their work into a phase with AddPhaseHook.
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/core/Scene.h"

namespace engine {

class Behaviour;
class Component;
class GameObject;
class Transform;

enum class FramePhase {
    ExternalMessages,
    BeforeFixedStep,  // once per fixed step, before FixedUpdate
    Physics,          // once per fixed step, after FixedUpdate: simulation and contact events
    Input,            // input and pointer events
    AfterUpdate,      // after Update, before routines
    Animation,        // animators, timelines, tweens
    AfterLateUpdate,  // visibility and pre-render callbacks
    EndOfFrame,       // after end-of-frame routines
    Count
};

struct ClockSettings {
    // 0: real time. Otherwise each frame advances by 1/fps seconds.
    float fixedFps = 0;
};

class World {
  public:
    static World& Instance();

    void SetClock(ClockSettings clock);
    bool IsFixedClock() const { return clock_.fixedFps > 0; }

    // Runs one frame.
    void Frame();
    // Runs frames until the game time reaches `seconds` or quit is asked.
    void RunFor(float seconds);

    using HookId = std::uint64_t;
    HookId AddPhaseHook(FramePhase phase, std::function<void()> hook);
    // An engine system's hook (physics, input, animation): it survives Reset.
    HookId AddSystemHook(FramePhase phase, std::function<void()> hook);
    void RemovePhaseHook(HookId id);

    // Delivery of a text message to a named scene object at the next frame
    // (messages from the platform side). Any thread.
    void PostMessage(std::string objectName, std::string method, std::string text);

    // Destroys at the end of the frame (after `delay` seconds of game time).
    void Destroy(Object* object, float delay = 0);
    void DestroyImmediate(Object* object);
    // Marks a root object (and its children) to survive scene loads.
    void DontDestroyOnLoad(GameObject* object);

    SceneList& scenes() { return scenes_; }

    // The one random source of the engine; seeded by --seed for repeatable runs.
    std::mt19937& random() { return random_; }
    void Seed(std::uint32_t seed) { random_.seed(seed); }
    // Uniform in [min, max) for ints, [min, max] for floats.
    int RandomRange(int min, int max);
    float RandomRange(float min, float max);

    // Every live GameObject, in creation order.
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
    std::vector<GameObject*> ObjectsOf(const Scene* scene) const;

    // Application life-cycle broadcasts.
    void SendApplicationPause(bool paused);
    void SendApplicationFocus(bool focused);
    void SendApplicationQuit();

    // Destroys every object and scene and resets the clock; for tests and
    // the end of a run.
    void Reset();

    // A run-time asset (a texture or sprite made by code) owned by the world
    // until Destroy or Reset frees it.
    template <class T>
    T* AdoptAsset(std::unique_ptr<T> asset) {
        T* raw = asset.get();
        assets_.push_back(std::move(asset));
        return raw;
    }
    std::size_t assetCount() const { return assets_.size(); }

    // Engine-internal bookkeeping, called by GameObject.
    GameObject* Adopt(std::unique_ptr<GameObject> object);
    void RegisterBehaviour(Behaviour* behaviour);
    void MoveToScene(GameObject* root, Scene* scene);
    void DestroyObjectsOf(const Scene* scene);
    // Reports an exception that escaped a callback and lets the loop go on.
    static void ReportCallbackFailure(const char* callback, const Component* component);

    // True the first time it is asked for `key` in this world: systems that
    // hook into the frame install themselves once per world.
    bool FirstInstall(const void* key);

    // Made by its context (Instance).
    World();

  private:
    void AdvanceTime();
    void RunHooks(FramePhase phase);
    void DeliverMessages();
    void RunStarts();
    void RunFixedSteps();
    template <class F>
    void ForEachBehaviour(const char* callback, F&& f);
    void ProcessDestroys();
    void DestroyNow(Object* object);
    void DestroyGameObjectNow(GameObject* go);

    struct Hook {
        HookId id;
        std::function<void()> fn;
        bool system = false;
        bool removed = false;  // dropped after the passes under way
    };
    struct PendingDestroy {
        Ref<Object> object;
        double at;
    };
    struct PostedMessage {
        std::string objectName, method, text;
    };

    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<std::unique_ptr<Object>> assets_;
    std::vector<Ref<Behaviour>> behaviours_;
    std::vector<Ref<Behaviour>> pendingStart_;
    std::vector<PendingDestroy> destroys_;
    // A list per phase; a deque, so a hook that adds hooks does not move the
    // one that is running, which is called in place.
    std::array<std::deque<Hook>, static_cast<std::size_t>(FramePhase::Count)> hooks_;
    int hookPasses_ = 0;         // passes under way (a hook may run a frame)
    bool hooksRemoved_ = false;  // some are marked removed
    void DropRemovedHooks();
    std::vector<const void*> installed_;  // FirstInstall's keys
    HookId nextHook_ = 1;
    std::mutex messagesMutex_;
    std::vector<PostedMessage> messages_;
    SceneList scenes_;
    ClockSettings clock_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastFrame_;
    double fixedAccumulator_ = 0;
    double virtualRealtime_ = 0;
    std::mt19937 random_;
    friend class Time;
};

// The engine's object functions, as scripts know them.
inline void Destroy(Object* object, float delay = 0) {
    World::Instance().Destroy(object, delay);
}
inline void DestroyImmediate(Object* object) {
    World::Instance().DestroyImmediate(object);
}
inline void DontDestroyOnLoad(GameObject* object) {
    World::Instance().DontDestroyOnLoad(object);
}
// Clones an object with its children and components (registered fields are
// copied); the clone is placed under `parent` when given.
GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr);

}  // namespace engine
