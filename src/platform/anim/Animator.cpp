/*
 * Steps state machines over time and reports what happened through behaviour callbacks and
 * messages. A frame hook gathers the enabled animators and calls Advance, which moves state
 * clocks, collects crossed events, runs fades and tests transitions. Enter, BeginFade and
 * CompleteFade change a layer's state but only queue their callbacks; Deliver runs them later,
 * once the layer data is consistent. Play, the cross-fade calls and a controller change use the
 * same path and deliver before they return. A parameter version counter, shared by the setters and
 * the transition check, lets idle layers skip testing their conditions.
 */
#include "platform/anim/Animator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "platform/anim/PlayableDirector.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"

namespace engine {

namespace {

// Animators, then timeline directors, advance in the animation phase,
// after routines. Both read the scaled frame time.
void AdvanceAll() {
    // Collected first and advanced afterwards, because callbacks run by Advance may create or
    // destroy objects and would disturb a walk over the live lists.
    std::vector<Ref<Animator>> animators;
    std::vector<Ref<PlayableDirector>> directors;
    for (auto& go : World::Instance().objects()) {
        if (go->IsDestroyRequested() || !go->activeInHierarchy()) continue;
        for (auto& c : go->components()) {
            if (auto* a = dynamic_cast<Animator*>(c.get()); a && a->enabled())
                animators.emplace_back(a);
            else if (auto* d = dynamic_cast<PlayableDirector*>(c.get()); d && d->enabled())
                directors.emplace_back(d);
        }
    }
    const float dt = Time::deltaTime();
    for (auto& a : animators) {
        // An animator advanced earlier in this phase may have destroyed this one.
        if (!a) continue;
        try {
            a->Advance(dt);
        } catch (...) {
            // Caught per animator, so one throwing callback does not stop the others or the
            // directors.
            World::ReportCallbackFailure("Animator", a.get());
        }
    }
    for (auto& d : directors) {
        if (!d) continue;
        try {
            d->Advance(dt);
        } catch (...) {
            World::ReportCallbackFailure("PlayableDirector", d.get());
        }
    }
}

// A function-local static is built on first use, so Register may run during static initialisation
// of another source file. std::less<> lets Create look up a string_view without building a string.
std::map<std::string, StateMachineBehaviour::Factory, std::less<>>& Factories() {
    static std::map<std::string, StateMachineBehaviour::Factory, std::less<>> factories;
    return factories;
}

// Lengths are used as divisors and multipliers, so a zero or negative length counts as one second.
double LengthOf(const AnimatorState& s) {
    return s.length > 0 ? s.length : 1;
}

// State changes kept for TakeStateChanges; beyond them the oldest go,
// since nobody may be reading them.
constexpr std::size_t kMaxChanges = 64;

}  // namespace

// Runs on each OnEnable. Without the FirstInstall test AdvanceAll would be hooked repeatedly and
// animators would advance several times a frame.
void EnsureAnimationPhase() {
    static const char key = 0;  // once per world
    if (!World::Instance().FirstInstall(&key)) return;
    World::Instance().AddSystemHook(FramePhase::Animation, AdvanceAll);
}

// A second registration under the same name replaces the first. Behaviours already created are
// unaffected.
void StateMachineBehaviour::Register(std::string name, Factory factory) {
    Factories()[std::move(name)] = std::move(factory);
}

// Returns null for an unknown name or an empty factory; the controller setter logs that and
// carries on without the behaviour.
std::unique_ptr<StateMachineBehaviour> StateMachineBehaviour::Create(std::string_view name) {
    auto it = Factories().find(name);
    return it == Factories().end() || !it->second ? nullptr : it->second();
}

// Compares hashes, not text, so it works without the name strings being read.
bool AnimatorStateInfo::IsName(std::string_view name) const {
    int h = Animator::StringToHash(name);
    return h == shortNameHash || h == fullPathHash;
}

void Animator::OnEnable() {
    EnsureAnimationPhase();
}

// Rebuilds the whole run state from the new controller. Parameter values set before this call are
// lost, and a null controller leaves zero layers, so Advance then has nothing to step.
void Animator::set_runtimeAnimatorController(RuntimeAnimatorController* controller) {
    controller_ = controller;
    // Tells a Deliver already on the call stack that its batch refers to the old layers and must
    // be dropped.
    ++generation_;
    params_.clear();
    layers_.clear();
    behaviours_.clear();
    hasBehaviours_ = false;
    calls_.clear();
    events_.clear();
    if (!controller) return;
    // The order must match the controller's, because transition conditions address parameters by
    // index. Names added later by SetParam go behind these and shift nothing.
    for (auto& p : controller->parameters()) params_.push_back({p.name, p.type, p.defaultValue});
    const auto& layers = controller->layers();
    for (std::size_t i = 0; i < layers.size(); ++i) {
        LayerRun run;
        // A pointer, not a copy: the layer data has to outlive this run and must not move.
        run.data = &layers[i];
        // The base layer ignores its default weight.
        run.weight = i == 0 ? 1.0f : static_cast<float>(layers[i].defaultWeight);
        layers_.push_back(run);
        for (std::size_t s = 0; s < layers[i].states.size(); ++s)
            for (const std::string& type : layers[i].states[s].behaviours) {
                if (auto b = StateMachineBehaviour::Create(type))
                    behaviours_.push_back({static_cast<int>(i), static_cast<int>(s), std::move(b)});
                else
                    Debug::LogError("Animator \"" + (gameObject() ? gameObject()->name() : name()) +
                                    "\": state machine behaviour \"" + type + "\" is not a registered type");
            }
    }
    // Entered only after the layers and behaviours exist: Queue drops calls for states without a
    // behaviour, and an OnStateEnter run by Deliver may ask about another layer.
    for (std::size_t i = 0; i < layers_.size(); ++i)
        Enter(static_cast<int>(i), layers_[i].data->defaultIndex, 0);
    Deliver();
}

int Animator::FindParam(std::string_view name) const {
    for (std::size_t i = 0; i < params_.size(); ++i)
        if (params_[i].name == name) return static_cast<int>(i);
    return -1;
}

// The version goes up even if the value is unchanged, which costs one extra transition check. An
// existing parameter keeps its kind, so SetFloat on a trigger still leaves a trigger that a
// transition will consume.
void Animator::SetParam(std::string_view name, AnimatorControllerParameterType type, double value) {
    ++paramsVersion_;
    int i = FindParam(name);
    if (i >= 0)
        params_[static_cast<std::size_t>(i)].value = value;
    else
        params_.push_back({std::string(name), type, value});
}

void Animator::SetFloat(std::string_view name, float value) {
    SetParam(name, AnimatorControllerParameterType::Float, value);
}
float Animator::GetFloat(std::string_view name) const {
    int i = FindParam(name);
    return i < 0 ? 0.0f : static_cast<float>(params_[static_cast<std::size_t>(i)].value);
}
void Animator::SetInteger(std::string_view name, int value) {
    SetParam(name, AnimatorControllerParameterType::Int, value);
}
// Values are stored as double whatever the kind, so a float parameter of 2.7 reads as 2 here.
int Animator::GetInteger(std::string_view name) const {
    int i = FindParam(name);
    return i < 0 ? 0 : static_cast<int>(params_[static_cast<std::size_t>(i)].value);
}
void Animator::SetBool(std::string_view name, bool value) {
    SetParam(name, AnimatorControllerParameterType::Bool, value ? 1 : 0);
}
bool Animator::GetBool(std::string_view name) const {
    int i = FindParam(name);
    return i >= 0 && params_[static_cast<std::size_t>(i)].value != 0;
}
// The trigger stays at 1 until a transition that tests it is taken or ResetTrigger clears it; it
// does not expire at the end of the frame.
void Animator::SetTrigger(std::string_view name) {
    SetParam(name, AnimatorControllerParameterType::Trigger, 1);
}
// Unlike the setters, an unknown name is not added.
void Animator::ResetTrigger(std::string_view name) {
    if (int i = FindParam(name); i >= 0) params_[static_cast<std::size_t>(i)].value = 0;
    ++paramsVersion_;
}

std::string Animator::GetLayerName(int layer) const {
    return layer >= 0 && layer < layerCount() ? layers_[static_cast<std::size_t>(layer)].data->name : "";
}

int Animator::GetLayerIndex(std::string_view name) const {
    for (std::size_t i = 0; i < layers_.size(); ++i)
        if (layers_[i].data->name == name) return static_cast<int>(i);
    return -1;
}

float Animator::GetLayerWeight(int layer) const {
    return layer >= 0 && layer < layerCount() ? layers_[static_cast<std::size_t>(layer)].weight : 0.0f;
}

// Out-of-range layers and the base layer are ignored; 1.5 is stored as 1. Advance does not read
// the weight, so a layer at 0 still runs its transitions, events and behaviours.
void Animator::SetLayerWeight(int layer, float weight) {
    if (layer > 0 && layer < layerCount())
        layers_[static_cast<std::size_t>(layer)].weight = std::clamp(weight, 0.0f, 1.0f);
}

// The silent way to probe for a state; Resolve logs a warning on a miss.
bool Animator::HasState(int layer, int hash) const {
    return layer >= 0 && layer < layerCount() &&
           layers_[static_cast<std::size_t>(layer)].data->IndexOfHash(hash) >= 0;
}

bool Animator::Resolve(int hash, int layer, int& outLayer, int& outState) const {
    // With three layers, -1 searches 0 to 2, 1 searches only layer 1, and 3 searches nothing and
    // falls through to the warning.
    for (int i = layer < 0 ? 0 : layer; i < (layer < 0 ? layerCount() : std::min(layer + 1, layerCount()));
         ++i) {
        int s = layers_[static_cast<std::size_t>(i)].data->IndexOfHash(hash);
        if (s >= 0) {
            outLayer = i;
            outState = s;
            return true;
        }
    }
    Debug::LogWarning("Animator \"" + (gameObject() ? gameObject()->name() : name()) +
                      "\": state could not be found (hash " + std::to_string(hash) + ")");
    return false;
}

void Animator::Play(std::string_view state, int layer, float normalizedTime) {
    Play(StringToHash(state), layer, normalizedTime);
}

// Switches at once, dropping a running fade on that layer. Callbacks run before this returns.
void Animator::Play(int hash, int layer, float normalizedTime) {
    int l = 0, s = 0;
    if (!Resolve(hash, layer, l, s)) return;
    const AnimatorState& st = layers_[static_cast<std::size_t>(l)].data->states[static_cast<std::size_t>(s)];
    // Converts the fraction to seconds: 0.5 in a 2 second state starts at 1 second. Negative
    // starts are raised to 0.
    Enter(l, s, std::max(0.0f, normalizedTime) * LengthOf(st));
    Deliver();
}

void Animator::CrossFade(std::string_view state, float duration, int layer) {
    CrossFade(StringToHash(state), duration, layer);
}

void Animator::CrossFade(int hash, float duration, int layer) {
    int l = 0, s = 0;
    if (!Resolve(hash, layer, l, s)) return;
    const LayerRun& run = layers_[static_cast<std::size_t>(l)];
    // The fraction is of the state being left, not the target: 0.25 while in a 2 second state
    // fades for 0.5 seconds. With no current state the length hardly matters, since BeginFade then
    // enters directly.
    double length = run.state >= 0 ? LengthOf(run.data->states[static_cast<std::size_t>(run.state)]) : 1;
    BeginFade(l, s, duration * length);
    Deliver();
}

void Animator::CrossFadeInFixedTime(std::string_view state, float seconds, int layer) {
    CrossFadeInFixedTime(StringToHash(state), seconds, layer);
}

void Animator::CrossFadeInFixedTime(int hash, float seconds, int layer) {
    int l = 0, s = 0;
    if (!Resolve(hash, layer, l, s)) return;
    BeginFade(l, s, seconds);
    Deliver();
}

// Stores one entry per state, and only if some behaviour listens there; Deliver fans it out to the
// behaviours on that state.
void Animator::Queue(Call call, int layer, int state, float normalizedTime) {
    for (const auto& b : behaviours_)
        if (b.layer == layer && b.state == state) {
            calls_.push_back({call, layer, state, normalizedTime});
            pending_ = true;
            return;
        }
}

// Makes a state current without blending. Exit calls are queued before the Enter call, so
// behaviours see them in that order, also when a state is re-entered. A negative state leaves the
// layer empty, and Advance skips it.
void Animator::Enter(int layer, int state, double startTime) {
    LayerRun& run = layers_[static_cast<std::size_t>(layer)];
    if (run.state >= 0) Queue(Call::Exit, layer, run.state, 0);
    if (run.next >= 0 && run.next != state) Queue(Call::Exit, layer, run.next, 0);
    run.state = state;
    run.current = state < 0 ? nullptr : &run.data->states[static_cast<std::size_t>(state)];
    run.time = startTime;
    run.fresh = true;
    // The new state has other transitions, so the cached check of the old one must not be reused.
    run.checkedVersion = kUnchecked;
    run.next = -1;
    run.fade = run.fadeDuration = 0;
    if (state < 0) return;
    // At 64 entries the oldest 32 go in one move, so a full list is not shifted on each later
    // entry.
    if (changes_.size() >= kMaxChanges) changes_.erase(changes_.begin(), changes_.begin() + kMaxChanges / 2);
    changes_.emplace_back(layer, state);
    Queue(Call::Enter, layer, state, 0);
}

// Starts blending towards a state while the old one stays current and keeps running. OnStateEnter
// is queued now, but the change is recorded for TakeStateChanges only when the fade completes.
void Animator::BeginFade(int layer, int state, double seconds) {
    LayerRun& run = layers_[static_cast<std::size_t>(layer)];
    // Nothing to blend over or from, so this becomes a plain entry.
    if (seconds <= 0 || run.state < 0) return Enter(layer, state, 0);
    // A fade replaced midway sends Exit to its target, which had already received Enter but never
    // became current.
    if (run.next >= 0) Queue(Call::Exit, layer, run.next, 0);
    run.next = state;
    run.nextTime = 0;
    run.nextFresh = true;
    run.fade = 0;
    run.fadeDuration = static_cast<float>(seconds);
    Queue(Call::Enter, layer, state, 0);
}

// Promotes the fade target to current state. No Enter is queued, because BeginFade did that.
void Animator::CompleteFade(LayerRun& run, int layer) {
    Queue(Call::Exit, layer, run.state, 0);
    run.state = run.next;
    run.current = &run.data->states[static_cast<std::size_t>(run.state)];
    // The target keeps the time it has run during the fade instead of restarting. Its fresh flag
    // moves along too, so events at its start do not fire twice.
    run.time = run.nextTime;
    run.fresh = run.nextFresh;
    run.next = -1;
    run.fade = run.fadeDuration = 0;
    run.checkedVersion = kUnchecked;
    if (changes_.size() >= kMaxChanges) changes_.erase(changes_.begin(), changes_.begin() + kMaxChanges / 2);
    changes_.emplace_back(layer, run.state);
}

// The conditions are joined by "and"; an empty list holds.
bool Animator::ConditionsHold(const AnimatorStateTransition& t) const {
    const std::size_t count = params_.size();
    for (const AnimatorCondition& c : t.conditions) {
        if (static_cast<std::size_t>(c.parameterIndex) >= count) return false;  // also -1
        const double v = params_[static_cast<std::size_t>(c.parameterIndex)].value;
        // Encodes the comparison as one bit: 1 below, 2 equal, 4 above. With v = 3 and limit = 2
        // the side is 4, so an accepts mask of 6 (equal or above) passes and 3 (equal or below)
        // fails. A NaN sets no bit and fails.
        const unsigned side = (v < c.limit ? 1u : 0u) | (v == c.limit ? 2u : 0u) | (v > c.limit ? 4u : 0u);
        if (!(side & c.accepts)) return false;
    }
    return true;
}

// Clears the triggers the taken transition tested, so one SetTrigger does not fire it again.
// Layers later in the same Advance already see the trigger as 0.
void Animator::ConsumeTriggers(const AnimatorStateTransition& t) {
    for (auto& c : t.conditions)
        if (c.parameterIndex >= 0 && c.parameterIndex < static_cast<int>(params_.size())) {
            Param& p = params_[static_cast<std::size_t>(c.parameterIndex)];
            if (p.type == AnimatorControllerParameterType::Trigger) p.value = 0;
            ++paramsVersion_;
        }
}

// Takes the first candidate that passes, so list order is priority. Returns true once a fade or
// direct entry has begun.
bool Animator::TryTransitions(LayerRun& run, int layer, const std::vector<int>& candidates,
                              double normalized) {
    for (int index : candidates) {
        const AnimatorStateTransition& t = run.data->transitions[static_cast<std::size_t>(index)];
        if (t.toIndex < 0) continue;
        if (t.from.empty() && t.toIndex == run.state) continue;  // any-state never re-enters its target
        // With neither an exit time nor a condition it would fire immediately, so it is ignored.
        if (t.exitTime < 0 && t.conditions.empty()) continue;
        if (!ConditionsHold(t)) continue;
        if (t.exitTime >= 0 && normalized < t.exitTime) {
            // Only the clock is missing here. With an exit time of 0.75 at 0.4, Advance can skip
            // this layer until 0.75 unless a parameter changes. Time counts on across loops, so
            // after 0.75 the exit time stays satisfied.
            run.waitUntil = std::min(run.waitUntil, t.exitTime);
            continue;
        }
        ConsumeTriggers(t);
        BeginFade(layer, t.toIndex, t.duration);
        return true;
    }
    return false;
}

// Events whose time, on each loop, lies in (from, to] (or [from, to] right
// after the state was entered).
void Animator::CollectEvents(const AnimatorState& s, double from, double to, bool inclusive) {
    // A negative speed moves time backwards, and such a step yields no events.
    if (to < from) return;
    for (const AnimationEvent& e : s.events) {
        if (!s.loop) {
            if ((inclusive ? e.time >= from : e.time > from) && e.time <= to) events_.push_back(e);
            continue;
        }
        // k is the first loop whose event falls in the range. For an event at 0.25 and a step from
        // 0.9 to 1.3, floor(0.65) + 1 = 1, so it fires once, at 1.25. A step starting exactly on
        // an event skips it unless inclusive, as the previous step fired it.
        double k = std::max(0.0, inclusive ? std::ceil(from - e.time) : std::floor(from - e.time) + 1);
        for (int n = 0; k + e.time <= to && n < 64; k += 1, ++n)
            events_.push_back(e);  // 64: a huge step still ends
    }
    pending_ = pending_ || !events_.empty();
}

void Animator::Advance(float dt) {
    // The animator's speed scales states and fades alike; a state's own speed scales only its
    // clock. With dt 0.02, speed 2 and state speed 0.5, the state gains 0.02 seconds and the fade
    // 0.04.
    const double step = static_cast<double>(dt) * speed;
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        LayerRun& run = layers_[i];
        if (!run.current) continue;
        const int layer = static_cast<int>(i);
        const AnimatorState& s = *run.current;
        const double before = run.time;
        run.time += step * s.speed;
        const double normalized = run.time * s.inverseLength;
        if (!s.events.empty()) CollectEvents(s, before * s.inverseLength, normalized, run.fresh);
        run.fresh = false;
        if (hasBehaviours_) Queue(Call::Update, layer, run.state, static_cast<float>(normalized));
        if (run.next >= 0) {
            const AnimatorState& n = run.data->states[static_cast<std::size_t>(run.next)];
            const double nextBefore = run.nextTime;
            run.nextTime += step * n.speed;
            if (!n.events.empty())
                CollectEvents(n, nextBefore * n.inverseLength, run.nextTime * n.inverseLength, run.nextFresh);
            run.nextFresh = false;
            run.fade += static_cast<float>(step);
            if (run.fade >= run.fadeDuration) CompleteFade(run, layer);
            // Transitions are not tested during a fade, nor in the step that ends it; a Play or
            // CrossFade call can still interrupt it.
            continue;
        }
        if (run.checkedVersion == paramsVersion_ && normalized < run.waitUntil) continue;
        // Must be stored before TryTransitions: an entry made there resets it to kUnchecked, and
        // writing it afterwards would hide the new state's transitions from the next step.
        run.checkedVersion = paramsVersion_;
        run.waitUntil = std::numeric_limits<double>::infinity();
        // Any-state transitions take precedence over the state's own.
        if (!TryTransitions(run, layer, run.data->anyStateTransitions, normalized))
            TryTransitions(run, layer, s.transitions, normalized);
    }
    // Callbacks wait until the layer loop is over, since they may call Play or change the
    // controller while the loop still holds references into the layers.
    if (pending_) Deliver();
}

// Runs queued behaviour calls first, then animation events. It can be re-entered: a callback that
// calls Play delivers its own new calls before the rest of this batch continues.
void Animator::Deliver() {
    pending_ = false;
    const std::uint64_t generation = generation_;
    Ref<Animator> self(this);
    // Moved out, so calls queued by callbacks land in a fresh list instead of the one being
    // walked.
    auto calls = std::exchange(calls_, {});
    for (const PendingCall& c : calls) {
        // Walked by index because a callback may add a behaviour and make the vector reallocate.
        for (std::size_t i = 0; i < behaviours_.size(); ++i) {
            // Tested before each behaviour, as the previous callback may have destroyed the
            // animator or replaced the controller these indices belong to.
            if (!self || generation_ != generation) return;
            if (behaviours_[i].layer != c.layer || behaviours_[i].state != c.state) continue;
            AnimatorStateInfo info = InfoOf(c.layer, c.state, 0);
            // The time noted when the call was queued, since the layer may have moved on. Enter
            // and Exit calls carry 0.
            info.normalizedTime = c.normalizedTime;
            StateMachineBehaviour* b = behaviours_[i].behaviour.get();
            switch (c.call) {
                case Call::Enter:
                    b->OnStateEnter(*this, info, c.layer);
                    break;
                case Call::Update:
                    b->OnStateUpdate(*this, info, c.layer);
                    break;
                case Call::Exit:
                    b->OnStateExit(*this, info, c.layer);
                    break;
            }
        }
    }
    auto events = std::exchange(events_, {});
    for (const AnimationEvent& e : events) {
        // The receiver of the previous event may have destroyed this animator or its object.
        if (!self || !gameObject()) return;
        if (!gameObject()->SendMessage(e.functionName, e.Argument()))
            Debug::LogError("'" + gameObject()->name() + "' AnimationEvent '" + e.functionName +
                            "' has no receiver! Are you missing a component?");
    }
}

// Builds an info for a state at a given time in seconds; an invalid layer or state gives the
// default info.
AnimatorStateInfo Animator::InfoOf(int layer, int state, double time) const {
    AnimatorStateInfo info;
    if (layer < 0 || layer >= layerCount() || state < 0) return info;
    const LayerRun& run = layers_[static_cast<std::size_t>(layer)];
    const AnimatorState& s = run.data->states[static_cast<std::size_t>(state)];
    info.layerName = run.data->name;
    info.stateName = s.name;
    info.fullPathHash = s.fullPathHash;
    info.shortNameHash = s.nameHash;
    info.length = static_cast<float>(s.length);
    info.speed = static_cast<float>(s.speed);
    info.loop = s.loop;
    // Not wrapped for loops: 3 seconds in a 2 second state gives 1.5.
    info.normalizedTime = static_cast<float>(time / LengthOf(s));
    return info;
}

// During a fade this is still the state being left.
AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    if (layer < 0 || layer >= layerCount()) return {};
    const LayerRun& run = layers_[static_cast<std::size_t>(layer)];
    return InfoOf(layer, run.state, run.time);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
    if (layer < 0 || layer >= layerCount()) return {};
    const LayerRun& run = layers_[static_cast<std::size_t>(layer)];
    return InfoOf(layer, run.next, run.nextTime);
}

int Animator::CurrentStateHash(int layer) const {
    if (layer < 0 || layer >= layerCount()) return 0;
    const LayerRun& run = layers_[static_cast<std::size_t>(layer)];
    return run.state < 0 ? 0 : run.data->states[static_cast<std::size_t>(run.state)].fullPathHash;
}

bool Animator::IsInTransition(int layer) const {
    return layer >= 0 && layer < layerCount() && layers_[static_cast<std::size_t>(layer)].next >= 0;
}

// Takes ownership of the behaviour, which is destroyed if false is returned. Adding to the state
// that is already current does not send it OnStateEnter.
bool Animator::AddStateMachineBehaviour(int layer, std::string_view state,
                                        std::unique_ptr<StateMachineBehaviour> b) {
    if (!b || layer < 0 || layer >= layerCount()) return false;
    int s = layers_[static_cast<std::size_t>(layer)].data->IndexOfHash(StringToHash(state));
    if (s < 0) return false;
    behaviours_.push_back({layer, s, std::move(b)});
    hasBehaviours_ = true;
    return true;
}

// Hands out the recorded entries oldest first and empties the list, so two readers would split the
// changes between them.
std::vector<std::string> Animator::TakeStateChanges() {
    std::vector<std::string> names;
    if (changes_.empty()) return names;
    for (auto [layer, state] : changes_) {
        if (layer >= layerCount()) continue;
        const auto* data = layers_[static_cast<std::size_t>(layer)].data;
        names.push_back(data->name + "." + data->states[static_cast<std::size_t>(state)].name);
    }
    changes_.clear();
    return names;
}

}  // namespace engine
