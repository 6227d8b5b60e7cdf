#pragma once
// Animator controller data: parameters, layers of states and the
// transitions between them. The animator runs it; this is what it reads.
// Building a controller resolves every name once (state hashes, transition
// ends, condition parameters) so the animator's frame step compares ints.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/FieldValue.h"
#include "platform/core/Object.h"

namespace engine {

// The engine's name hash (CRC-32 of the text, as a signed int).
int AnimatorNameHash(std::string_view name);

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
    int parameterIndex = -1;  // resolved by the controller; -1: unknown, never holds
    // Resolved by the controller: the mode as the comparisons that satisfy
    // it (1: value below, 2: equal, 4: above) against `limit`, so a check
    // needs no branch on the mode.
    unsigned char accepts = 0;
    double limit = 0;
};

struct AnimatorStateTransition {
    std::string from;  // empty: from any state
    std::string to;
    double duration = 0.25;  // seconds of cross-fade
    double exitTime = -1;    // normalised; negative: no exit time
    std::vector<AnimatorCondition> conditions;
    int toIndex = -1;  // resolved by the controller
};

// A call by name on the animated object's components when the state's
// normalised time passes `time` (each loop of a looping state).
struct AnimationEvent {
    double time = 0;  // normalised, 0..1
    std::string functionName;
    std::string stringParameter;
    double floatParameter = 0;
    int intParameter = 0;
    // The message argument: the string when set, else the float when set,
    // else the int.
    FieldValue Argument() const;
};

struct AnimatorState {
    std::string name;
    std::string motion;  // the clip's name
    double speed = 1;
    double length = 1;  // seconds of the motion
    bool loop = true;
    std::vector<AnimationEvent> events;
    std::vector<std::string> behaviours;  // StateMachineBehaviour type names
    // Resolved by the controller.
    int nameHash = 0;              // hash of "<state>"
    int fullPathHash = 0;          // hash of "<layer>.<state>"
    double inverseLength = 1;      // 1 / length (1 for a length of 0)
    std::vector<int> transitions;  // indexes of the layer's transitions from this state
};

struct AnimatorControllerLayer {
    std::string name;
    std::string defaultState;
    double defaultWeight = 1;
    std::vector<AnimatorState> states;
    std::vector<AnimatorStateTransition> transitions;
    // Resolved by the controller.
    int defaultIndex = -1;
    std::vector<int> anyStateTransitions;  // checked before the state's own
    const AnimatorState* FindState(std::string_view state) const;
    int IndexOf(std::string_view state) const;
    // A state by its short or full-path hash; -1 when none.
    int IndexOfHash(int hash) const;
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

    // The first fault of the data (a transition or default naming a state
    // the layer does not have, a state named twice, a condition on a
    // parameter that does not exist); empty when there is none. Faulty
    // parts are skipped at run time.
    const std::string& error() const { return error_; }

  private:
    void Resolve();
    std::vector<AnimatorControllerParameter> parameters_;
    std::vector<AnimatorControllerLayer> layers_;
    std::string error_;
};

}  // namespace engine
