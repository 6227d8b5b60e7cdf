#pragma once
// Plays back an irregular stream of received poses a fixed latency behind the
// newest one: linear between keyframes, extrapolated along the last velocity
// when the buffer runs dry, the playback clock nudged to hold the latency, and
// correction jumps hidden by offsets that fade away.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/Math.h"

namespace Glidepath {

// Subscribers told a float. Safe to add to and remove from any thread: the
// list is replaced whole by compare-and-swap, and Invoke calls the list it
// loaded.
class PlaybackEvent {
  public:
    using Subscriber = std::function<void(float)>;
    using SubscriptionId = std::uint64_t;

    PlaybackEvent() = default;
    PlaybackEvent(const PlaybackEvent&) = delete;
    PlaybackEvent& operator=(const PlaybackEvent&) = delete;

    SubscriptionId Subscribe(Subscriber subscriber);
    // False when no subscriber has that id.
    bool Unsubscribe(SubscriptionId id);
    std::size_t Count() const;
    void Invoke(float value) const {
        // Skips the shared load until first used.
        if (ever_.load(std::memory_order_acquire)) Call(value);
    }

  private:
    void Call(float value) const;

    struct Entry {
        SubscriptionId id;
        Subscriber fn;
    };
    using List = std::vector<Entry>;

    std::atomic<bool> ever_{false};  // first: read every advance
    std::atomic<std::shared_ptr<const List>> list_;
    std::atomic<SubscriptionId> nextId_{1};
};

// Shared (enable_shared_from_this) so that scripts can hold its event.
// Aligned to cache lines: a frame reads only the first three.
class alignas(64) MotionGenerator : public std::enable_shared_from_this<MotionGenerator> {
  public:
    struct Keyframe {
        float InterpolationTime = 0;  // seconds from the previous keyframe
        engine::Vector3 Position{0, 0, 0};
        engine::Vector3 Velocity{0, 0, 0};
        engine::Quaternion Rotation{0, 0, 0, 0};
        engine::Vector3 AngularVelocity{0, 0, 0};  // Euler degrees per second
    };
    MotionGenerator() = default;
    explicit MotionGenerator(float interpolationLatency) : InterpolationLatency(interpolationLatency) {}
    virtual ~MotionGenerator() = default;
    MotionGenerator(const MotionGenerator&) = delete;
    MotionGenerator& operator=(const MotionGenerator&) = delete;

    float InterpolationLatency = 0.13f;
    float ErrorCorrectionSpeed = 10.0f;
    float TimeCorrectionSpeed = 0.75f;
    bool DisableExtrapolation = false;
    // Told the corrected step of every advance.
    PlaybackEvent PlaybackUpdateEvent;

    // The overridable operations; the generator itself goes through them.
    // While none is overridden (the object is a plain MotionGenerator) the
    // hot paths call their own versions directly, which is the same thing.
    // The per-frame ones are defined below, in the header, so that a caller
    // whose generator turns out to be a plain one (checked by the compiler
    // against the vtable) runs them inline instead of through the call.
    virtual bool IsExtrapolating() const { return Keyframes_.size() == 1; }
    virtual engine::Vector3 Position() const;
    virtual engine::Vector3 PositionNoErrorCorrection() const;
    virtual engine::Vector3 Velocity() const;
    virtual engine::Quaternion Rotation() const;
    virtual engine::Quaternion RotationNoErrorCorrection() const;
    virtual engine::Vector3 AngularVelocity() const;
    virtual bool HasKeyframes() const { return !Keyframes_.empty(); }
    virtual Keyframe LastReceivedKeyframe() const;
    virtual Keyframe CurrentKeyframe() const;
    virtual void AddKeyframe(float interpolationTime, engine::Vector3 position, engine::Quaternion rotation);
    virtual void AddKeyframe(float interpolationTime, engine::Vector3 position, engine::Vector3 velocity,
                             engine::Quaternion rotation, std::optional<engine::Vector3> angularVelocity);
    virtual void AddKeyframeCustom(float interpolationTime, engine::Vector3 position,
                                   std::optional<engine::Vector3> velocity, engine::Quaternion rotation,
                                   std::optional<engine::Vector3> angularVelocity);
    virtual void UpdatePlayback(float deltaTime);

    // Empties the buffer; the clock, the drift and the offsets stay.
    void ClearKF();

    float PlaybackTime() const { return PlaybackTime_; }
    float TimeDrift() const { return TimeDrift_; }
    // The buffered keyframes, oldest first (a copy).
    std::vector<Keyframe> Keyframes() const;
    engine::Vector3 ExtrapolationPositionDrift() const { return ExtrapolationPositionDrift_; }
    engine::Quaternion ExtrapolationRotationDrift() const { return ExtrapolationRotationDrift_; }

    static engine::Quaternion GetRotationDifference(engine::Quaternion fromRotation,
                                                    engine::Quaternion toRotation);
    static engine::Vector3 FormatEulerRotation180(engine::Vector3 eulerRotation);
    static float FormatEulerAngle180(float angle) { return angle > 180.0f ? angle - 360.0f : angle; }

  private:
    // The keyframe buffer: a ring over a power-of-two capacity, kept inside
    // the generator for the few keyframes a normal stream buffers (no heap
    // block to chase per read) and moved to the heap only when it outgrows
    // them. Taking the oldest moves nothing.
    class KeyframeRing {
      public:
        KeyframeRing() = default;
        KeyframeRing(const KeyframeRing&) = delete;
        KeyframeRing& operator=(const KeyframeRing&) = delete;

        std::size_t size() const { return size_; }
        bool empty() const { return size_ == 0; }
        Keyframe& operator[](std::size_t i) { return data_[(head_ + i) & (capacity_ - 1)]; }
        const Keyframe& operator[](std::size_t i) const { return data_[(head_ + i) & (capacity_ - 1)]; }
        Keyframe& front() { return data_[head_]; }
        const Keyframe& front() const { return data_[head_]; }
        const Keyframe& back() const { return (*this)[size_ - 1]; }
        void push_back(const Keyframe& k);
        void pop_front() {
            head_ = (head_ + 1) & (capacity_ - 1);
            --size_;
        }
        void clear() { head_ = size_ = 0; }

      private:
        static constexpr std::size_t kInline = 4;
        // The counters first, beside the generator's clock; the keyframes
        // after them.
        Keyframe* data_ = inline_;  // inline_ or the heap block
        std::uint32_t capacity_ = kInline;
        std::uint32_t head_ = 0;
        std::uint32_t size_ = 0;
        std::unique_ptr<Keyframe[]> heap_;
        Keyframe inline_[kInline];
    };

    // Element 0 as playback reads it and element 1's time, kept beside the
    // clock (Refresh after any change to either). A turn about one axis is
    // rotation × (cos h, sin h × axis) = cos h × rotation + sin h × turned,
    // with turned = rotation × axis made here once.
    struct Segment {
        enum class Turn : std::uint8_t { None, OneAxis, Euler };
        engine::Vector3 position{0, 0, 0};
        engine::Vector3 velocity{0, 0, 0};
        engine::Quaternion rotation{1, 0, 0, 0};
        engine::Quaternion turned{0, 0, 0, 0};  // OneAxis: rotation × the axis
        engine::Vector3 angularVelocity{0, 0, 0};
        float halfRadiansPerSecond = 0;  // OneAxis: half the turn rate about its axis
        float nextTime = 0;              // element 1's InterpolationTime, when there is one
        Turn turn = Turn::None;
    };
    void Refresh();
    // Drops the keyframes the clock has passed.
    void Advance();

    // HasKeyframes and IsExtrapolating, called directly for a plain generator.
    bool OwnHas() const { return plain_ ? buffered_ != 0 : HasKeyframes(); }
    bool OwnExtrapolating() const { return plain_ ? buffered_ == 1 : IsExtrapolating(); }
    // The bodies of PositionNoErrorCorrection and RotationNoErrorCorrection,
    // inlined into Position and Rotation.
    engine::Vector3 PositionRaw() const;
    engine::Quaternion RotationRaw() const;
    // Out of line, off the per-frame path: the warnings of an empty buffer,
    // a turn about more than one axis, and the reads of a generator whose
    // operations may be overridden. The engine's vectors are not trivially
    // copyable (glm defines their copies when it zero-initialises), so they
    // would come back from a call through memory, and the inline paths
    // merging with them would keep theirs there too: these return plain
    // floats, which come back in registers.
    struct Floats3 {
        float x, y, z;
    };
    struct Floats4 {
        float w, x, y, z;
    };
    [[gnu::cold]] static void Warn(const char* text);
    Floats4 EulerTurnRotation() const;
    Floats3 OverriddenPosition() const;
    Floats4 OverriddenRotation() const;
    static engine::Quaternion FadeToIdentity(engine::Quaternion a, float t);
    // t below 0 gives 0, above 1 gives 1, NaN stays NaN.
    static float Clamp01(float t) { return std::min(std::max(t, 0.0f), 1.0f); }

    // What a frame reads, together.
    float PlaybackTime_ = 0;
    float TimeDrift_ = 0;
    bool plain_ = false;          // the dynamic type is MotionGenerator: nothing overridden
    std::uint8_t buffered_ = 0;   // keyframes in the buffer, counted up to 2
    bool rotationDrift_ = false;  // ExtrapolationRotationDrift_ may differ from identity
    engine::Vector3 ExtrapolationPositionDrift_{0, 0, 0};
    engine::Quaternion ExtrapolationRotationDrift_{1, 0, 0, 0};
    Segment segment_;
    KeyframeRing Keyframes_;
};

[[gnu::always_inline]] inline engine::Vector3 MotionGenerator::PositionRaw() const {
    if (!OwnHas()) [[unlikely]] {
        Warn("Trying to access position in an empty buffer. Zero vector returned.");
        return {0, 0, 0};
    }
    const Segment& k0 = segment_;
    if (DisableExtrapolation && OwnExtrapolating()) return k0.position;
    return k0.position + k0.velocity * PlaybackTime_;
}

[[gnu::always_inline]] inline engine::Quaternion MotionGenerator::RotationRaw() const {
    if (!OwnHas()) [[unlikely]] {
        Warn("Trying to access rotation in an empty buffer. Zero rotation returned.");
        return {1, 0, 0, 0};
    }
    const Segment& k0 = segment_;
    if (DisableExtrapolation && OwnExtrapolating()) return k0.rotation;
    switch (k0.turn) {
        case Segment::Turn::None:
            return k0.rotation;
        case Segment::Turn::OneAxis: {
            const float h = k0.halfRadiansPerSecond * PlaybackTime_;
            float s, c;
            ::sincosf(h, &s, &c);
            return {k0.rotation.w * c + k0.turned.w * s, k0.rotation.x * c + k0.turned.x * s,
                    k0.rotation.y * c + k0.turned.y * s, k0.rotation.z * c + k0.turned.z * s};
        }
        case Segment::Turn::Euler:
            break;
    }
    const Floats4 q = EulerTurnRotation();
    return {q.w, q.x, q.y, q.z};
}

// The normalized blend toward identity, the shorter way round.
inline engine::Quaternion MotionGenerator::FadeToIdentity(engine::Quaternion a, float t) {
    const float w = a.w < 0 ? -1.0f : 1.0f;
    const engine::Quaternion q(a.w + (w - a.w) * t, a.x - a.x * t, a.y - a.y * t, a.z - a.z * t);
    const float len = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    if (!(len > 0)) [[unlikely]]
        return engine::Quaternion(1, 0, 0, 0);
    const float inv = 1.0f / len;
    return engine::Quaternion(q.w * inv, q.x * inv, q.y * inv, q.z * inv);
}

[[gnu::always_inline]] inline engine::Vector3 MotionGenerator::Position() const {
    if (!plain_) [[unlikely]] {
        const Floats3 p = OverriddenPosition();
        return {p.x, p.y, p.z};
    }
    return PositionRaw() + ExtrapolationPositionDrift_;
}

inline engine::Vector3 MotionGenerator::PositionNoErrorCorrection() const {
    return PositionRaw();
}

[[gnu::always_inline]] inline engine::Quaternion MotionGenerator::Rotation() const {
    if (!plain_) [[unlikely]] {
        const Floats4 q = OverriddenRotation();
        return {q.w, q.x, q.y, q.z};
    }
    const engine::Quaternion raw = RotationRaw();
    // A product with identity changes nothing: skipped.
    return rotationDrift_ ? raw * ExtrapolationRotationDrift_ : raw;
}

inline engine::Quaternion MotionGenerator::RotationNoErrorCorrection() const {
    return RotationRaw();
}

[[gnu::always_inline]] inline void MotionGenerator::UpdatePlayback(float deltaTime) {
    if (!OwnHas()) [[unlikely]] {
        Warn("Trying to update playback in an empty buffer.");
        return;
    }
    if (deltaTime > 0) {
        const float correction = TimeDrift_ * Clamp01(TimeCorrectionSpeed * deltaTime);
        const float step = deltaTime - correction;
        PlaybackTime_ += step;
        TimeDrift_ -= correction;
        PlaybackUpdateEvent.Invoke(step);
        const float fade = Clamp01(step * ErrorCorrectionSpeed);
        ExtrapolationPositionDrift_ -= ExtrapolationPositionDrift_ * fade;
        if (rotationDrift_)  // else already identity
            ExtrapolationRotationDrift_ = FadeToIdentity(ExtrapolationRotationDrift_, fade);
    }
    if (buffered_ > 1 && PlaybackTime_ >= segment_.nextTime) Advance();
}

// Runs actions in step with a generator's playback clock: each waits one
// latency of playback time from when it was added.
class InvocationSync {
  public:
    struct ActionInfo {
        float WaitingTime = 0;
        std::function<void()> Action;
    };

    explicit InvocationSync(std::shared_ptr<MotionGenerator> motionGenerator);
    ~InvocationSync();
    InvocationSync(const InvocationSync&) = delete;
    InvocationSync& operator=(const InvocationSync&) = delete;

    void AddAction(std::function<void()> action);
    const std::vector<ActionInfo>& actions() const { return _actionList; }

  private:
    void OnPlaybackUpdate(float step);

    std::shared_ptr<MotionGenerator> _motionGenerator;
    PlaybackEvent::SubscriptionId subscription_ = 0;
    std::vector<ActionInfo> _actionList;
};

}  // namespace Glidepath
