#pragma once
// An on-screen stick: a finger that lands inside `area` (screen pixels)
// holds it until it lifts. The knob follows the finger up to `radius` from
// where it landed; inside `deadZone` (a fraction of the radius) it counts as
// centred. Events: touch start and up, move start when the knob first
// leaves the dead zone, then every frame it is out move (the knob's offset
// over the radius, length up to 1) and move speed (the same times `speed`),
// and move end when it comes back or the finger lifts. Feed it each frame's
// touches (Process), or let its Update read Input.
#include <functional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/system/Input.h"

namespace engine {

class VirtualJoystick : public Behaviour {
  public:
    const char* TypeName() const override { return "VirtualJoystick"; }

    Rect area{0, 0, 0, 0};
    float radius = 100;
    float deadZone = 0.1f;
    float speed = 1;

    std::function<void()> onTouchStart, onTouchUp, onMoveStart, onMoveEnd;
    std::function<void(Vector2)> onMove, onMoveSpeed;

    void Process(const std::vector<Touch>& touches);
    void Update() override { Process(Input::touches()); }

    bool held() const { return finger_ >= 0; }
    bool moving() const { return moving_; }
    // The knob's offset over the radius (length up to 1).
    Vector2 value() const { return value_; }
    Vector2 origin() const { return origin_; }

  private:
    void Release();
    int finger_ = -1;
    bool moving_ = false;
    Vector2 origin_{0, 0};
    Vector2 value_{0, 0};
};

}  // namespace engine
