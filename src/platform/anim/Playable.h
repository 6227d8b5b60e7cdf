#pragma once
// A clip's behaviour in a director's graph. The director calls it as the
// play head moves: OnGraphStart when the graph starts, OnBehaviourPlay when
// the play head enters the clip while playing (again after each pause),
// ProcessFrame on each evaluation inside the clip, OnBehaviourPause when
// the head leaves the clip or the director pauses or stops, OnGraphStop and
// OnPlayableDestroy when the graph is torn down.
namespace engine {

class Object;

struct FrameData {
    double time = 0;       // seconds into the timeline
    double localTime = 0;  // seconds into the clip
    double deltaTime = 0;  // seconds the head moved in this evaluation
    float weight = 1;      // the clip's blend weight
};

class PlayableBehaviour {
  public:
    virtual ~PlayableBehaviour() = default;
    virtual void OnGraphStart() {}
    virtual void OnGraphStop() {}
    virtual void OnBehaviourPlay(const FrameData&) {}
    virtual void OnBehaviourPause(const FrameData&) {}
    // `output` is the object bound to the clip's track, or null.
    virtual void ProcessFrame(const FrameData&, Object* /*output*/) {}
    virtual void OnPlayableDestroy() {}
};

}  // namespace engine
