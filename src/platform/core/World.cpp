/*
 * Runs the frame loop and owns the game objects. Each frame advances the clock, delivers posted
 * messages, starts new behaviours, runs fixed steps, then the update, coroutine and late phases
 * with hooks between them, and destroys what is due at the end. Callbacks may create, remove or
 * destroy things at any point, so the passes here work by index, over copies or through Ref
 * handles that read as null once their object is gone. Instantiate, at the bottom, copies an
 * object tree in three passes: structure, field values, activation.
 */
#include "platform/core/World.h"

#include "platform/core/Context.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <unordered_map>

#include "platform/core/Debug.h"
#include "platform/core/DebugDraw.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"

namespace engine {

World& World::Instance() {
    return Context::Current().Get<World>();
}

Time::State& Time::S() {
    return Context::Current().Get<Time::State>();
}

// True only the first time a key is seen. Keys are compared by address, and Reset keeps them, just
// as it keeps system hooks.
bool World::FirstInstall(const void* key) {
    for (const void* k : installed_)
        if (k == key) return false;
    installed_.push_back(key);
    return true;
}

World::World()
    : start_(std::chrono::steady_clock::now()), lastFrame_(start_), random_(std::random_device{}()) {}

float Time::realtimeSinceStartup() {
    World& w = World::Instance();
    // Under a fixed clock this value moves only in AdvanceTime, so it stands still within a frame.
    if (w.IsFixedClock()) return static_cast<float>(w.virtualRealtime_);
    return std::chrono::duration<float>(std::chrono::steady_clock::now() - w.start_).count();
}

void World::SetClock(ClockSettings clock) {
    clock_ = clock;
    // Restarts the measurement, so time spent before the switch is not counted as one long frame.
    lastFrame_ = std::chrono::steady_clock::now();
}

void World::ReportCallbackFailure(const char* callback, const Component* component) {
    std::string where = std::string(callback) + " of " + (component ? component->TypeName() : "?");
    if (component && component->gameObject()) where += " on \"" + component->gameObject()->name() + "\"";
    Debug::LogCurrentException(where);
}

World::HookId World::AddPhaseHook(FramePhase phase, std::function<void()> hook) {
    HookId id = nextHook_++;
    hooks_[static_cast<std::size_t>(phase)].push_back({id, std::move(hook)});
    return id;
}

World::HookId World::AddSystemHook(FramePhase phase, std::function<void()> hook) {
    HookId id = nextHook_++;
    // The last value marks a system hook, which Reset leaves in place.
    hooks_[static_cast<std::size_t>(phase)].push_back({id, std::move(hook), true});
    return id;
}

void World::RemovePhaseHook(HookId id) {
    for (auto& phase : hooks_)
        for (auto& h : phase)
            if (h.id == id && !h.removed) {
                h.removed = true;  // a hook may remove itself: it is dropped after the pass
                hooksRemoved_ = true;
            }
    DropRemovedHooks();
}

void World::DropRemovedHooks() {
    // Erasing during a pass would shift the entries RunHooks is indexing. The counter covers
    // nested passes too: only the outermost one to finish cleans up.
    if (hookPasses_ > 0 || !hooksRemoved_) return;
    for (auto& phase : hooks_) std::erase_if(phase, [](const Hook& h) { return h.removed; });
    hooksRemoved_ = false;
}

void World::RunHooks(FramePhase phase) {
    auto& list = hooks_[static_cast<std::size_t>(phase)];
    const std::size_t count = list.size();  // hooks added by these wait for the next pass
    ++hookPasses_;
    for (std::size_t i = 0; i < count; ++i) {
        Hook& h = list[i];
        if (h.removed) continue;
        // Catching here lets the remaining hooks run and makes sure the pass counter is brought
        // back down.
        try {
            h.fn();
        } catch (...) {
            Debug::LogCurrentException("a frame hook");
        }
    }
    --hookPasses_;
    DropRemovedHooks();
}

void World::PostMessage(std::string objectName, std::string method, std::string text) {
    std::lock_guard lock(messagesMutex_);
    messages_.push_back({std::move(objectName), std::move(method), std::move(text)});
}

void World::DeliverMessages() {
    // The queue is swapped out under the lock and delivered without it, so a handler can post
    // again. What it posts arrives in the next frame, and a message whose object is not found is
    // dropped.
    std::vector<PostedMessage> batch;
    {
        std::lock_guard lock(messagesMutex_);
        batch.swap(messages_);
    }
    for (auto& m : batch)
        if (GameObject* go = GameObject::Find(m.objectName)) go->SendMessage(m.method, FieldValue(m.text));
}

void World::AdvanceTime() {
    float unscaled;
    if (clock_.fixedFps > 0) {
        unscaled = 1.0f / clock_.fixedFps;
        virtualRealtime_ += unscaled;
    } else {
        auto now = std::chrono::steady_clock::now();
        unscaled = std::chrono::duration<float>(now - lastFrame_).count();
        lastFrame_ = now;
    }
    ++Time::S().frameCount_;
    if (Time::S().frameCount_ == 1) unscaled = 0;  // the first frame has no predecessor
    // The cap comes before the scale: a frame of 0.5 s with a cap of 0.1 and a time scale of 2
    // gives 0.2, while unscaledTime_ still grows by the full 0.5.
    float dt = std::min(unscaled, Time::S().maximumDeltaTime_) * Time::S().timeScale_;
    Time::S().unscaledDeltaTime_ = unscaled;
    Time::S().unscaledTime_ += unscaled;
    Time::S().deltaTime_ = dt;
    Time::S().time_ += dt;
    // Fed with scaled time, so a time scale of 0 also stops the fixed steps.
    fixedAccumulator_ += dt;
}

// The world becomes the owner. The returned pointer outlives growth of objects_, since only the
// unique_ptr moves.
GameObject* World::Adopt(std::unique_ptr<GameObject> object) {
    objects_.push_back(std::move(object));
    return objects_.back().get();
}

void World::RegisterBehaviour(Behaviour* behaviour) {
    behaviours_.emplace_back(behaviour);
    pendingStart_.emplace_back(behaviour);
}

// Calls f on each behaviour that was live when the pass began and is still
// active and enabled when its turn comes. Behaviours added during the pass
// wait for the next frame.
template <class F>
void World::ForEachBehaviour(const char* callback, F&& f) {
    const std::size_t count = behaviours_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Behaviour* b = behaviours_[i].get();
        // Checked at each turn, because an earlier callback in the same pass may have destroyed or
        // disabled this one. A behaviour whose Start has not run gets no callbacks from here.
        if (!b || !b->started_ || !b->isActiveAndEnabled()) continue;
        try {
            f(*b);
        } catch (...) {
            ReportCallbackFailure(callback, b);
        }
    }
}

void World::RunStarts() {
    // Start runs before the first frame of each behaviour that is active and
    // enabled; others keep waiting. Starts may create more behaviours, which
    // start in this same pass, as engines do for objects made in Start.
    for (std::size_t i = 0; i < pendingStart_.size(); ++i) {
        Behaviour* b = pendingStart_[i].get();
        if (!b || b->started_ || !b->isActiveAndEnabled()) continue;
        // Set before the call, so a Start that throws is not tried again next frame.
        b->started_ = true;
        try {
            b->Start();
        } catch (...) {
            ReportCallbackFailure("Start", b);
        }
    }
    // Entries that are neither gone nor started stay queued until they become active and enabled.
    std::erase_if(pendingStart_, [](const Ref<Behaviour>& r) { return !r || r->started_; });
}

void World::RunFixedSteps() {
    const double step = Time::S().fixedDeltaTime_;
    // A long frame runs several steps, but never more than the frame cap allows.
    int budget = static_cast<int>(std::ceil(Time::S().maximumDeltaTime_ / step)) + 1;
    // With a step of 0.02, an accumulated 0.05 gives two steps and carries 0.01 over. The small
    // tolerance lets a sum that rounding left just under a step still count as one.
    while (fixedAccumulator_ + 1e-9 >= step && budget-- > 0) {
        fixedAccumulator_ -= step;
        Time::S().fixedTime_ += step;
        Time::S().inFixedStep_ = true;
        // FixedUpdate and the physics hooks see the step length as deltaTime_; the frame's own
        // value is put back for Update. Exceptions are caught inside the calls between, so the
        // restore is reached.
        float frameDelta = Time::S().deltaTime_;
        Time::S().deltaTime_ = static_cast<float>(step);
        RunHooks(FramePhase::BeforeFixedStep);
        ForEachBehaviour("FixedUpdate", [](Behaviour& b) { b.FixedUpdate(); });
        RunHooks(FramePhase::Physics);
        Time::S().deltaTime_ = frameDelta;
        Time::S().inFixedStep_ = false;
    }
    // Once the budget is used up the leftover time is dropped, so a backlog can't grow from frame
    // to frame.
    if (budget <= 0) fixedAccumulator_ = 0;
}

// The order matters. Starts come before the fixed steps so that a behaviour's Start precedes its
// first FixedUpdate and Update; one created during Update waits for the next frame. Destroys come
// last, so an object passed to Destroy still exists for the rest of the frame.
void World::Frame() {
    AdvanceTime();
    RunHooks(FramePhase::ExternalMessages);
    DeliverMessages();
    RunStarts();
    RunFixedSteps();
    RunHooks(FramePhase::Input);
    ForEachBehaviour("Update", [](Behaviour& b) { b.Update(); });
    RunHooks(FramePhase::AfterUpdate);
    RoutineScheduler::Instance().TickUpdate();
    RunHooks(FramePhase::Animation);
    ForEachBehaviour("LateUpdate", [](Behaviour& b) { b.LateUpdate(); });
    RunHooks(FramePhase::AfterLateUpdate);
    ForEachBehaviour("OnGUI", [](Behaviour& b) { b.OnGUI(); });
    RoutineScheduler::Instance().TickEndOfFrame();
    RunHooks(FramePhase::EndOfFrame);
    ProcessDestroys();
}

// The limit is a mark on the total scaled time, not a span from now: called with 5 when time() is
// 3, it runs about 2 seconds more.
void World::RunFor(float seconds) {
    while (Time::time() < seconds) Frame();
}

void World::Destroy(Object* object, float delay) {
    if (!object || object->IsDestroyRequested()) return;
    // Marked at once, so a repeated call is ignored. A delayed request leaves the object unmarked
    // until it is due, so a later call can still destroy it sooner.
    if (delay <= 0) object->MarkDestroyRequested();
    destroys_.push_back({Ref<Object>(object), Time::S().time_ + std::max(0.0f, delay)});
}

void World::DestroyImmediate(Object* object) {
    if (!object) return;
    object->MarkDestroyRequested();
    DestroyNow(object);
}

void World::ProcessDestroys() {
    // Due entries are copied out first because OnDisable and OnDestroy may call Destroy and grow
    // destroys_. Such new requests wait for the next ProcessDestroys.
    std::vector<PendingDestroy> due;
    for (auto& d : destroys_)
        if (d.at <= Time::S().time_) due.push_back(d);
    std::erase_if(destroys_, [](const PendingDestroy& d) { return d.at <= Time::S().time_ || !d.object; });
    for (auto& d : due)
        if (Object* o = d.object.get()) {
            o->MarkDestroyRequested();
            DestroyNow(o);
        }
    // Dead entries are dropped here, after the frame's passes, and not during one, where the
    // indices would shift.
    std::erase_if(behaviours_, [](const Ref<Behaviour>& r) { return !r; });
}

void World::DestroyNow(Object* object) {
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        DestroyGameObjectNow(go);
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        if (dynamic_cast<Transform*>(c)) return;  // a Transform goes with its object
        if (c->gameObject()) c->gameObject()->DestroyComponentNow(c);
    } else {
        // Anything that is neither a game object nor a component is looked up among the assets the
        // world owns; releasing the entry deletes it.
        std::erase_if(assets_, [object](const std::unique_ptr<Object>& a) { return a.get() == object; });
    }
}

void World::DestroyGameObjectNow(GameObject* go) {
    // The whole subtree goes: callbacks first (parents before children), then
    // the objects themselves in one pass over the store.
    std::vector<Ref<GameObject>> subtree;
    std::vector<GameObject*> stack{go};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        subtree.emplace_back(g);
        // The whole subtree is marked before the first callback, so a Destroy call on one of its
        // members from OnDisable or OnDestroy does nothing.
        g->MarkDestroyRequested();
        for (Transform* c : g->transform()->children()) stack.push_back(c->gameObject());
    }
    for (auto& ref : subtree) {
        GameObject* g = ref.get();
        if (!g) continue;
        std::vector<Ref<Component>> comps;
        // Callbacks may add or remove components, so the loop runs over handles and skips those
        // already gone.
        for (auto& c : g->components()) comps.emplace_back(c.get());
        for (auto& cref : comps) {
            Component* c = cref.get();
            if (!c) continue;
            auto* b = dynamic_cast<Behaviour*>(c);
            if (b && b->enableNotified_) {
                // Cleared before the call, so OnDisable is not sent twice even if it throws or
                // leads back here.
                b->enableNotified_ = false;
                try {
                    b->OnDisable();
                } catch (...) {
                    ReportCallbackFailure("OnDisable", c);
                }
            }
            if (b) b->StopAllCoroutines();
            // OnDestroy goes only to components that were awoken; one on an object that never
            // became active goes without it.
            if (c->awoken_ && !dynamic_cast<Transform*>(c)) {
                try {
                    c->OnDestroy();
                } catch (...) {
                    ReportCallbackFailure("OnDestroy", c);
                }
            }
        }
    }
    // Unlinks the subtree from a parent that lives on. The world pose is not kept, as the object
    // is about to go.
    if (Ref<GameObject> alive(go); alive) go->transform()->SetParent(nullptr, false);
    std::vector<GameObject*> doomed;
    for (auto& ref : subtree)
        if (ref) doomed.push_back(ref.get());
    // Sorted for the binary search below, so the store is scanned once and not once per doomed
    // object.
    std::sort(doomed.begin(), doomed.end());
    std::erase_if(objects_, [&](const std::unique_ptr<GameObject>& o) {
        return std::binary_search(doomed.begin(), doomed.end(), o.get());
    });
}

void World::DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    // The whole tree moves: asking for a child keeps its root and all siblings too.
    GameObject* root = object->transform()->root()->gameObject();
    MoveToScene(root, scenes_.DontDestroyOnLoadScene());
}

// Each object holds its own scene pointer, so the walk must reach every descendant.
void World::MoveToScene(GameObject* root, Scene* scene) {
    std::vector<GameObject*> stack{root};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        g->scene_ = scene;
        for (Transform* c : g->transform()->children()) stack.push_back(c->gameObject());
    }
}

void World::DestroyObjectsOf(const Scene* scene) {
    // Roots are gathered first because destroying erases from objects_. A callback may also
    // destroy a later root, which the handle then shows as null.
    std::vector<Ref<GameObject>> roots;
    for (auto& o : objects_)
        if (o->scene() == scene && !o->transform()->parent()) roots.emplace_back(o.get());
    for (auto& r : roots)
        if (r) DestroyGameObjectNow(r.get());
}

std::vector<GameObject*> World::ObjectsOf(const Scene* scene) const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (o->scene() == scene && !o->IsDestroyRequested()) out.push_back(o.get());
    return out;
}

int World::RandomRange(int min, int max) {
    if (max <= min) return min;
    // The distribution includes both ends, so the upper one is lowered to leave max out: 0 and 3
    // give 0, 1 or 2.
    return std::uniform_int_distribution<int>(min, max - 1)(random_);
}

float World::RandomRange(float min, float max) {
    if (max <= min) return min;
    return std::uniform_real_distribution<float>(min, max)(random_);
}

void World::SendApplicationPause(bool paused) {
    ForEachBehaviour("OnApplicationPause", [paused](Behaviour& b) { b.OnApplicationPause(paused); });
}

void World::SendApplicationFocus(bool focused) {
    ForEachBehaviour("OnApplicationFocus", [focused](Behaviour& b) { b.OnApplicationFocus(focused); });
}

void World::SendApplicationQuit() {
    ForEachBehaviour("OnApplicationQuit", [](Behaviour& b) { b.OnApplicationQuit(); });
}

void World::Reset() {
    std::vector<Ref<GameObject>> roots;
    for (auto& o : objects_)
        if (!o->transform()->parent()) roots.emplace_back(o.get());
    // Objects go through the normal destroy path first, while the lists their callbacks use are
    // still there. The clears below remove what those callbacks may have added.
    for (auto& r : roots)
        if (r) DestroyGameObjectNow(r.get());
    objects_.clear();
    assets_.clear();
    behaviours_.clear();
    pendingStart_.clear();
    destroys_.clear();
    // Hooks are marked and not erased directly, so a Reset called from inside a hook doesn't
    // disturb the running pass.
    for (auto& phase : hooks_)
        for (auto& h : phase)
            if (!h.system && !h.removed) {
                h.removed = true;
                hooksRemoved_ = true;
            }
    DropRemovedHooks();
    {
        std::lock_guard lock(messagesMutex_);
        messages_.clear();
    }
    RoutineScheduler::Instance().Clear();
    DebugDraw::Clear();
    scenes_.Reset();
    Time::S().deltaTime_ = Time::S().unscaledDeltaTime_ = 0;
    Time::S().time_ = Time::S().unscaledTime_ = Time::S().fixedTime_ = 0;
    Time::S().frameCount_ = 0;
    Time::S().timeScale_ = 1;
    fixedAccumulator_ = 0;
    virtualRealtime_ = 0;
    start_ = lastFrame_ = std::chrono::steady_clock::now();
}

namespace {

// Points references into the original tree at their copies. References to anything outside the
// tree, and null ones, are not in the map and stay as they are; lists are handled element by
// element.
void RemapRefs(FieldValue& v, const std::unordered_map<const Object*, Object*>& map) {
    if (auto* r = std::get_if<Ref<Object>>(&v.value)) {
        if (auto it = map.find(r->get()); it != map.end()) *r = Ref<Object>(it->second);
    } else if (auto* list = std::get_if<FieldList>(&v.value)) {
        for (auto& e : *list) RemapRefs(e, map);
    }
}

// Builds the inactive copy and records which object became which. Field values are not copied
// here, since a field may refer to an object further down the tree that has no copy yet.
GameObject* CloneTree(const GameObject* original, Transform* parent,
                      std::unordered_map<const Object*, Object*>& map,
                      std::vector<std::pair<const Component*, Component*>>& pairs) {
    GameObject* clone =
        GameObject::Create(original->name(), parent ? parent->gameObject()->scene() : nullptr);
    clone->SetActive(false);  // no Awake until the fields are in place
    clone->set_tag(original->tag());
    clone->set_layer(original->layer());
    map[original] = clone;
    auto& registry = TypeRegistry::Instance();
    const Transform& from = *original->transform();
    if (typeid(from) != typeid(Transform))
        if (const TypeInfo* kind = registry.TypeOf(from); kind && kind->create)
            kind->create(*clone);  // a RectTransform takes the Transform's place
    // Recorded after the step above, which may have replaced the clone's transform.
    map[original->transform()] = clone->transform();
    // Taken before the clone is placed: a copy placed under its own original
    // must not be copied again.
    std::vector<Transform*> children(original->transform()->children().begin(),
                                     original->transform()->children().end());
    // No need to keep the world pose: the local values are overwritten just below.
    if (parent) clone->transform()->SetParent(parent, false);
    Transform* t = clone->transform();
    t->set_localPosition(original->transform()->localPosition());
    t->set_localRotation(original->transform()->localRotation());
    t->set_localScale(original->transform()->localScale());
    pairs.emplace_back(original->transform(), clone->transform());
    for (auto& c : original->components()) {
        if (dynamic_cast<const Transform*>(c.get())) continue;
        const TypeInfo* info = registry.TypeOf(*c);
        // Components whose type is unregistered or has no factory are left out of the copy.
        if (!info || !info->create) continue;
        Component* copy = info->create(*clone);
        if (auto* b = dynamic_cast<const Behaviour*>(c.get()))
            dynamic_cast<Behaviour*>(copy)->set_enabled(b->enabled());
        map[c.get()] = copy;
        pairs.emplace_back(c.get(), copy);
    }
    for (Transform* child : children) CloneTree(child->gameObject(), t, map, pairs);
    return clone;
}

}  // namespace

GameObject* Instantiate(const GameObject* original, Transform* parent) {
    if (!original) return nullptr;
    std::unordered_map<const Object*, Object*> map;
    std::vector<std::pair<const Component*, Component*>> pairs;
    GameObject* clone = CloneTree(original, parent, map, pairs);
    auto& registry = TypeRegistry::Instance();
    for (auto& [from, to] : pairs) {
        const TypeInfo* info = registry.TypeOf(*from);
        // Each TypeInfo lists only its own fields, so the walk up the bases is needed to copy
        // inherited ones.
        for (const TypeInfo* t = info; t; t = t->base)
            for (auto& field : t->fields) {
                FieldValue v = field.get(*from);
                RemapRefs(v, map);
                field.set(*to, v);
            }
    }
    // Activation runs Awake and OnEnable down the cloned tree, whose inner
    // objects keep the original's active flags.
    std::vector<std::pair<const GameObject*, GameObject*>> stack{{original, clone}};
    while (!stack.empty()) {
        auto [o, c] = stack.back();
        stack.pop_back();
        // Inner flags are set while the clone's root is still inactive, so nothing wakes until the
        // last SetActive, when the whole tree has its fields and flags.
        if (c != clone) c->SetActive(o->activeSelf());
        // The copy's children: the original may now hold the copy as well.
        for (int i = 0; i < c->transform()->childCount(); ++i)
            stack.push_back(
                {o->transform()->GetChild(i)->gameObject(), c->transform()->GetChild(i)->gameObject()});
    }
    clone->SetActive(original->activeSelf());
    return clone;
}

}  // namespace engine
