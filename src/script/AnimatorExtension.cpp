/*
 * Drives an Animator and ties script callbacks to the state a change should lead to. The parameter
 * setters and Play first act on the animator, then hand it, the target state name and the
 * callbacks to the AnimatorManager singleton, which holds the checker until ClearCallbacks removes
 * it or the manager is done with it. Animation events take a separate path, through an
 * AnimatorEventComponent on the animator's own object. With a null animator each function does
 * nothing, and the callbacks passed in are dropped uncalled.
 */
#include "script/AnimatorExtension.h"

#include "platform/core/GameObject.h"
#include "script/AnimatorEventComponent.h"
#include "script/AnimatorManager.h"

namespace ZebFramework {

// An event that arrives before a listener is set, or after OnDestroy has reset it, is ignored.
void AnimatorEventComponent::ReceiveEvent(std::string eventParam) {
    if (onEventFunc.IsSet()) onEventFunc.Call(eventParam);
}

void AnimatorExtension::SetTrigger(engine::Animator* animator, const std::string& paramName,
                                   const std::string& targetStateName, Fn onTrigger, Fn onPlayEnd) {
    if (!animator) return;
    animator->SetTrigger(paramName);
    AnimatorManager::I()->AddAnimatorChecker(animator, targetStateName, std::move(onTrigger),
                                             std::move(onPlayEnd));
}

// The checker is added even when the parameter already has this value.
void AnimatorExtension::SetBool(engine::Animator* animator, const std::string& paramName, bool paramValue,
                                const std::string& targetStateName, Fn onTrigger, Fn onPlayEnd) {
    if (!animator) return;
    animator->SetBool(paramName, paramValue);
    AnimatorManager::I()->AddAnimatorChecker(animator, targetStateName, std::move(onTrigger),
                                             std::move(onPlayEnd));
}

void AnimatorExtension::SetFloat(engine::Animator* animator, const std::string& paramName, float paramValue,
                                 const std::string& targetStateName, Fn onTrigger, Fn onPlayEnd) {
    if (!animator) return;
    animator->SetFloat(paramName, paramValue);
    AnimatorManager::I()->AddAnimatorChecker(animator, targetStateName, std::move(onTrigger),
                                             std::move(onPlayEnd));
}

void AnimatorExtension::SetInteger(engine::Animator* animator, const std::string& paramName, int paramValue,
                                   const std::string& targetStateName, Fn onTrigger, Fn onPlayEnd) {
    if (!animator) return;
    animator->SetInteger(paramName, paramValue);
    AnimatorManager::I()->AddAnimatorChecker(animator, targetStateName, std::move(onTrigger),
                                             std::move(onPlayEnd));
}

// The state is entered directly, not through a parameter, so the checker gets an empty trigger
// callback and only onPlayEnd.
void AnimatorExtension::Play(engine::Animator* animator, const std::string& targetStateName, Fn onPlayEnd,
                             float normalizedTime) {
    if (!animator) return;
    animator->Play(targetStateName, -1, normalizedTime);
    AnimatorManager::I()->AddAnimatorChecker(animator, targetStateName, {}, std::move(onPlayEnd));
}

// Holds one listener per object: a second call reuses the receiver and replaces the earlier
// function.
void AnimatorExtension::AddEventListener(engine::Animator* animator, Fn onEvent) {
    if (!animator) return;
    auto* receiver = animator->GetComponent<AnimatorEventComponent>();
    if (!receiver) receiver = animator->gameObject()->AddComponent<AnimatorEventComponent>();
    receiver->onEventFunc = std::move(onEvent);
}

// Leaves the animation event listener in place, since that lives in the receiver component and not
// in the manager.
void AnimatorExtension::ClearCallbacks(engine::Animator* animator) {
    if (animator) AnimatorManager::I()->RemoveAnimatorChecker(animator);
}

}  // namespace ZebFramework
