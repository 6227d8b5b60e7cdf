#pragma once
// Script helpers on an animator: set a parameter or play a state, then
// hear, through AnimatorManager, when the animator enters a target state
// (onTrigger) and when it leaves it (onPlayEnd); and pass animation events
// to a script function.
#include <string>

#include "platform/anim/Animator.h"
#include "platform/lua/LuaFunction.h"

namespace ZebFramework {

class AnimatorExtension {
  public:
    using Fn = engine::lua::LuaFunction;
    static void SetTrigger(engine::Animator* animator, const std::string& paramName,
                           const std::string& targetStateName, Fn onTrigger, Fn onPlayEnd);
    static void SetBool(engine::Animator* animator, const std::string& paramName, bool paramValue,
                        const std::string& targetStateName, Fn onTrigger, Fn onPlayEnd);
    static void SetFloat(engine::Animator* animator, const std::string& paramName, float paramValue,
                         const std::string& targetStateName, Fn onTrigger, Fn onPlayEnd);
    static void SetInteger(engine::Animator* animator, const std::string& paramName, int paramValue,
                           const std::string& targetStateName, Fn onTrigger, Fn onPlayEnd);
    // Plays the state on whichever layer holds it, then watches for its end.
    static void Play(engine::Animator* animator, const std::string& targetStateName, Fn onPlayEnd,
                     float normalizedTime);
    static void AddEventListener(engine::Animator* animator, Fn onEvent);
    static void ClearCallbacks(engine::Animator* animator);
};

}  // namespace ZebFramework
