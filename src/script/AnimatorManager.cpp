/*
 * Polls the watched animators once per frame and turns a change of state hash into script calls,
 * each function at most once per checker. The manager keeps one shared checker per game object; a
 * new registration replaces it, and Update drops it once both functions are spent or the animator
 * is gone. Script calls may register or remove checkers while they run, so Update walks a copy of
 * the map.
 */
#include "script/AnimatorManager.h"

#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace ZebFramework {

AnimatorChecker::AnimatorChecker(engine::Animator* a, const std::string& stateName,
                                 engine::lua::LuaFunction trigger, engine::lua::LuaFunction playEnd)
    : animator(a), onTrigger(std::move(trigger)), onPlayEnd(std::move(playEnd)) {
    targetStateNameHash = stateName.empty() ? 0 : engine::Animator::StringToHash(stateName);
    // A target already playing at registration would show no later change to react to, so
    // onTrigger is called from here. Hash 0 means no target and matches nothing.
    curStateNameHash = a ? a->CurrentStateHash(layerIdx) : 0;
    if (targetStateNameHash != 0 && curStateNameHash == targetStateNameHash) CallOnce(onTrigger);
}

void AnimatorChecker::CallOnce(engine::lua::LuaFunction& f) {
    if (!f.IsSet()) return;
    // The function leaves its slot before the call, so a nested check finds the slot empty and
    // cannot call it twice.
    engine::lua::LuaFunction call = std::exchange(f, {});
    call.Call();
}

bool AnimatorChecker::CheckTransition() {
    if (!onTrigger.IsSet() && !onPlayEnd.IsSet()) return true;
    engine::Animator* a = animator.get();
    if (!a) return true;
    const std::int32_t now = a->CurrentStateHash(layerIdx);
    if (now == curStateNameHash) return false;
    lastStateNameHash = curStateNameHash;
    curStateNameHash = now;
    if (targetStateNameHash == 0) return false;
    // With target T, states A, T, B seen on successive frames call onTrigger at T and onPlayEnd at
    // B. A state entered and left between two checks goes unnoticed.
    if (curStateNameHash == targetStateNameHash)
        CallOnce(onTrigger);
    else if (lastStateNameHash == targetStateNameHash)
        CallOnce(onPlayEnd);
    // Still false after the last call; the test at the top reports the checker finished on the
    // next frame.
    return false;
}

AnimatorManager* AnimatorManager::I() {
    if (AnimatorManager* m = engine::Ref<AnimatorManager>(instance).get();
        m && !m->gameObject()->IsDestroyRequested())
        return m;
    engine::GameObject* go = engine::GameObject::Create("AnimatorManager");
    engine::DontDestroyOnLoad(go);
    engine::Ref<AnimatorManager> made = go->AddComponent<AnimatorManager>();
    instance = made;
    return made.get();
}

std::string AnimatorManager::KeyOf(engine::Animator* animator) {
    // The key is the game object's id, so two animators on one object share one slot.
    return std::to_string(animator->gameObject()->GetInstanceID());
}

void AnimatorManager::AddAnimatorChecker(engine::Animator* animator, const std::string& stateName,
                                         engine::lua::LuaFunction onTrigger,
                                         engine::lua::LuaFunction onPlayEnd) {
    if (!animator || (!onTrigger.IsSet() && !onPlayEnd.IsSet())) return;
    const std::string key = KeyOf(animator);
    checkerPools.erase(key);
    // Made before it is stored: its first check may call a script that
    // registers again for the same object, and that registration wins.
    auto checker =
        std::make_shared<AnimatorChecker>(animator, stateName, std::move(onTrigger), std::move(onPlayEnd));
    // emplace leaves an existing key alone, which is what lets the nested registration win.
    checkerPools.emplace(key, std::move(checker));
}

void AnimatorManager::RemoveAnimatorChecker(engine::Animator* animator) {
    if (animator) checkerPools.erase(KeyOf(animator));
}

AnimatorChecker* AnimatorManager::Find(engine::Animator* animator) {
    if (!animator) return nullptr;
    auto it = checkerPools.find(KeyOf(animator));
    return it == checkerPools.end() ? nullptr : it->second.get();
}

void AnimatorManager::Update() {
    if (checkerPools.empty()) return;
    // The copied shared_ptr keeps a checker alive through its own script call, even if that call
    // erases its map entry.
    std::vector<std::pair<std::string, std::shared_ptr<AnimatorChecker>>> snapshot(checkerPools.begin(),
                                                                                   checkerPools.end());
    for (auto& [key, checker] : snapshot) {
        if (!checker->animator || checker->CheckTransition()) {
            // Only the checker of the snapshot: a script may have replaced it.
            auto it = checkerPools.find(key);
            if (it != checkerPools.end() && it->second == checker) checkerPools.erase(it);
        }
    }
}

}  // namespace ZebFramework
