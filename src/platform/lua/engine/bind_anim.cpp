// Animator and timeline director for scripts: parameters, states by name
// or hash, layers; the director's play head and bindings.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/anim/Animator.h"
#include "platform/anim/PlayableDirector.h"
#include "platform/lua/Binder.h"
#include "platform/lua/engine/BindEngine.h"

namespace engine::lua {

namespace {

void BindAnimatorClasses(Binder& b) {
    b.Class<RuntimeAnimatorController, Object>("", "RuntimeAnimatorController",
                                               "Layers, states and parameters")
        .Property("animationClips", &RuntimeAnimatorController::animationClips, "The motions' names");
    b.Class<AnimatorStateInfo>("", "AnimatorStateInfo", "A layer's current or next state")
        .Field("fullPathHash", &AnimatorStateInfo::fullPathHash, "Hash of \"<layer>.<state>\"")
        .Field("shortNameHash", &AnimatorStateInfo::shortNameHash, "Hash of \"<state>\"")
        .Field("normalizedTime", &AnimatorStateInfo::normalizedTime, "Loops count in the integer part")
        .Field("length", &AnimatorStateInfo::length, "Seconds")
        .Field("speed", &AnimatorStateInfo::speed)
        .Field("loop", &AnimatorStateInfo::loop)
        .Method("IsName", &AnimatorStateInfo::IsName, "Matches \"<state>\" or \"<layer>.<state>\"");
    using A = Animator;
    using OptInt = std::optional<std::int64_t>;
    using OptFloat = std::optional<float>;
    auto layerOf = [](OptInt layer) { return static_cast<int>(layer.value_or(-1)); };
    b.Class<A, Behaviour>("", "Animator", "Runs a controller's state machine; advances after routines")
        .Static("StringToHash", &A::StringToHash, "The engine's name hash")
        .Property("runtimeAnimatorController", &A::runtimeAnimatorController,
                  &A::set_runtimeAnimatorController)
        .Field("speed", &A::speed)
        .Property("layerCount", &A::layerCount)
        .Property("parameterCount", &A::parameterCount)
        .Method("SetFloat", &A::SetFloat)
        .Method("GetFloat", &A::GetFloat)
        .Method("SetInteger", &A::SetInteger)
        .Method("GetInteger", &A::GetInteger)
        .Method("SetBool", &A::SetBool)
        .Method("GetBool", &A::GetBool)
        .Method("SetTrigger", &A::SetTrigger)
        .Method("ResetTrigger", &A::ResetTrigger)
        .Method(
            "Play",
            [layerOf](A& a, const std::string& state, OptInt layer, OptFloat t) {
                a.Play(state, layerOf(layer), t.value_or(0));
            },
            "(state, layer = -1, normalizedTime = 0): \"State\" or \"Layer.State\"; -1 finds the layer")
        .Method("Play",
                [layerOf](A& a, std::int64_t hash, OptInt layer, OptFloat t) {
                    a.Play(static_cast<int>(hash), layerOf(layer), t.value_or(0));
                })
        .Method(
            "CrossFade",
            [layerOf](A& a, const std::string& state, float d, OptInt layer) {
                a.CrossFade(state, d, layerOf(layer));
            },
            "(state, normalizedDuration, layer = -1)")
        .Method("CrossFade",
                [layerOf](A& a, std::int64_t hash, float d, OptInt layer) {
                    a.CrossFade(static_cast<int>(hash), d, layerOf(layer));
                })
        .Method(
            "CrossFadeInFixedTime",
            [layerOf](A& a, const std::string& state, float s, OptInt layer) {
                a.CrossFadeInFixedTime(state, s, layerOf(layer));
            },
            "(state, seconds, layer = -1)")
        .Method("GetLayerName", &A::GetLayerName)
        .Method("GetLayerIndex", &A::GetLayerIndex)
        .Method("GetLayerWeight", &A::GetLayerWeight)
        .Method("SetLayerWeight", &A::SetLayerWeight, "Layer 0 always weighs 1")
        .Method("HasState", &A::HasState, "(layer, hash)")
        .Method("GetCurrentAnimatorStateInfo", &A::GetCurrentAnimatorStateInfo)
        .Method("GetNextAnimatorStateInfo", &A::GetNextAnimatorStateInfo)
        .Method("IsInTransition", &A::IsInTransition)
        .Method("Update", &A::Advance, "Advances by seconds now");
}

void BindTimelineClasses(Binder& b) {
    b.Class<PlayableAsset, Object>("", "PlayableAsset", "Something a director can play")
        .Property("duration", &PlayableAsset::duration, "Seconds");
    b.Class<TimelineAsset, PlayableAsset>("", "TimelineAsset", "Tracks of clips")
        .Property("outputTrackCount", &TimelineAsset::outputTrackCount);
    b.Enum<DirectorWrapMode>("", "DirectorWrapMode",
                             {{"Hold", DirectorWrapMode::Hold},
                              {"Loop", DirectorWrapMode::Loop},
                              {"None", DirectorWrapMode::None}},
                             "What a director does at the end of its asset");
    b.Enum<PlayState>("", "PlayState", {{"Paused", PlayState::Paused}, {"Playing", PlayState::Playing}});
    using D = PlayableDirector;
    b.Class<D, Behaviour>("", "PlayableDirector", "Plays a timeline; its head moves by the scaled frame time")
        .Property("playableAsset", &D::playableAsset, &D::set_playableAsset, "Setting another stops")
        .Property("time", &D::time, &D::set_time)
        .Property("duration", &D::duration)
        .Property("state", &D::state)
        .Field("playOnAwake", &D::playOnAwake)
        .Field("extrapolationMode", &D::extrapolationMode)
        .Method("Play", [](D& d) { d.Play(); })
        .Method("Play",
                [](D& d, PlayableAsset* asset, std::optional<DirectorWrapMode> mode) {
                    d.Play(asset, mode.value_or(d.extrapolationMode));
                })
        .Method("Pause", &D::Pause)
        .Method("Resume", &D::Resume)
        .Method("Stop", &D::Stop, "Pauses the clips, tears the graph down and rewinds")
        .Method("Evaluate", &D::Evaluate, "Evaluates at the current time without playing clips")
        .Method("RebuildGraph", &D::RebuildGraph)
        .Method("SetGenericBinding", &D::SetGenericBinding, "(trackName, object)")
        .Method("GetGenericBinding", &D::GetGenericBinding)
        .Method("ClearGenericBinding", &D::ClearGenericBinding);
}

}  // namespace

void BindAnimation(Binder& binder) {
    BindAnimatorClasses(binder);
    BindTimelineClasses(binder);
}

}  // namespace engine::lua
