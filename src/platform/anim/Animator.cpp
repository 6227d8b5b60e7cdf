#include "platform/anim/Animator.h"

#include <array>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"

namespace engine {

namespace {

std::uint32_t Crc32(std::string_view text) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char ch : text) crc = table[(crc ^ ch) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Animators advance in the animation phase, after routines.
void AdvanceAll() {
    std::vector<Ref<Animator>> animators;
    for (auto& go : World::Instance().objects()) {
        if (go->IsDestroyRequested() || !go->activeInHierarchy()) continue;
        for (Animator* a : go->GetComponents<Animator>())
            if (a->enabled()) animators.emplace_back(a);
    }
    const float dt = Time::deltaTime();
    for (auto& a : animators)
        if (a) a->Advance(dt);
}

void EnsureInstalled() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    World::Instance().AddSystemHook(FramePhase::Animation, AdvanceAll);
}

}  // namespace

int Animator::StringToHash(std::string_view name) {
    return static_cast<int>(Crc32(name));
}

bool AnimatorStateInfo::IsName(std::string_view name) const {
    int h = Animator::StringToHash(name);
    return h == shortNameHash || h == fullPathHash;
}

void Animator::OnEnable() {
    EnsureInstalled();
}

void Animator::set_runtimeAnimatorController(RuntimeAnimatorController* controller) {
    controller_ = controller;
    params_.clear();
    layers_.clear();
    if (!controller) return;
    for (auto& p : controller->parameters()) params_[p.name] = {p.type, p.defaultValue};
    for (auto& layer : controller->layers()) {
        LayerRun run;
        run.data = &layer;
        layers_.push_back(run);
        Enter(layers_.back(), layer.FindState(layer.defaultState), 0);
    }
}

void Animator::SetFloat(std::string_view name, float value) {
    if (auto it = params_.find(name); it != params_.end())
        it->second.value = value;
    else
        params_[std::string(name)] = {AnimatorControllerParameterType::Float, value};
}

float Animator::GetFloat(std::string_view name) const {
    auto it = params_.find(name);
    return it == params_.end() ? 0.0f : static_cast<float>(it->second.value);
}

void Animator::SetInteger(std::string_view name, int value) {
    if (auto it = params_.find(name); it != params_.end())
        it->second.value = value;
    else
        params_[std::string(name)] = {AnimatorControllerParameterType::Int, static_cast<double>(value)};
}

int Animator::GetInteger(std::string_view name) const {
    auto it = params_.find(name);
    return it == params_.end() ? 0 : static_cast<int>(it->second.value);
}

void Animator::SetBool(std::string_view name, bool value) {
    if (auto it = params_.find(name); it != params_.end())
        it->second.value = value ? 1 : 0;
    else
        params_[std::string(name)] = {AnimatorControllerParameterType::Bool, value ? 1.0 : 0.0};
}

bool Animator::GetBool(std::string_view name) const {
    auto it = params_.find(name);
    return it != params_.end() && it->second.value != 0;
}

void Animator::SetTrigger(std::string_view name) {
    if (auto it = params_.find(name); it != params_.end())
        it->second.value = 1;
    else
        params_[std::string(name)] = {AnimatorControllerParameterType::Trigger, 1};
}

void Animator::ResetTrigger(std::string_view name) {
    if (auto it = params_.find(name); it != params_.end()) it->second.value = 0;
}

void Animator::Enter(LayerRun& run, const AnimatorState* state, double startTime) {
    run.state = state;
    run.time = startTime;
    run.next = nullptr;
    run.fade = run.fadeDuration = 0;
    if (state) changes_.push_back(run.data->name + "." + state->name);
}

void Animator::Play(std::string_view state, int layer, float normalizedTime) {
    if (layer < 0 || layer >= layerCount()) return;
    LayerRun& run = layers_[static_cast<std::size_t>(layer)];
    auto dot = state.rfind('.');
    std::string_view shortName = dot == std::string_view::npos ? state : state.substr(dot + 1);
    if (const AnimatorState* s = run.data->FindState(shortName)) Enter(run, s, normalizedTime * s->length);
}

void Animator::CrossFade(std::string_view state, float duration, int layer) {
    if (layer < 0 || layer >= layerCount()) return;
    LayerRun& run = layers_[static_cast<std::size_t>(layer)];
    if (const AnimatorState* s = run.data->FindState(state)) {
        run.next = s;
        run.fade = 0;
        run.fadeDuration = duration;
        if (duration <= 0) Enter(run, s, 0);
    }
}

bool Animator::ConditionsHold(const AnimatorStateTransition& t) {
    for (auto& c : t.conditions) {
        auto it = params_.find(c.parameter);
        double v = it == params_.end() ? 0 : it->second.value;
        bool ok = false;
        switch (c.mode) {
            case AnimatorConditionMode::If:
                ok = v != 0;
                break;
            case AnimatorConditionMode::IfNot:
                ok = v == 0;
                break;
            case AnimatorConditionMode::Greater:
                ok = v > c.threshold;
                break;
            case AnimatorConditionMode::Less:
                ok = v < c.threshold;
                break;
            case AnimatorConditionMode::Equals:
                ok = v == c.threshold;
                break;
            case AnimatorConditionMode::NotEqual:
                ok = v != c.threshold;
                break;
        }
        if (!ok) return false;
    }
    return true;
}

void Animator::ConsumeTriggers(const AnimatorStateTransition& t) {
    for (auto& c : t.conditions)
        if (auto it = params_.find(c.parameter);
            it != params_.end() && it->second.type == AnimatorControllerParameterType::Trigger)
            it->second.value = 0;
}

void Animator::Advance(float dt) {
    double step = static_cast<double>(dt) * speed;
    for (auto& run : layers_) {
        if (!run.state) continue;
        run.time += step * run.state->speed;
        if (run.next) {
            run.fade += step;
            if (run.fade >= run.fadeDuration) Enter(run, run.next, run.fade);
            continue;
        }
        double length = run.state->length > 0 ? run.state->length : 1;
        double normalized = run.time / length;
        for (auto& t : run.data->transitions) {
            if (!t.from.empty() && t.from != run.state->name) continue;
            if (t.from.empty() && t.to == run.state->name) continue;
            if (t.exitTime >= 0 && normalized < t.exitTime) continue;
            if (t.exitTime < 0 && t.conditions.empty()) continue;
            if (!ConditionsHold(t)) continue;
            const AnimatorState* target = run.data->FindState(t.to);
            if (!target) continue;
            ConsumeTriggers(t);
            if (t.duration <= 0) {
                Enter(run, target, 0);
            } else {
                run.next = target;
                run.fade = 0;
                run.fadeDuration = t.duration;
            }
            break;
        }
    }
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    AnimatorStateInfo info;
    if (layer < 0 || layer >= layerCount()) return info;
    const LayerRun& run = layers_[static_cast<std::size_t>(layer)];
    if (!run.state) return info;
    info.layerName = run.data->name;
    info.stateName = run.state->name;
    info.fullPathHash = StringToHash(run.data->name + "." + run.state->name);
    info.shortNameHash = StringToHash(run.state->name);
    info.length = static_cast<float>(run.state->length);
    info.speed = static_cast<float>(run.state->speed);
    info.loop = run.state->loop;
    double length = run.state->length > 0 ? run.state->length : 1;
    info.normalizedTime = static_cast<float>(run.time / length);
    return info;
}

bool Animator::IsInTransition(int layer) const {
    return layer >= 0 && layer < layerCount() && layers_[static_cast<std::size_t>(layer)].next != nullptr;
}

std::vector<std::string> Animator::TakeStateChanges() {
    return std::exchange(changes_, {});
}

}  // namespace engine
