#include "platform/anim/AnimatorController.h"

#include <algorithm>

namespace engine {

const AnimatorState* AnimatorControllerLayer::FindState(std::string_view state) const {
    auto it =
        std::find_if(states.begin(), states.end(), [&](const AnimatorState& s) { return s.name == state; });
    return it == states.end() ? nullptr : &*it;
}

RuntimeAnimatorController::RuntimeAnimatorController(std::string name,
                                                     std::vector<AnimatorControllerParameter> parameters,
                                                     std::vector<AnimatorControllerLayer> layers)
    : Object(std::move(name)), parameters_(std::move(parameters)), layers_(std::move(layers)) {}

std::vector<std::string> RuntimeAnimatorController::animationClips() const {
    std::vector<std::string> clips;
    for (const auto& layer : layers_)
        for (const auto& state : layer.states)
            if (!state.motion.empty() && std::find(clips.begin(), clips.end(), state.motion) == clips.end())
                clips.push_back(state.motion);
    return clips;
}

}  // namespace engine
