#pragma once
// Animator controller data: parameters, layers of states and the
// transitions between them. The animator runs it; this is what it reads.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Object.h"

namespace engine {

enum class AnimatorControllerParameterType { Float = 1, Int = 3, Bool = 4, Trigger = 9 };

struct AnimatorControllerParameter {
    std::string name;
    AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
    double defaultValue = 0;  // the float, int or bool (0/1) default
};

enum class AnimatorConditionMode { If = 1, IfNot = 2, Greater = 3, Less = 4, Equals = 6, NotEqual = 7 };

struct AnimatorCondition {
    std::string parameter;
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    double threshold = 0;
};

struct AnimatorStateTransition {
    std::string from;  // empty: from any state
    std::string to;
    double duration = 0.25;
    double exitTime = -1;  // normalised; negative: no exit time
    std::vector<AnimatorCondition> conditions;
};

struct AnimatorState {
    std::string name;
    std::string motion;  // the clip's name
    double speed = 1;
    double length = 1;  // seconds of the motion
    bool loop = true;
};

struct AnimatorControllerLayer {
    std::string name;
    std::string defaultState;
    double defaultWeight = 1;
    std::vector<AnimatorState> states;
    std::vector<AnimatorStateTransition> transitions;
    const AnimatorState* FindState(std::string_view state) const;
};

class RuntimeAnimatorController : public Object {
  public:
    RuntimeAnimatorController(std::string name, std::vector<AnimatorControllerParameter> parameters,
                              std::vector<AnimatorControllerLayer> layers);

    static const char* StaticTypeName() { return "RuntimeAnimatorController"; }
    const char* TypeName() const override { return StaticTypeName(); }

    const std::vector<AnimatorControllerParameter>& parameters() const { return parameters_; }
    const std::vector<AnimatorControllerLayer>& layers() const { return layers_; }
    // The motions of every state, as the engine lists animation clips.
    std::vector<std::string> animationClips() const;

  private:
    std::vector<AnimatorControllerParameter> parameters_;
    std::vector<AnimatorControllerLayer> layers_;
};

}  // namespace engine
