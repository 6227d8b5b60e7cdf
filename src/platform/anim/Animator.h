#pragma once
// The animator: runs a controller's layers of states, with parameters,
// transitions (conditions, exit time, cross-fade) and name hashes. It
// advances in the frame's animation phase.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/AnimatorController.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {

struct AnimatorStateInfo {
    int fullPathHash = 0;   // hash of "<layer>.<state>"
    int shortNameHash = 0;  // hash of "<state>"
    float normalizedTime = 0;
    float length = 0;
    float speed = 1;
    bool loop = true;
    std::string layerName, stateName;
    // Matches "<state>" or "<layer>.<state>".
    bool IsName(std::string_view name) const;
};

class Animator : public Behaviour {
  public:
    static int StringToHash(std::string_view name);

    RuntimeAnimatorController* runtimeAnimatorController() const { return controller_.get(); }
    void set_runtimeAnimatorController(RuntimeAnimatorController* controller);
    float speed = 1;

    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool HasParameter(std::string_view name) const { return params_.count(std::string(name)) > 0; }

    // Jumps to a state ("State" or "Layer.State") of a layer.
    void Play(std::string_view state, int layer = 0, float normalizedTime = 0);
    void CrossFade(std::string_view state, float duration, int layer = 0);
    int layerCount() const { return static_cast<int>(layers_.size()); }
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    bool IsInTransition(int layer) const;

    // Advances every layer; called by the animation phase (or by tests).
    void Advance(float dt);
    // State entries since the last call, as "<layer>.<state>" (for bridges).
    std::vector<std::string> TakeStateChanges();

    void OnEnable() override;

  private:
    struct Param {
        AnimatorControllerParameterType type;
        double value;
    };
    struct LayerRun {
        const AnimatorControllerLayer* data = nullptr;
        const AnimatorState* state = nullptr;
        double time = 0;  // seconds in the state
        const AnimatorState* next = nullptr;
        double fade = 0, fadeDuration = 0;
    };
    void Enter(LayerRun& run, const AnimatorState* state, double startTime);
    bool ConditionsHold(const AnimatorStateTransition& t);
    void ConsumeTriggers(const AnimatorStateTransition& t);

    Ref<RuntimeAnimatorController> controller_;
    std::map<std::string, Param, std::less<>> params_;
    std::vector<LayerRun> layers_;
    std::vector<std::string> changes_;
};

}  // namespace engine
