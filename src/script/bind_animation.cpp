// Script exposure of the timeline and animator bridges: the clip asset that
// calls script functions, the animator helpers and their manager, and the
// receiver of animation events.
#include <optional>
#include <string>
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/lua/Binder.h"
#include "script/AnimatorEventComponent.h"
#include "script/AnimatorExtension.h"
#include "script/AnimatorManager.h"
#include "script/CallLuaPlayable.h"
#include "script/bind_animation.h"

namespace ZebFramework {

using engine::Animator;
using engine::lua::Binder;
using engine::lua::LuaFunction;

// Describes four classes to the script Binder, so that scripts can start animator states with
// callbacks, fill a timeline clip with calls and receive animation events. Three are registered at
// once, while AnimatorEventComponent is described in a callback handed to OnDemand. Most entries
// bind the C++ member directly; a lambda stands in where a default or an accessor is needed. The
// function keeps no state of its own: it passes names, member pointers and help texts to the
// Binder.
void BindAnimation(Binder& b) {
    // args is a single flat list, so position carries meaning: a method entry is followed by its
    // own string arguments, up to the next entry. Scripts that edit the list must keep each entry
    // ahead of its arguments.
    b.Class<CallLuaPlayableAsset, engine::PlayableAsset>(
         "ZebFramework", "CallLuaPlayableAsset",
         "A timeline clip that calls script functions (entries containing \"TimelineFunctions.\") when it "
         "starts")
        .New<>("A clip asset with an empty list of calls")
        .Field("args", &CallLuaPlayableAsset::args, "Method entries, each followed by its string arguments");
    using X = AnimatorExtension;
    // Only static members are bound and no New, so scripts call these helpers on the class itself.
    b.Class<X>("ZebFramework", "AnimatorExtension", "Animator helpers with state callbacks")
        .Static("SetTrigger", &X::SetTrigger,
                "(animator, paramName, targetStateName, onTrigger, onPlayEnd): the target by its full path")
        .Static("SetBool", &X::SetBool, "(animator, paramName, value, targetStateName, onTrigger, onPlayEnd)")
        .Static("SetFloat", &X::SetFloat,
                "(animator, paramName, value, targetStateName, onTrigger, onPlayEnd)")
        .Static("SetInteger", &X::SetInteger,
                "(animator, paramName, value, targetStateName, onTrigger, onPlayEnd)")
        .Static(
            "Play",
            [](Animator* a, const std::string& state, LuaFunction onPlayEnd, std::optional<float> t) {
                // An omitted or nil normalizedTime becomes 0, so the state plays from its
                // beginning. The callback arrives by value and is moved on.
                X::Play(a, state, std::move(onPlayEnd), t.value_or(0));
            },
            "(animator, targetStateName, onPlayEnd, normalizedTime = 0): on whichever layer holds it")
        .Static("AddEventListener", &X::AddEventListener,
                "(animator, onEvent): onEvent(text) for animation events naming ReceiveEvent")
        .Static("ClearCallbacks", &X::ClearCallbacks, "Drops the object's checker");
    // No New is bound: scripts reach the manager through I.
    b.Class<AnimatorManager, engine::Behaviour>("ZebFramework", "AnimatorManager",
                                                "Scans the animator checkers once per frame")
        .StaticProperty(
            "I", [] { return AnimatorManager::I(); }, "The singleton, made on first use")
        .Method("AddAnimatorChecker", &AnimatorManager::AddAnimatorChecker,
                "(animator, stateName, onTrigger, onPlayEnd)")
        .Method("RemoveAnimatorChecker", &AnimatorManager::RemoveAnimatorChecker,
                "Stops watching that animator");
    // The class name and summary appear here and again in the inner Class call, so a change to one
    // must be made to the other.
    b.OnDemand(
        "ZebFramework", "AnimatorEventComponent",
        [](Binder& d) {
            // The registration goes through d, the Binder given to the callback, and captures
            // nothing from the enclosing function.
            d.Class<AnimatorEventComponent, engine::Behaviour>("ZebFramework", "AnimatorEventComponent",
                                                               "Passes animation events to a script function")
                .Field("onEventFunc", &AnimatorEventComponent::onEventFunc,
                       "f(eventParam), called by ReceiveEvent")
                .Method("ReceiveEvent", &AnimatorEventComponent::ReceiveEvent,
                        "Target of animation events: calls onEventFunc with the event's text");
        },
        "Passes animation events to a script function");
}

}  // namespace ZebFramework
