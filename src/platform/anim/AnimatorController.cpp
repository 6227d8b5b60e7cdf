/*
 * Hashes names and turns a controller's authored data, which refers to states and parameters by
 * name, into indexes and comparison masks. The constructor takes the data and runs Resolve, which
 * fills the derived fields of layers, states, transitions and conditions in place and keeps the
 * first fault as text. Lookups by name or hash search a layer's states in order, and the hash
 * lookup depends on the hashes Resolve stored.
 */
#include "platform/anim/AnimatorController.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace engine {

// Table-driven CRC-32 in its reflected form, one byte at a time; the table is built on the first
// call and shared afterwards. Empty text hashes to 0, and a result with the top bit set comes out
// as a negative int.
int AnimatorNameHash(std::string_view text) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char ch : text) crc = table[(crc ^ ch) & 0xFF] ^ (crc >> 8);
    return static_cast<int>(crc ^ 0xFFFFFFFFu);
}

// A float of exactly 0 counts as unset, so an event with float 0 and int 5 passes 5.
FieldValue AnimationEvent::Argument() const {
    if (!stringParameter.empty()) return FieldValue(stringParameter);
    if (floatParameter != 0) return FieldValue(floatParameter);
    return FieldValue(intParameter);
}

const AnimatorState* AnimatorControllerLayer::FindState(std::string_view state) const {
    int i = IndexOf(state);
    return i < 0 ? nullptr : &states[static_cast<std::size_t>(i)];
}

// Returns the first match, so of two states with the same name only the earlier can be found by
// name.
int AnimatorControllerLayer::IndexOf(std::string_view state) const {
    auto it =
        std::find_if(states.begin(), states.end(), [&](const AnimatorState& s) { return s.name == state; });
    return it == states.end() ? -1 : static_cast<int>(it - states.begin());
}

// Both hashes of a state are tested before the next state, so the earliest state matching in
// either form wins.
int AnimatorControllerLayer::IndexOfHash(int hash) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].fullPathHash == hash || states[i].nameHash == hash) return static_cast<int>(i);
    return -1;
}

RuntimeAnimatorController::RuntimeAnimatorController(std::string name,
                                                     std::vector<AnimatorControllerParameter> parameters,
                                                     std::vector<AnimatorControllerLayer> layers)
    : Object(std::move(name)), parameters_(std::move(parameters)), layers_(std::move(layers)) {
    Resolve();
}

void RuntimeAnimatorController::Resolve() {
    // Only the first message is kept; resolving goes on after a fault so the remaining data still
    // gets its indexes.
    auto fault = [this](std::string why) {
        if (error_.empty()) error_ = "animator controller \"" + this->name() + "\": " + std::move(why);
    };
    for (auto& layer : layers_) {
        const std::string where = " in layer \"" + layer.name + "\"";
        for (std::size_t i = 0; i < layer.states.size(); ++i) {
            AnimatorState& s = layer.states[i];
            s.nameHash = AnimatorNameHash(s.name);
            s.fullPathHash = AnimatorNameHash(layer.name + "." + s.name);
            // A length of 0.5 gives 2; zero or a negative length gives 1, which avoids dividing by
            // zero.
            s.inverseLength = s.length > 0 ? 1 / s.length : 1;
            // Emptied for every state before the transition loop below, which appends to these
            // lists.
            s.transitions.clear();
            // For a repeated name IndexOf gives the earlier position: a second "Run" at index 3
            // might get 1, and the mismatch reveals it.
            if (layer.IndexOf(s.name) != static_cast<int>(i))
                fault("state \"" + s.name + "\" is named twice" + where);
        }
        if (layer.defaultState.empty() && !layer.states.empty())
            layer.defaultState = layer.states.front().name;
        // A layer with neither states nor a default name keeps -1 here without a fault.
        layer.defaultIndex = layer.IndexOf(layer.defaultState);
        if (layer.defaultIndex < 0 && !layer.defaultState.empty())
            fault("default state \"" + layer.defaultState + "\" is not a state" + where);
        layer.anyStateTransitions.clear();
        for (std::size_t i = 0; i < layer.transitions.size(); ++i) {
            AnimatorStateTransition& t = layer.transitions[i];
            // A transition to an unknown state is still listed below with toIndex -1, so whoever
            // follows it must test for that.
            t.toIndex = layer.IndexOf(t.to);
            if (t.toIndex < 0) fault("transition to unknown state \"" + t.to + "\"" + where);
            for (auto& c : t.conditions) {
                auto p =
                    std::find_if(parameters_.begin(), parameters_.end(),
                                 [&](const AnimatorControllerParameter& q) { return q.name == c.parameter; });
                c.parameterIndex = p == parameters_.end() ? -1 : static_cast<int>(p - parameters_.begin());
                // One bit for each outcome of comparing the value with the limit. Greater with
                // threshold 0.5 stores accepts 4 and limit 0.5: 0.7 is above and passes, while 0.5
                // is equal (2) and does not.
                constexpr unsigned char below = 1, equal = 2, above = 4;
                switch (c.mode) {
                    // If and IfNot ignore the threshold and compare with 0, so a negative value
                    // satisfies If as well.
                    case AnimatorConditionMode::If:
                        c.accepts = below | above, c.limit = 0;
                        break;
                    case AnimatorConditionMode::IfNot:
                        c.accepts = equal, c.limit = 0;
                        break;
                    case AnimatorConditionMode::Greater:
                        c.accepts = above, c.limit = c.threshold;
                        break;
                    case AnimatorConditionMode::Less:
                        c.accepts = below, c.limit = c.threshold;
                        break;
                    case AnimatorConditionMode::Equals:
                        c.accepts = equal, c.limit = c.threshold;
                        break;
                    case AnimatorConditionMode::NotEqual:
                        c.accepts = below | above, c.limit = c.threshold;
                        break;
                }
                if (c.parameterIndex < 0)
                    fault("condition on unknown parameter \"" + c.parameter + "\"" + where);
            }
            if (t.from.empty()) {
                // Stored as positions in layer.transitions, in authored order; reordering that
                // vector later would break these lists.
                layer.anyStateTransitions.push_back(static_cast<int>(i));
            } else if (int from = layer.IndexOf(t.from); from >= 0) {
                layer.states[static_cast<std::size_t>(from)].transitions.push_back(static_cast<int>(i));
            } else {
                fault("transition from unknown state \"" + t.from + "\"" + where);
            }
        }
    }
}

// Gives each motion once, in order of first use across the layers; states without a motion are
// passed over.
std::vector<std::string> RuntimeAnimatorController::animationClips() const {
    std::vector<std::string> clips;
    for (const auto& layer : layers_)
        for (const auto& state : layer.states)
            if (!state.motion.empty() && std::find(clips.begin(), clips.end(), state.motion) == clips.end())
                clips.push_back(state.motion);
    return clips;
}

}  // namespace engine
