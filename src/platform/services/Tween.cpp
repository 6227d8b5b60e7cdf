/*
 * Moves float values over time by passing eased steps to a setter. Tweens::To adds a tween to one
 * shared list, and its first call hooks Tweens::Update into the World's animation phase. Update
 * hands the frame time to Advance, which maps elapsed time through Evaluate, calls the setter and
 * finishes the tween at its full duration. Tweens that are no longer active leave the list after
 * the pass. No lock guards the list.
 */
#include "platform/services/Tween.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <numbers>

#include "platform/core/Debug.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"

namespace engine {

namespace {
constexpr float kPi = std::numbers::pi_v<float>;

// Builds both halves from one ease-in curve, the second half turned about the midpoint. With x *
// x, t = 0.25 gives 0.125 and t = 0.75 gives 0.875; both halves meet at 0.5.
float InOut(float t, float (*in)(float)) {
    return t < 0.5f ? in(2 * t) / 2 : 1 - in(2 - 2 * t) / 2;
}
float Power(float t, int n) {
    return std::pow(t, static_cast<float>(n));
}

struct Registry {
    std::vector<std::shared_ptr<Tween>> tweens;
    bool hooked = false;
};
Registry& R() {
    static Registry registry;
    return registry;
}
}  // namespace

float Evaluate(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine:
            return std::sin(t * kPi / 2);
        case Ease::InOutSine:
            return -(std::cos(kPi * t) - 1) / 2;
        case Ease::InQuad:
            return t * t;
        // Unset shares the OutQuad curve, so t = 0.5 gives 0.75.
        case Ease::Unset:
        case Ease::OutQuad:
            return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad:
            return InOut(t, [](float x) { return x * x; });
        case Ease::InCubic:
            return Power(t, 3);
        case Ease::OutCubic:
            return 1 - Power(1 - t, 3);
        case Ease::InOutCubic:
            return InOut(t, [](float x) { return x * x * x; });
        case Ease::InQuart:
            return Power(t, 4);
        case Ease::OutQuart:
            return 1 - Power(1 - t, 4);
        case Ease::InOutQuart:
            return InOut(t, [](float x) { return x * x * x * x; });
        case Ease::InQuint:
            return Power(t, 5);
        case Ease::OutQuint:
            return 1 - Power(1 - t, 5);
        case Ease::InOutQuint:
            return InOut(t, [](float x) { return x * x * x * x * x; });
        case Ease::InExpo:
            // The formula alone would give 2^-10, about 0.001, at t = 0, so the start is pinned to
            // 0. OutExpo pins its end to 1 for the same reason.
            return t == 0 ? 0 : std::pow(2.0f, 10 * t - 10);
        case Ease::OutExpo:
            return t == 1 ? 1 : 1 - std::pow(2.0f, -10 * t);
        case Ease::InOutExpo:
            return InOut(t, [](float x) { return x == 0 ? 0.0f : std::pow(2.0f, 10 * x - 10); });
        case Ease::InCirc:
            return 1 - std::sqrt(1 - t * t);
        case Ease::OutCirc:
            return std::sqrt(1 - (t - 1) * (t - 1));
        case Ease::InOutCirc:
            return InOut(t, [](float x) { return 1 - std::sqrt(1 - x * x); });
    }
    return t;
}

void Tween::Set(float value) {
    if (!setter_) return;
    try {
        setter_(value);
    } catch (const std::exception& e) {
        // A setter that throws stops its tween, so the error is logged once and not on every
        // frame.
        active_ = playing_ = false;
        Debug::LogError(std::string("tween setter failed: ") + e.what());
    }
}

void Tween::Kill(bool complete) {
    if (!active_) return;
    if (complete) {
        Set(to_);
        complete_ = true;
    }
    // Cleared before the callback, so a handler that calls Kill again finds the tween inactive and
    // returns at once.
    active_ = playing_ = false;
    if (complete && onComplete_) onComplete_();
}

bool Tween::Advance(float dt) {
    if (!active_) return false;
    // A paused tween reports true, as it is still active, but its time stands still.
    if (!playing_) return true;
    // Negative steps count as 0 and the sum stops at the duration: 1.9 plus 0.5 in a 2 second
    // tween gives 2.
    elapsed_ = std::min(elapsed_ + std::max(dt, 0.0f), duration_);
    // A zero duration would divide by zero; it counts as finished, so the first advance sets the
    // end value.
    float share = duration_ > 0 ? elapsed_ / duration_ : 1.0f;
    Set(from_ + (to_ - from_) * Evaluate(ease_, share));
    // The setter may have thrown or killed the tween, so active_ is tested again before completion
    // is reported.
    if (active_ && share >= 1.0f) {
        complete_ = true;
        active_ = playing_ = false;
        if (onComplete_) onComplete_();
    }
    return active_;
}

std::shared_ptr<Tween> Tweens::To(Tween::Setter setter, float from, float to, float duration, Ease ease) {
    auto tween = std::make_shared<Tween>();
    tween->setter_ = std::move(setter);
    tween->from_ = from;
    tween->to_ = to;
    tween->duration_ = std::max(duration, 0.0f);
    tween->ease_ = ease;
    Registry& r = R();
    if (!r.hooked) {
        r.hooked = true;
        World::Instance().AddSystemHook(FramePhase::Animation, [] { Update(Time::deltaTime()); });
    }
    // The list shares ownership, so the tween runs on if the caller drops the pointer. The setter
    // is first called by Advance, not here.
    r.tweens.push_back(tween);
    return tween;
}

void Tweens::Update(float dt) {
    // A setter may start tweens: advance the ones of this frame only.
    auto tweens = R().tweens;
    for (auto& t : tweens) t->Advance(dt);
    // Works on the live list, not the copy, so tweens started during the pass are kept for the
    // next one.
    std::erase_if(R().tweens, [](const std::shared_ptr<Tween>& t) { return !t->IsActive(); });
}

std::size_t Tweens::ActiveCount() {
    // Tweens that were killed still count until Update removes them.
    return R().tweens.size();
}

void Tweens::KillAll() {
    // The list is emptied before the tweens are killed, so one started by a callback meanwhile
    // goes into the fresh list and is not killed here.
    auto tweens = std::move(R().tweens);
    R().tweens.clear();
    for (auto& t : tweens) t->Kill();
}

}  // namespace engine
