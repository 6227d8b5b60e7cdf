/*
 * Follows two fingers from frame to frame and turns their midpoint, distance and angle into pinch,
 * swipe and twist callbacks. Process first reports new touches, then picks the pair of held
 * fingers and ends the gesture if that pair has changed. Otherwise it measures against both the
 * landing values and the previous frame. Pinch and swipe exclude one another until End, and
 * callbacks run inside Process itself.
 */
#include "platform/services/TouchGesture.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr float kPi = 3.14159265358979f;

bool Held(const Touch& t) {
    return t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled;
}
float Degrees(Vector2 v) {
    return std::atan2(v.y, v.x) * 180.0f / kPi;
}
// The turn from a to b, in (-180, 180].
float Turn(float a, float b) {
    // From 170 to -170 the raw difference is -340, which becomes a turn of 20 rather than nearly a
    // full circle.
    float d = std::fmod(b - a, 360.0f);
    if (d > 180) d -= 360;
    if (d <= -180) d += 360;
    return d;
}
}  // namespace

void TouchGesture::End() {
    // Copies: a handler may change the recognizer.
    bool pinch = pinching_, swipe = swiping_, twist = twisting_;
    Gesture last = g_;
    tracking_ = pinching_ = swiping_ = twisting_ = false;
    idA_ = idB_ = -1;
    if (pinch && onPinchEnd) onPinchEnd();
    if (swipe && onSwipeEnd) onSwipeEnd();
    if (twist && onTwistEnd) onTwistEnd(last);
}

int TouchGesture::AddTouchStartListener(TouchHandler handler) {
    // Ids start at 1, so 0 can stand for a refused empty handler.
    if (!handler) return 0;
    touchStart_.emplace_back(nextListener_, std::move(handler));
    return nextListener_++;
}

void TouchGesture::RemoveTouchStartListener(int id) {
    std::erase_if(touchStart_, [id](auto& l) { return l.first == id; });
}

void TouchGesture::Process(const std::vector<Touch>& touches) {
    if (!touchStart_.empty()) {
        // A copy: a listener may add or remove listeners.
        auto listeners = touchStart_;
        // Because of the copy, a listener removed during this loop still gets this frame's
        // touches, and one added starts with the next call.
        for (auto& t : touches)
            if (t.phase == TouchPhase::Began)
                for (auto& l : listeners) l.second(t);
    }
    std::vector<const Touch*> down;
    for (auto& t : touches)
        if (Held(t)) down.push_back(&t);
    // A fixed order keeps the angle from jumping by 180 degrees when the input lists the fingers
    // the other way round.
    std::sort(down.begin(), down.end(), [](auto* a, auto* b) { return a->fingerId < b->fingerId; });

    if (tracking_) {
        // A third finger with a higher id changes nothing, but one with a lower id displaces the
        // pair and ends the gesture. The new pair then starts tracking in this same call.
        bool both = down.size() >= 2 && down[0]->fingerId == idA_ && down[1]->fingerId == idB_;
        if (!both) End();
    }
    if (down.size() < 2) return;

    Vector2 a = down[0]->position, b = down[1]->position;
    // A NaN stored in g_ would carry over into later deltas, so such a frame is skipped and
    // tracking stays as it was.
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) return;
    Vector2 center = (a + b) * 0.5f;
    float distance = glm::length(b - a);
    float angle = Degrees(b - a);

    if (!tracking_) {
        tracking_ = true;
        idA_ = down[0]->fingerId;
        idB_ = down[1]->fingerId;
        g_ = Gesture{};
        g_.startCenter = g_.center = center;
        g_.startDistance = g_.distance = distance;
        startAngle_ = lastAngle_ = angle;
        return;
    }

    // Deltas must be taken before the stored centre, distance and angle are overwritten.
    g_.deltaMove = center - g_.center;
    g_.center = center;
    g_.totalMove = center - g_.startCenter;
    float moved = glm::length(g_.totalMove);
    g_.direction = moved > 0 ? g_.totalMove / moved : Vector2(0, 0);
    g_.deltaDistance = distance - g_.distance;
    g_.distance = distance;
    g_.scale = g_.startDistance > 0 ? distance / g_.startDistance : 1;
    g_.deltaAngle = Turn(lastAngle_, angle);
    lastAngle_ = angle;
    // Measured from the landing angle, not summed, so a turn of 190 degrees reads as -170.
    g_.twistAngle = Turn(startAngle_, angle);

    float spread = std::fabs(distance - g_.startDistance);
    if (!pinching_ && !swiping_) {
        // With the default thresholds, spread 15 and movement 12 is a pinch, spread 15 and
        // movement 25 a swipe, and spread 15 and movement 18 neither yet.
        if (spread > pinchThreshold && spread >= moved) {
            pinching_ = true;
            g_.kind = Gesture::Kind::Pinch;
            if (onPinchStart) onPinchStart(g_);
        } else if (moved > swipeThreshold) {
            swiping_ = true;
            g_.kind = Gesture::Kind::Swipe;
            if (onSwipeStart) onSwipeStart(g_);
        }
    } else if (pinching_) {
        g_.kind = Gesture::Kind::Pinch;
        if (g_.deltaDistance != 0 && onPinching) onPinching(g_);
    } else if (swiping_) {
        g_.kind = Gesture::Kind::Swipe;
        if (g_.deltaMove != Vector2(0, 0) && onSwiping) onSwiping(g_);
    }

    // Comes after the choice above, so a swipe that starts in this frame already holds back the
    // twist. A running twist goes quiet once a swipe begins, but End still reports its end.
    if (!swiping_ && (twisting_ || std::fabs(g_.twistAngle) > twistThreshold)) {
        twisting_ = true;
        if (g_.deltaAngle != 0 && onTwist) {
            Gesture t = g_;
            t.kind = Gesture::Kind::Twist;
            onTwist(t);
        }
    }
}

}  // namespace engine
