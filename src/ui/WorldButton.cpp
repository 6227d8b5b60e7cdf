/*
 * Polls the mouse every frame to drive a scene button: hit test, press and release, hover scaling
 * and hold events. Hold time builds up while isTouched is true and resets when it turns false.
 * After holdTimeEventTimeout the listeners present decide which hold event is sent.
 */
#include "ui/WorldButton.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/system/Input.h"

using namespace engine;

namespace Pathwright {

namespace {

Vector3 MoveTowards(Vector3 from, Vector3 to, float step) {
    Vector3 d = to - from;
    float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Lands exactly on the target instead of overshooting, and avoids dividing by a zero length.
    // Going from x = 1 to 1.2 with step 0.05 gives 1.05.
    if (len <= step || len == 0) return to;
    return from + d * (step / len);
}

}  // namespace

void Button::OnStart() {
    // The scale set in the scene becomes the resting scale, replacing any value ScaleWhenIdle held
    // before.
    ScaleWhenIdle = transform()->localScale();
}

void Button::OnUpdate() {
    Vector2 point = Input::mousePosition();
    if (bcollider) {
        isTouched = false;
        for (Collider2D* c : Physics2D::OverlapPointAll(point))
            if (c == bcollider.get()) isTouched = true;
        if (Input::GetMouseButtonDown(0) && isTouched) {
            pressed_ = true;
            OnButtonDown.Invoke(this);
        }
        // A release counts wherever the pointer is, as long as the press began on this button.
        if (Input::GetMouseButtonUp(0) && pressed_) {
            pressed_ = false;
            OnButtonUp.Invoke(this);
        }
    }
    float dt = Time::deltaTime();
    if (!isTouched) {
        holdTimer = holdRepeatTimer = 0;
        touchKeepedEventSent = false;
        holdTimeRepeatsEventTimeout = holdTimeRepeatsEventTimeoutMax;
        transform()->set_localScale(MoveTowards(transform()->localScale(), ScaleWhenIdle, ScaleSpeed * dt));
        return;
    }
    transform()->set_localScale(MoveTowards(transform()->localScale(), ScaleWhenHovering, ScaleSpeed * dt));
    holdTimer += dt;
    if (holdTimer <= holdTimeEventTimeout) return;
    // Sent once per hold. Without a listener the flag stays false, so the repeat branch is never
    // entered and OnButtonHeld fires each frame instead.
    if (OnButtonHeldBegins.GetListenerCount() > 0 && !touchKeepedEventSent) {
        touchKeepedEventSent = true;
        OnButtonHeldBegins.Invoke(this);
        return;
    }
    if (OnButtonHeldRepeats.GetListenerCount() > 0 && touchKeepedEventSent) {
        holdRepeatTimer += dt;
        // With the defaults the first repeat needs more than 0.5 s, the next 0.49 s, and so on
        // down to the 0.15 s floor.
        if (holdRepeatTimer > holdTimeRepeatsEventTimeout) {
            if (holdTimeRepeatsEventTimeout > holdTimeRepeatsEventTimeoutMin)
                holdTimeRepeatsEventTimeout =
                    std::max(holdTimeRepeatsEventTimeoutMin,
                             holdTimeRepeatsEventTimeout - holdTimeRepeatsEventDecreasePerStep);
            holdRepeatTimer = 0;
            OnButtonHeldRepeats.Invoke(this);
        }
        return;
    }
    OnButtonHeld.Invoke(this);
}

}  // namespace Pathwright
