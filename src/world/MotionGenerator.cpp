/*
 * Buffers received poses as keyframes and turns them into a continuous motion. AddKeyframeCustom
 * derives the velocities, measures how far the buffer is from the wanted latency and sets the
 * offsets that hide a jump; Advance drops keyframes as the clock passes them. Playback reads a
 * copy of the front keyframe in segment_, so a change to the front or to the next keyframe's time
 * must be followed by Refresh. Each clock step is also sent through PlaybackEvent, which
 * InvocationSync uses to count down its delayed actions.
 */
#include "world/MotionGenerator.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <typeinfo>

#include "platform/core/Debug.h"
#include "platform/core/Transform.h"

namespace Glidepath {

namespace {

// Quaternions take half the turn angle: 90 degrees becomes 0.785 radians, which is 45 degrees.
constexpr float kHalfRadiansPerDegree = 3.14159265358979323846f / 360.0f;

// The test is exact. A near identity, or w = -1, fails it, which costs a product but does not
// change the result.
bool IsIdentity(const engine::Quaternion& q) {
    return q.w == 1 && q.x == 0 && q.y == 0 && q.z == 0;
}

// The rotation of the Euler angles w * t (degrees), as QuaternionFromEuler:
// Y * X * Z, an axis without turn an identity factor; a turn about one axis
// needs no product.
[[gnu::always_inline]] inline engine::Quaternion Turn(engine::Vector3 w, float t) {
    const engine::Vector3 h = w * (t * kHalfRadiansPerDegree);
    engine::Quaternion q(1, 0, 0, 0);
    if (h.y != 0) q = engine::Quaternion(std::cos(h.y), 0, std::sin(h.y), 0);
    if (h.x != 0) q = q * engine::Quaternion(std::cos(h.x), std::sin(h.x), 0, 0);
    if (h.z != 0) q = q * engine::Quaternion(std::cos(h.z), 0, 0, std::sin(h.z));
    return q;
}

}  // namespace

void MotionGenerator::Warn(const char* text) {
    engine::Debug::LogWarning(text);
}

MotionGenerator::Floats4 MotionGenerator::EulerTurnRotation() const {
    const engine::Quaternion q = segment_.rotation * Turn(segment_.angularVelocity, PlaybackTime_);
    return {q.w, q.x, q.y, q.z};
}

// Goes through the virtual call, so an override takes effect. A plain generator also comes this
// way until its first AddKeyframeCustom sets plain_.
MotionGenerator::Floats3 MotionGenerator::OverriddenPosition() const {
    const engine::Vector3 p = PositionNoErrorCorrection() + ExtrapolationPositionDrift_;
    return {p.x, p.y, p.z};
}

MotionGenerator::Floats4 MotionGenerator::OverriddenRotation() const {
    const engine::Quaternion raw = RotationNoErrorCorrection();
    const engine::Quaternion q = rotationDrift_ ? raw * ExtrapolationRotationDrift_ : raw;
    return {q.w, q.x, q.y, q.z};
}

// The rate of the segment being played, not of the newest keyframe.
engine::Vector3 MotionGenerator::Velocity() const {
    if (!HasKeyframes()) {
        engine::Debug::LogWarning("Trying to access velocity in an empty buffer. Zero vector returned.");
        return {0, 0, 0};
    }
    return Keyframes_.front().Velocity;
}

engine::Vector3 MotionGenerator::AngularVelocity() const {
    if (!HasKeyframes()) {
        engine::Debug::LogWarning(
            "Trying to access angular velocity in an empty buffer. Zero vector returned.");
        return {0, 0, 0};
    }
    return Keyframes_.front().AngularVelocity;
}

MotionGenerator::Keyframe MotionGenerator::LastReceivedKeyframe() const {
    if (!HasKeyframes()) {
        engine::Debug::LogWarning(
            "Trying to access LastReceivedKeyframe in an empty buffer. Blank keyframe returned.");
        return {};
    }
    return Keyframes_.back();
}

MotionGenerator::Keyframe MotionGenerator::CurrentKeyframe() const {
    if (!HasKeyframes()) {
        engine::Debug::LogWarning(
            "Trying to access CurrentKeyframe in an empty buffer. Blank keyframe returned.");
        return {};
    }
    return Keyframes_.front();
}

void MotionGenerator::AddKeyframe(float interpolationTime, engine::Vector3 position,
                                  engine::Quaternion rotation) {
    AddKeyframeCustom(interpolationTime, position, std::nullopt, rotation, std::nullopt);
}

void MotionGenerator::AddKeyframe(float interpolationTime, engine::Vector3 position, engine::Vector3 velocity,
                                  engine::Quaternion rotation,
                                  std::optional<engine::Vector3> angularVelocity) {
    AddKeyframeCustom(interpolationTime, position, velocity, rotation, angularVelocity);
}

void MotionGenerator::AddKeyframeCustom(float interpolationTime, engine::Vector3 position,
                                        std::optional<engine::Vector3> velocity, engine::Quaternion rotation,
                                        std::optional<engine::Vector3> angularVelocity) {
    // Settled here because in the constructor the dynamic type would still be MotionGenerator,
    // even for a derived object.
    plain_ = typeid(*this) == typeid(MotionGenerator);
    const bool first = !HasKeyframes();
    if (first) interpolationTime = std::max(InterpolationLatency, 0.01f);

    // Playback time left before the new keyframe is reached. With latency 0.13, clock 0.04, one
    // waiting keyframe of 0.05 and a new one of 0.05, it is 0.06, so the drift is 0.07 and
    // UpdatePlayback slows the clock.
    float buffered = interpolationTime - PlaybackTime_;
    for (std::size_t i = 1; i < Keyframes_.size(); ++i) buffered += Keyframes_[i].InterpolationTime;
    TimeDrift_ = InterpolationLatency - buffered;

    // A first pose is stored twice, at time 0 and one latency later, so playback holds still there
    // while the buffer fills.
    if (first) {
        Keyframes_.push_back({0, position, {0, 0, 0}, rotation, {0, 0, 0}});
        Refresh();
    }

    // Taken before the buffer changes, since the new keyframe can alter the front velocity and so
    // the pose shown.
    const engine::Vector3 shownPosition = Position();
    const engine::Quaternion shownRotation = Rotation();

    const Keyframe last = Keyframes_.back();
    engine::Vector3 v{0, 0, 0};
    engine::Vector3 w{0, 0, 0};
    if (interpolationTime > 0) {
        v = (position - last.Position) / interpolationTime;
        // An angle of 350 becomes -10, so over 0.1 seconds the rate is -100 degrees per second,
        // the short way round.
        w = FormatEulerRotation180(
                engine::EulerFromQuaternion(GetRotationDifference(last.Rotation, rotation))) /
            interpolationTime;
    }
    Keyframes_.push_back(
        {interpolationTime, position, velocity.value_or(v), rotation, angularVelocity.value_or(w)});
    // Fetched after the push, which may move the ring to a new block. The measured velocity
    // replaces the one given earlier, so that the segment ends exactly at the new position; a
    // given velocity serves only while its keyframe is the newest.
    Keyframe& previous = Keyframes_[Keyframes_.size() - 2];
    previous.Velocity = v;
    previous.AngularVelocity = w;
    Refresh();

    // Lets no time pass, but drops keyframes the clock has already overrun while extrapolating.
    UpdatePlayback(0);

    // Raw pose plus offset equals the pose shown before: if x was 5.2 and is now 5.0, the offset
    // is 0.2, which UpdatePlayback then fades.
    ExtrapolationPositionDrift_ = shownPosition - PositionNoErrorCorrection();
    ExtrapolationRotationDrift_ = GetRotationDifference(RotationNoErrorCorrection(), shownRotation);
    rotationDrift_ = !IsIdentity(ExtrapolationRotationDrift_);
}

[[gnu::noinline]] void MotionGenerator::Advance() {
    // One step may pass several keyframes: a clock of 0.12 with times 0.05 and 0.05 ahead drops
    // two and leaves 0.02. The last keyframe stays, to extrapolate from.
    while (buffered_ > 1 && PlaybackTime_ >= segment_.nextTime) {
        if (segment_.nextTime == 0) {
            ExtrapolationPositionDrift_ = {0, 0, 0};
            ExtrapolationRotationDrift_ = {1, 0, 0, 0};
            rotationDrift_ = false;
        }
        // Must precede Refresh, which overwrites nextTime.
        PlaybackTime_ -= segment_.nextTime;
        Keyframes_.pop_front();
        Refresh();
    }
}

void MotionGenerator::Refresh() {
    const std::size_t n = Keyframes_.size();
    buffered_ = static_cast<std::uint8_t>(std::min<std::size_t>(n, 2));
    if (n == 0) return;
    const Keyframe& k0 = Keyframes_.front();
    Segment& g = segment_;
    g.position = k0.Position;
    g.velocity = k0.Velocity;
    g.rotation = k0.Rotation;
    g.angularVelocity = k0.AngularVelocity;
    g.nextTime = n > 1 ? Keyframes_[1].InterpolationTime : 0.0f;
    const engine::Vector3 w = k0.AngularVelocity;
    const int axes = (w.x != 0) + (w.y != 0) + (w.z != 0);
    g.turn = axes == 0 ? Segment::Turn::None : axes == 1 ? Segment::Turn::OneAxis : Segment::Turn::Euler;
    // The axis is positive and the sign stays in the rate: (0, -90, 0) gives axis Y and -0.785
    // radians per second.
    if (axes == 1) {
        const engine::Quaternion axis(0, w.x != 0 ? 1.0f : 0.0f, w.y != 0 ? 1.0f : 0.0f,
                                      w.z != 0 ? 1.0f : 0.0f);
        g.turned = k0.Rotation * axis;
        g.halfRadiansPerSecond = (w.x + w.y + w.z) * kHalfRadiansPerDegree;  // the one that is not 0
    }
}

void MotionGenerator::KeyframeRing::push_back(const Keyframe& k) {
    if (size_ == capacity_) {
        // Doubling keeps the capacity a power of two, which the index mask needs. The old heap
        // block is freed before k is copied, so k must not refer to an element of this ring.
        auto grown = std::make_unique<Keyframe[]>(std::size_t{capacity_} * 2);
        for (std::size_t i = 0; i < size_; ++i) grown[i] = (*this)[i];
        heap_ = std::move(grown);
        data_ = heap_.get();
        capacity_ *= 2;
        head_ = 0;
    }
    data_[(head_ + size_) & (capacity_ - 1)] = k;
    ++size_;
}

std::vector<MotionGenerator::Keyframe> MotionGenerator::Keyframes() const {
    std::vector<Keyframe> out;
    out.reserve(Keyframes_.size());
    for (std::size_t i = 0; i < Keyframes_.size(); ++i) out.push_back(Keyframes_[i]);
    return out;
}

void MotionGenerator::ClearKF() {
    Keyframes_.clear();
    Refresh();
    engine::Debug::Log("清空kf:" + std::to_string(Keyframes_.size()));
}

PlaybackEvent::SubscriptionId PlaybackEvent::Subscribe(Subscriber subscriber) {
    const SubscriptionId id = nextId_.fetch_add(1);
    std::shared_ptr<const List> current = list_.load();
    for (;;) {
        auto next = std::make_shared<List>(current ? *current : List{});
        next->push_back({id, subscriber});
        // On failure current receives the newer list and the copy is rebuilt from it; subscriber
        // is therefore copied, not moved.
        if (list_.compare_exchange_weak(current, std::shared_ptr<const List>(std::move(next)))) break;
    }
    ever_.store(true, std::memory_order_release);
    return id;
}

// A Call that has already loaded the old list still reaches the removed subscriber.
bool PlaybackEvent::Unsubscribe(SubscriptionId id) {
    std::shared_ptr<const List> current = list_.load();
    for (;;) {
        if (!current) return false;
        auto next = std::make_shared<List>(*current);
        const auto it = std::find_if(next->begin(), next->end(), [id](const Entry& e) { return e.id == id; });
        if (it == next->end()) return false;
        next->erase(it);
        if (list_.compare_exchange_weak(current, std::shared_ptr<const List>(std::move(next)))) return true;
    }
}

void PlaybackEvent::Call(float value) const {
    // Holding the list keeps it alive while subscribers add or remove others; their changes count
    // from the next call.
    if (std::shared_ptr<const List> list = list_.load()) {
        for (const Entry& e : *list) e.fn(value);
    }
}

std::size_t PlaybackEvent::Count() const {
    const std::shared_ptr<const List> list = list_.load();
    return list ? list->size() : 0;
}

engine::Quaternion MotionGenerator::GetRotationDifference(engine::Quaternion fromRotation,
                                                          engine::Quaternion toRotation) {
    // In this order, fromRotation times the result gives toRotation.
    return glm::inverse(fromRotation) * toRotation;
}

engine::Vector3 MotionGenerator::FormatEulerRotation180(engine::Vector3 e) {
    return {FormatEulerAngle180(e.x), FormatEulerAngle180(e.y), FormatEulerAngle180(e.z)};
}

InvocationSync::InvocationSync(std::shared_ptr<MotionGenerator> motionGenerator)
    : _motionGenerator(std::move(motionGenerator)) {
    if (_motionGenerator) {
        subscription_ =
            _motionGenerator->PlaybackUpdateEvent.Subscribe([this](float step) { OnPlaybackUpdate(step); });
    }
}

InvocationSync::~InvocationSync() {
    if (_motionGenerator) _motionGenerator->PlaybackUpdateEvent.Unsubscribe(subscription_);
}

void InvocationSync::AddAction(std::function<void()> action) {
    _actionList.push_back(
        {_motionGenerator ? _motionGenerator->InterpolationLatency : 0.0f, std::move(action)});
}

void InvocationSync::OnPlaybackUpdate(float step) {
    // Going backwards, an erase does not shift the entries still to visit, and actions added
    // meanwhile wait for the next step. Actions due in the same step run newest first.
    for (std::size_t i = _actionList.size(); i-- > 0;) {
        _actionList[i].WaitingTime -= step;
        if (_actionList[i].WaitingTime <= 0) {
            // Taken out and erased before it runs, because the action may call AddAction and
            // reallocate the list.
            std::function<void()> action = std::move(_actionList[i].Action);
            _actionList.erase(_actionList.begin() + static_cast<std::ptrdiff_t>(i));
            if (action) action();
        }
    }
}

}  // namespace Glidepath
