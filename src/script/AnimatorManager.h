#pragma once
// Script callbacks on animator state changes: one checker per animated
// object watches layer 0 of its animator and calls a script function when
// the animator enters the target state and another when it leaves it. The
// manager owns the checkers and scans them once per frame.
#include <map>
#include <string>

#include "platform/anim/Animator.h"
#include "platform/core/Component.h"
#include "platform/core/Context.h"
#include "platform/core/Ref.h"
#include "platform/lua/LuaFunction.h"

namespace ZebFramework {

class AnimatorChecker {
  public:
    // Stores the animator and functions, reads the current state and calls
    // onTrigger at once when it already is the target.
    AnimatorChecker(engine::Animator* animator, const std::string& stateName,
                    engine::lua::LuaFunction onTrigger, engine::lua::LuaFunction onPlayEnd);

    // True when the checker has nothing left to call.
    bool CheckTransition();

    engine::Ref<engine::Animator> animator;
    engine::lua::LuaFunction onTrigger, onPlayEnd;
    std::int32_t layerIdx = 0;
    std::int32_t targetStateNameHash = 0;
    std::int32_t curStateNameHash = 0;
    std::int32_t lastStateNameHash = 0;

  private:
    static void CallOnce(engine::lua::LuaFunction& f);
};

class AnimatorManager : public engine::Behaviour {
  public:
    // The singleton, made on first use (or after it was destroyed) on an
    // object "AnimatorManager" that survives scene loads.
    static AnimatorManager* I();
    // One per client context (platform/core/Context.h).
    static inline engine::ContextValue<engine::Ref<AnimatorManager>, struct InstanceTag> instance;

    void AddAnimatorChecker(engine::Animator* animator, const std::string& stateName,
                            engine::lua::LuaFunction onTrigger, engine::lua::LuaFunction onPlayEnd);
    void RemoveAnimatorChecker(engine::Animator* animator);
    // The checker of an object, or null.
    AnimatorChecker* Find(engine::Animator* animator);

    void Update() override;
    void OnDestroy() override { checkerPools.clear(); }

    std::map<std::string, std::shared_ptr<AnimatorChecker>> checkerPools;

  private:
    static std::string KeyOf(engine::Animator* animator);
};

}  // namespace ZebFramework
