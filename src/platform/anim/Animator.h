#pragma once
// The animator: runs a controller's layers of states, with parameters,
// transitions (conditions, exit time, cross-fade), full-path name hashes,
// animation events and state machine behaviours. It advances in the
// frame's animation phase.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/AnimatorController.h"
#include "platform/anim/StateMachineBehaviour.h"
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
  private:
    static constexpr std::uint64_t kUnchecked = ~std::uint64_t(0);
    // One layer's run, packed into a cache line.
    struct LayerRun {
        const AnimatorControllerLayer* data = nullptr;
        const AnimatorState* current = nullptr;  // data->states[state]
        double time = 0;                         // seconds in the state
        double nextTime = 0;
        // Transitions need no new check until a parameter changes or the
        // normalised time reaches waitUntil (an exit time whose conditions
        // already hold).
        double waitUntil = 0;
        std::uint64_t checkedVersion = kUnchecked;
        float weight = 1;
        int state = -1;
        int next = -1;  // the state faded to, or -1
        float fade = 0, fadeDuration = 0;
        bool fresh = false;  // not advanced since entered: events at the start time fire
        bool nextFresh = false;
    };
    // The runs of the first two layers live inside the animator, the rest
    // on the heap: the frame step then reads one neighbourhood of memory.
    class LayerRuns {
      public:
        std::size_t size() const { return size_; }
        LayerRun& operator[](std::size_t i) { return i < kInline ? inline_[i] : extra_[i - kInline]; }
        const LayerRun& operator[](std::size_t i) const {
            return i < kInline ? inline_[i] : extra_[i - kInline];
        }
        void clear() {
            size_ = 0;
            extra_.clear();
        }
        void push_back(const LayerRun& run) {
            if (size_ < kInline)
                inline_[size_] = run;
            else
                extra_.push_back(run);
            ++size_;
        }

      private:
        static constexpr std::size_t kInline = 2;
        std::size_t size_ = 0;
        std::array<LayerRun, kInline> inline_{};
        std::vector<LayerRun> extra_;
    };
    // What every frame step reads, first and together.
    std::uint64_t paramsVersion_ = 0;  // bumped by every parameter change
    bool hasBehaviours_ = false;
    bool pending_ = false;  // events or behaviour calls wait for Deliver
    LayerRuns layers_;

  public:
    float speed = 1;

    static int StringToHash(std::string_view name) { return AnimatorNameHash(name); }

    RuntimeAnimatorController* runtimeAnimatorController() const { return controller_.get(); }
    void set_runtimeAnimatorController(RuntimeAnimatorController* controller);

    // Parameters by name. A name the controller does not have is added with
    // the kind of its first setter (scripts may drive parameters no
    // transition reads); getters of unknown names answer 0 / false.
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool HasParameter(std::string_view name) const { return FindParam(name) >= 0; }
    int parameterCount() const { return static_cast<int>(params_.size()); }

    // Jumps to a state named "State" or "Layer.State" (or by either hash) on
    // a layer; layer -1 takes the first layer that has it. An unknown state
    // is a warning on the engine log and changes nothing.
    void Play(std::string_view state, int layer = -1, float normalizedTime = 0);
    void Play(int stateNameHash, int layer = -1, float normalizedTime = 0);
    // Cross-fades over a duration given as a fraction of the current
    // state's length (CrossFade) or in seconds (CrossFadeInFixedTime).
    void CrossFade(std::string_view state, float normalizedDuration, int layer = -1);
    void CrossFade(int stateNameHash, float normalizedDuration, int layer = -1);
    void CrossFadeInFixedTime(std::string_view state, float seconds, int layer = -1);
    void CrossFadeInFixedTime(int stateNameHash, float seconds, int layer = -1);

    int layerCount() const { return static_cast<int>(layers_.size()); }
    std::string GetLayerName(int layer) const;
    int GetLayerIndex(std::string_view name) const;
    // The base layer always weighs 1.
    float GetLayerWeight(int layer) const;
    void SetLayerWeight(int layer, float weight);
    // Whether the layer holds a state of that (short or full-path) hash.
    bool HasState(int layer, int stateNameHash) const;

    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    // The state being faded to; an empty info (hash 0) when not in a transition.
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
    // Full-path hash of the layer's current state (0 when none): the cheap
    // form of GetCurrentAnimatorStateInfo(layer).fullPathHash.
    int CurrentStateHash(int layer) const;
    bool IsInTransition(int layer) const;

    // A behaviour on a state ("State" or "Layer.State") of a layer, besides
    // those the controller names. False when there is no such state.
    bool AddStateMachineBehaviour(int layer, std::string_view state,
                                  std::unique_ptr<StateMachineBehaviour> b);

    // Advances every layer; called by the animation phase (or by tests).
    void Advance(float dt);
    // State entries since the last call, as "<layer>.<state>" (for bridges).
    std::vector<std::string> TakeStateChanges();

    void OnEnable() override;

  private:
    struct Param {
        std::string name;
        AnimatorControllerParameterType type;
        double value;
    };
    struct OwnedBehaviour {
        int layer, state;
        std::unique_ptr<StateMachineBehaviour> behaviour;
    };
    enum class Call { Enter, Update, Exit };
    struct PendingCall {
        Call call;
        int layer, state;
        float normalizedTime;
    };

    int FindParam(std::string_view name) const;
    void SetParam(std::string_view name, AnimatorControllerParameterType type, double value);
    // Layer and state of a hash, honouring layer -1.
    bool Resolve(int hash, int layer, int& outLayer, int& outState) const;
    void Enter(int layer, int state, double startTime);
    void BeginFade(int layer, int state, double seconds);
    void CompleteFade(LayerRun& run, int layer);
    bool ConditionsHold(const AnimatorStateTransition& t) const;
    void ConsumeTriggers(const AnimatorStateTransition& t);
    bool TryTransitions(LayerRun& run, int layer, const std::vector<int>& candidates, double normalized);
    void CollectEvents(const AnimatorState& s, double from, double to, bool inclusive);
    void Queue(Call call, int layer, int state, float normalizedTime);
    void Deliver();
    AnimatorStateInfo InfoOf(int layer, int state, double time) const;

    Ref<RuntimeAnimatorController> controller_;
    std::vector<Param> params_;
    std::vector<std::pair<int, int>> changes_;  // layer, state
    std::vector<OwnedBehaviour> behaviours_;
    std::vector<PendingCall> calls_;
    std::vector<AnimationEvent> events_;
    std::uint64_t generation_ = 0;  // bumped when the controller changes
};

}  // namespace engine
