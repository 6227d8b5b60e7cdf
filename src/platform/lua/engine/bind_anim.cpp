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

// Registers the script-side classes for animation: controllers, the animator and its state
// snapshots, then playable assets and the director that plays them. Most entries hand a C++ member
// straight to the binder; a lambda stands in where a script may leave out trailing arguments or
// where a name hash has to be narrowed to int. No state is kept here: a call from a script goes
// through its binding directly to the Animator or PlayableDirector it was made on.
void BindAnimatorClasses(Binder& b) {
    b.Class<RuntimeAnimatorController, Object>("", "RuntimeAnimatorController",
                                               "Layers, states and parameters")
        .Property("animationClips", &RuntimeAnimatorController::animationClips, "The motions' names");
    // Unlike the classes around it, this one names no base, so it is bound as plain data rather
    // than as an engine Object. With loops counted in the integer part, a normalizedTime of 2.25
    // means two full passes done and a quarter of the third.
    b.Class<AnimatorStateInfo>("", "AnimatorStateInfo", "A layer's current or next state")
        .Field("fullPathHash", &AnimatorStateInfo::fullPathHash, "Hash of \"<layer>.<state>\"")
        .Field("shortNameHash", &AnimatorStateInfo::shortNameHash, "Hash of \"<state>\"")
        .Field("normalizedTime", &AnimatorStateInfo::normalizedTime, "Loops count in the integer part")
        .Field("length", &AnimatorStateInfo::length, "Seconds")
        .Field("speed", &AnimatorStateInfo::speed, "The state's playback speed")
        .Field("loop", &AnimatorStateInfo::loop, "Whether the state's clip loops")
        .Method("IsName", &AnimatorStateInfo::IsName, "Matches \"<state>\" or \"<layer>.<state>\"");
    using A = Animator;
    using OptInt = std::optional<std::int64_t>;
    using OptFloat = std::optional<float>;
    // Turns an omitted layer into -1, the value that asks for the layer to be found; an explicit
    // -1 therefore means the same, and 2 stays 2. The bindings capture this helper by value
    // because they run long after this function has returned, when a reference to it would dangle.
    auto layerOf = [](OptInt layer) { return static_cast<int>(layer.value_or(-1)); };
    // Play and CrossFade are each registered twice, with a string or an integer first parameter,
    // so scripts may pass a state's name or its hash. Note that the script name Update maps to the
    // C++ method Advance.
    b.Class<A, Behaviour>("", "Animator", "Runs a controller's state machine; advances after routines")
        .Static("StringToHash", &A::StringToHash, "The engine's name hash")
        .Property("runtimeAnimatorController", &A::runtimeAnimatorController,
                  &A::set_runtimeAnimatorController,
                  "The controller whose states and parameters it runs; nil for none")
        .Field("speed", &A::speed, "Playback speed multiplier, 1 normal")
        .Property("layerCount", &A::layerCount, "Number of layers of the controller")
        .Property("parameterCount", &A::parameterCount, "Number of parameters of the controller")
        .Method("SetFloat", &A::SetFloat, "(name, value): sets a float parameter")
        .Method("GetFloat", &A::GetFloat, "(name): a float parameter's value")
        .Method("SetInteger", &A::SetInteger, "(name, value): sets an integer parameter")
        .Method("GetInteger", &A::GetInteger, "(name): an integer parameter's value")
        .Method("SetBool", &A::SetBool, "(name, value): sets a boolean parameter")
        .Method("GetBool", &A::GetBool, "(name): a boolean parameter's value")
        .Method("SetTrigger", &A::SetTrigger,
                "(name): sets a trigger; the next transition that tests it consumes it")
        .Method("ResetTrigger", &A::ResetTrigger, "(name): clears a trigger not yet consumed")
        .Method(
            "Play",
            [layerOf](A& a, const std::string& state, OptInt layer, OptFloat t) {
                // Left-out arguments are filled in here, since a bound lambda has no C++ defaults:
                // Play("Run") becomes Play("Run", -1, 0), which starts the state at its beginning,
                // while a time of 0.5 starts it halfway through.
                a.Play(state, layerOf(layer), t.value_or(0));
            },
            "(state, layer = -1, normalizedTime = 0): \"State\" or \"Layer.State\"; -1 finds the layer")
        .Method(
            "Play",
            [layerOf](A& a, std::int64_t hash, OptInt layer, OptFloat t) {
                // The hash arrives as a 64-bit integer and is cut to the int that Play takes. A
                // hash written as an unsigned 32-bit number therefore still matches: 4294967295
                // and -1 end up as the same int.
                a.Play(static_cast<int>(hash), layerOf(layer), t.value_or(0));
            },
            "(stateHash, layer = -1, normalizedTime = 0): plays the state of that full-path hash")
        .Method(
            "CrossFade",
            [layerOf](A& a, const std::string& state, float d, OptInt layer) {
                // The duration is required and only the layer may be left out, so CrossFade("Run",
                // 0.25) becomes CrossFade("Run", 0.25, -1).
                a.CrossFade(state, d, layerOf(layer));
            },
            "(state, normalizedDuration, layer = -1)")
        .Method(
            "CrossFade",
            [layerOf](A& a, std::int64_t hash, float d, OptInt layer) {
                // The same narrowing of the hash as in Play; the cast also makes this call the
                // integer overload rather than the one taking a name.
                a.CrossFade(static_cast<int>(hash), d, layerOf(layer));
            },
            "(stateHash, normalizedDuration, layer = -1): cross-fades to the state of that hash")
        .Method(
            "CrossFadeInFixedTime",
            [layerOf](A& a, const std::string& state, float s, OptInt layer) {
                // The length here is in seconds, not normalized as in CrossFade. There is no hash
                // form of this call, so a script has to give the state's name.
                a.CrossFadeInFixedTime(state, s, layerOf(layer));
            },
            "(state, seconds, layer = -1)")
        .Method("GetLayerName", &A::GetLayerName, "(layerIndex): the layer's name")
        .Method("GetLayerIndex", &A::GetLayerIndex, "(layerName): the layer's index, -1 when unknown")
        .Method("GetLayerWeight", &A::GetLayerWeight, "(layerIndex): the layer's weight, 0..1")
        .Method("SetLayerWeight", &A::SetLayerWeight, "Layer 0 always weighs 1")
        .Method("HasState", &A::HasState, "(layer, hash)")
        .Method("GetCurrentAnimatorStateInfo", &A::GetCurrentAnimatorStateInfo,
                "(layerIndex): the state playing on that layer")
        .Method("GetNextAnimatorStateInfo", &A::GetNextAnimatorStateInfo,
                "(layerIndex): the state a transition goes to; empty outside transitions")
        .Method("IsInTransition", &A::IsInTransition, "(layerIndex): whether that layer is cross-fading now")
        .Method("Update", &A::Advance, "Advances by seconds now");
}

// Types are registered ahead of the entries that mention them: PlayableAsset before TimelineAsset,
// which derives from it, and both enums before the director, whose state, extrapolationMode and
// Play use them. Keep to that order when adding a type.
void BindTimelineClasses(Binder& b) {
    b.Class<PlayableAsset, Object>("", "PlayableAsset", "Something a director can play")
        .Property("duration", &PlayableAsset::duration, "Seconds");
    b.Class<TimelineAsset, PlayableAsset>("", "TimelineAsset", "Tracks of clips")
        .Property("outputTrackCount", &TimelineAsset::outputTrackCount,
                  "Number of tracks that drive an output");
    // Scripts see just the names listed here, so a new C++ enumerator stays out of their reach
    // until it gets its own entry.
    b.Enum<DirectorWrapMode>("", "DirectorWrapMode",
                             {{"Hold", DirectorWrapMode::Hold},
                              {"Loop", DirectorWrapMode::Loop},
                              {"None", DirectorWrapMode::None}},
                             "What a director does at the end of its asset");
    b.Enum<PlayState>("", "PlayState", {{"Paused", PlayState::Paused}, {"Playing", PlayState::Playing}},
                      "Whether a director plays or is paused");
    using D = PlayableDirector;
    // The asset and the time go through setters because assigning them has effects: the director
    // stops or its playhead moves. playOnAwake and extrapolationMode are bound as bare fields, so
    // assigning them only stores the value.
    b.Class<D, Behaviour>("", "PlayableDirector", "Plays a timeline; its head moves by the scaled frame time")
        .Property("playableAsset", &D::playableAsset, &D::set_playableAsset, "Setting another stops")
        .Property("time", &D::time, &D::set_time, "Playback time in seconds; setting it moves the playhead")
        .Property("duration", &D::duration, "Length of the timeline in seconds")
        .Property("state", &D::state, "Whether it plays or is paused")
        .Field("playOnAwake", &D::playOnAwake, "Whether it starts playing when its object wakes")
        .Field("extrapolationMode", &D::extrapolationMode, "What happens at the end: hold, loop or stop")
        .Method(
            "Play", [](D& d) { d.Play(); }, "Plays its timeline from the current time")
        .Method(
            "Play",
            [](D& d, PlayableAsset* asset, std::optional<DirectorWrapMode> mode) {
                // The fallback mode is read from the director at the moment of the call. With
                // extrapolationMode set to Loop, Play(asset) plays with Loop, while Play(asset,
                // Hold) passes Hold instead.
                d.Play(asset, mode.value_or(d.extrapolationMode));
            },
            "(asset, wrapMode = extrapolationMode): plays that timeline")
        .Method("Pause", &D::Pause, "Pauses at the current time")
        .Method("Resume", &D::Resume, "Continues after Pause")
        .Method("Stop", &D::Stop, "Pauses the clips, tears the graph down and rewinds")
        .Method("Evaluate", &D::Evaluate, "Evaluates at the current time without playing clips")
        .Method("RebuildGraph", &D::RebuildGraph,
                "Rebuilds the playing graph after the timeline or bindings changed")
        .Method("SetGenericBinding", &D::SetGenericBinding, "(trackName, object)")
        .Method("GetGenericBinding", &D::GetGenericBinding,
                "(trackName): the object bound to that track, nil when none")
        .Method("ClearGenericBinding", &D::ClearGenericBinding, "(trackName): removes that track's binding");
}

}  // namespace

// Neither half refers to the other's classes, but both derive theirs from Object or Behaviour,
// which BindObjects registers.
void BindAnimation(Binder& binder) {
    BindAnimatorClasses(binder);
    BindTimelineClasses(binder);
}

}  // namespace engine::lua
