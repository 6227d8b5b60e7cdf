#pragma once
// Two-finger gestures from the frame's touches: pinch (the fingers' distance
// changes), swipe (both move the same way) and twist (the line between them
// turns). The first of the three to pass its threshold after the second
// finger lands is the gesture until a finger lifts; a twist may run beside a
// pinch. Feed it the touches of each frame (Process), or let its Update read
// Input.
#include <functional>
#include <utility>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/system/Input.h"

namespace engine {

// What a gesture event reports. Distances and positions are screen pixels,
// angles degrees (counter-clockwise positive).
struct Gesture {
    enum class Kind { None = 0, Pinch = 1, Swipe = 2, Twist = 3 };
    Kind kind = Kind::None;
    int fingerCount = 2;
    Vector2 startCenter{0, 0};
    Vector2 center{0, 0};
    Vector2 deltaMove{0, 0};  // of the centre, this frame
    Vector2 totalMove{0, 0};  // of the centre, since the fingers landed
    Vector2 direction{0, 0};  // of totalMove, unit length (zero when none)
    float startDistance = 0;
    float distance = 0;
    float deltaDistance = 0;  // this frame
    float scale = 1;          // distance / startDistance
    float twistAngle = 0;     // since the fingers landed
    float deltaAngle = 0;     // this frame
};

class TouchGesture : public Behaviour {
  public:
    const char* TypeName() const override { return "TouchGesture"; }

    using Handler = std::function<void(const Gesture&)>;
    using EndHandler = std::function<void()>;
    Handler onPinchStart, onPinching;
    EndHandler onPinchEnd;
    Handler onSwipeStart, onSwiping;
    EndHandler onSwipeEnd;
    Handler onTwist, onTwistEnd;

    float pinchThreshold = 10;  // pixels of distance change
    float swipeThreshold = 20;  // pixels the centre moves
    float twistThreshold = 5;   // degrees

    // Every touch that lands (phase Began), whatever the gesture: several
    // listeners, each removed by the id it was given.
    using TouchHandler = std::function<void(const Touch&)>;
    int AddTouchStartListener(TouchHandler handler);
    void RemoveTouchStartListener(int id);

    // One frame's touches; the two lowest finger ids that are down count.
    void Process(const std::vector<Touch>& touches);
    void Update() override { Process(Input::touches()); }

    bool pinching() const { return pinching_; }
    bool swiping() const { return swiping_; }
    bool twisting() const { return twisting_; }
    const Gesture& current() const { return g_; }

  private:
    void End();
    bool tracking_ = false;
    bool pinching_ = false, swiping_ = false, twisting_ = false;
    int idA_ = -1, idB_ = -1;
    float lastAngle_ = 0;
    float startAngle_ = 0;
    Gesture g_;
    std::vector<std::pair<int, TouchHandler>> touchStart_;
    int nextListener_ = 1;
};

}  // namespace engine
