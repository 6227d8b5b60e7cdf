#include <gtest/gtest.h>

#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"

using namespace engine;

namespace {

std::unique_ptr<RuntimeAnimatorController> WalkController() {
    AnimatorControllerLayer base;
    base.name = "Base Layer";
    base.defaultState = "Idle";
    base.states = {
        {"Idle", "idle", 1, 1, true}, {"Walk", "walk", 1, 0.5, true}, {"Jump", "jump", 1, 1, false}};
    base.transitions = {
        {"Idle", "Walk", 0, -1, {{"speed", AnimatorConditionMode::Greater, 0.1}}},
        {"Walk", "Idle", 0, -1, {{"speed", AnimatorConditionMode::Less, 0.1}}},
        {"", "Jump", 0.2, -1, {{"jump", AnimatorConditionMode::If, 0}}},
        {"Jump", "Idle", 0, 1.0, {}},
    };
    return std::make_unique<RuntimeAnimatorController>(
        "Walker",
        std::vector<AnimatorControllerParameter>{{"speed", AnimatorControllerParameterType::Float, 0},
                                                 {"jump", AnimatorControllerParameterType::Trigger, 0}},
        std::vector<AnimatorControllerLayer>{base});
}

TEST(Animator, ParametersDriveTransitionsAndHashes) {
    World::Instance().Reset();
    auto controller = WalkController();
    auto* a = GameObject::Create("Hero")->AddComponent<Animator>();
    a->set_runtimeAnimatorController(controller.get());
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Base Layer.Idle"));
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).fullPathHash, Animator::StringToHash("Base Layer.Idle"));

    a->SetFloat("speed", 1);
    a->Advance(0.1f);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Walk"));
    a->SetTrigger("jump");
    a->Advance(0.1f);
    EXPECT_TRUE(a->IsInTransition(0));
    EXPECT_FALSE(a->GetBool("jump")) << "a trigger is consumed by the transition it fires";
    a->Advance(0.25f);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Jump"));
    a->SetFloat("speed", 0);
    a->Advance(1.0f);  // exit time 1.0 reached
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    EXPECT_EQ(a->TakeStateChanges(), (std::vector<std::string>{"Base Layer.Idle", "Base Layer.Walk",
                                                               "Base Layer.Jump", "Base Layer.Idle"}));
    World::Instance().Reset();
}

}  // namespace
