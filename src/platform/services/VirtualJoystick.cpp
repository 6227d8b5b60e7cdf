/*
 * Turns the touches of a frame into one stick value and its events. Process either looks for a new
 * finger to hold or measures the held one against the point where it landed. Release puts the
 * stick back at rest once that finger is gone.
 */
#include "platform/services/VirtualJoystick.h"

#include <cmath>

namespace engine {

// The state is cleared before the callbacks run, so a handler that reads the stick finds it free
// and centred.
void VirtualJoystick::Release() {
    bool wasMoving = moving_;
    finger_ = -1;
    moving_ = false;
    value_ = {0, 0};
    if (wasMoving && onMoveEnd) onMoveEnd();
    if (onTouchUp) onTouchUp();
}

void VirtualJoystick::Process(const std::vector<Touch>& touches) {
    const Touch* mine = nullptr;
    if (finger_ >= 0) {
        for (auto& t : touches)
            if (t.fingerId == finger_) mine = &t;
        // A held finger that is missing from the list counts as lifted.
        if (!mine || mine->phase == TouchPhase::Ended || mine->phase == TouchPhase::Canceled) {
            Release();
            return;
        }
    } else {
        for (auto& t : touches)
            if (t.phase == TouchPhase::Began && area.Contains(t.position)) {
                mine = &t;
                break;
            }
        if (!mine) return;
        finger_ = mine->fingerId;
        origin_ = mine->position;
        value_ = {0, 0};
        if (onTouchStart) onTouchStart();
        return;
    }

    float r = radius > 0 && std::isfinite(radius) ? radius : 1;
    Vector2 offset = mine->position - origin_;
    if (!std::isfinite(offset.x) || !std::isfinite(offset.y)) return;
    float len = glm::length(offset);
    // Beyond the radius only the direction is left: with radius 100, (30, 40) gives (0.3, 0.4) and
    // (300, 400) gives (0.6, 0.8).
    value_ = len > r ? offset / len : offset / r;
    bool out = glm::length(value_) > deadZone;
    if (out && !moving_) {
        moving_ = true;
        if (onMoveStart) onMoveStart();
    } else if (!out && moving_) {
        moving_ = false;
        if (onMoveEnd) onMoveEnd();
    }
    if (!moving_) return;
    Vector2 v = value_;
    if (onMove) onMove(v);
    if (onMoveSpeed) onMoveSpeed(v * speed);
}

}  // namespace engine
