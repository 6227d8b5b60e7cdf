/*
 * Feeds timed poses to a motion generator, advances its clock in steps and checks the pose,
 * velocity, drift and offsets it reports. A keyframe's time is the gap since the one before it;
 * playback trails the newest by a latency, and a clock drift speeds or slows the steps to hold
 * that distance. When a new keyframe changes the path, offsets keep the shown pose where it was
 * and then fade. Further tests cover overriding in subclasses, actions delayed by the latency, and
 * subscribing from several threads. The last one compares the generator frame by frame with a
 * plain model of the same rules.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Transform.h"
#include "support/ConsoleCapture.h"
#include "world/MotionGenerator.h"

namespace {

using engine::Quaternion;
using engine::Vector3;
using Glidepath::InvocationSync;
using Glidepath::MotionGenerator;

// The constructor takes w first, so this is the identity and not a turn about x.
const Quaternion kIdentity{1, 0, 0, 0};

TEST(MotionGeneratorTest, FirstKeyframeArrivesOneLatencyAhead) {
    MotionGenerator g;
    // There is nothing to measure the first gap from, so the 5 seconds are ignored. The start
    // keyframe has the same pose, which is why the position already reads 2 before the first real
    // keyframe is reached.
    g.AddKeyframe(5.0f, Vector3(2, 0, 0), kIdentity);
    ASSERT_EQ(g.Keyframes().size(), 2u) << "a start keyframe and the first one";
    EXPECT_FLOAT_EQ(g.Keyframes()[1].InterpolationTime, 0.13f) << "the given time is replaced";
    EXPECT_FLOAT_EQ(g.TimeDrift(), 0.0f);
    g.UpdatePlayback(0.12f);
    EXPECT_EQ(g.Position(), Vector3(2, 0, 0));
    EXPECT_FALSE(g.IsExtrapolating());
    // The clock stands at 0.14, past the last keyframe at 0.13, so there is nothing left to
    // interpolate towards.
    g.UpdatePlayback(0.02f);
    EXPECT_TRUE(g.IsExtrapolating());

    MotionGenerator tiny(0.0f);
    tiny.AddKeyframe(1.0f, Vector3(0, 0, 0), kIdentity);
    EXPECT_FLOAT_EQ(tiny.Keyframes()[1].InterpolationTime, 0.01f) << "never below 0.01";
}

// A burst of keyframes outgrows the inline buffer after the oldest were
// taken (the ring has wrapped): they stay in order and play through.
TEST(MotionGeneratorTest, ABurstOfKeyframesKeepsItsOrder) {
    MotionGenerator g(0.1f);
    g.AddKeyframe(0, Vector3(0, 0, 0), kIdentity);
    g.AddKeyframe(0.1f, Vector3(1, 0, 0), kIdentity);
    g.UpdatePlayback(0.15f);  // takes the oldest two
    for (int i = 2; i <= 11; ++i) g.AddKeyframe(0.1f, Vector3(static_cast<float>(i), 0, 0), kIdentity);
    const std::vector<MotionGenerator::Keyframe> kf = g.Keyframes();
    // The loop below looks back ten keyframes and compares each with the one before it, so it
    // needs at least eleven.
    ASSERT_GE(kf.size(), 11u);
    EXPECT_EQ(kf.back().Position.x, 11.0f);
    for (std::size_t i = kf.size() - 10; i < kf.size(); ++i)
        EXPECT_EQ(kf[i].Position.x - kf[i - 1].Position.x, 1.0f) << i;
    EXPECT_EQ(g.LastReceivedKeyframe().Position.x, 11.0f);
    EXPECT_EQ(g.CurrentKeyframe().Position.x, kf.front().Position.x);
    g.ErrorCorrectionSpeed = 1000;  // let the offsets fade at once
    // The burst fills the buffer far beyond the latency, and the correction would hurry the clock.
    // With the speed at 0 each update moves it by exactly the step given, so 25 steps make 1.25 s.
    g.TimeCorrectionSpeed = 0;
    for (int i = 0; i < 25; ++i) g.UpdatePlayback(0.05f);  // past the 1.05 s buffered
    // Played keyframes are dropped, but the last one stays as the base for the pose.
    EXPECT_EQ(g.Keyframes().size(), 1u);
    EXPECT_EQ(g.CurrentKeyframe().Position.x, 11.0f);
}

TEST(MotionGeneratorTest, PlaysLinearlyBetweenKeyframesWithTheDerivedVelocity) {
    MotionGenerator g;
    g.AddKeyframe(0, Vector3(0, 0, 0), kIdentity);
    g.UpdatePlayback(0.13f);  // at the first keyframe
    g.AddKeyframe(0.1f, Vector3(1, 0, 0), engine::QuaternionFromEuler(Vector3(0, 90, 0)));
    // The keyframe being played gets its velocity when its successor arrives: 1 unit in 0.1 s is
    // 10 a second, and 90 degrees in 0.1 s is 900.
    EXPECT_EQ(g.Velocity(), Vector3(10, 0, 0));
    EXPECT_NEAR(g.AngularVelocity().y, 900.0f, 1e-2f);
    EXPECT_EQ(g.Position(), Vector3(0, 0, 0)) << "adding does not move the shown pose";
}

TEST(MotionGeneratorTest, DriftCorrectionTakesItsShareOfTheStep) {
    MotionGenerator g;
    g.AddKeyframe(0, Vector3(0, 0, 0), kIdentity);
    g.InterpolationLatency = 0.43f;  // buffered: 0.13 + 0.1, target 0.43
    g.AddKeyframe(0.1f, Vector3(1, 0, 0), kIdentity);
    EXPECT_FLOAT_EQ(g.TimeDrift(), 0.2f);
    g.UpdatePlayback(0.1f);
    // The correction takes 0.75 * 0.1 = 0.075 of the drift, 0.2 * 0.075 = 0.015. The clock moves
    // by 0.1 - 0.015 = 0.085, and the drift falls by the same 0.015 to 0.185.
    EXPECT_NEAR(g.PlaybackTime(), 0.085f, 1e-6f);
    EXPECT_NEAR(g.TimeDrift(), 0.185f, 1e-6f);

    const float t = g.PlaybackTime();
    const float d = g.TimeDrift();
    const Vector3 offset = g.ExtrapolationPositionDrift();
    // A zero step must leave the clock, the drift and the offsets exactly as they are, hence the
    // exact comparisons.
    g.UpdatePlayback(0);
    EXPECT_EQ(g.PlaybackTime(), t);
    EXPECT_EQ(g.TimeDrift(), d);
    EXPECT_EQ(g.ExtrapolationPositionDrift(), offset);
}

TEST(MotionGeneratorTest, OneKeyframeExtrapolatesUnlessSwitchedOff) {
    for (bool disable : {false, true}) {
        MotionGenerator g;
        g.DisableExtrapolation = disable;
        // This overload takes the velocity from the caller, so a lone keyframe has a speed to
        // carry on with.
        g.AddKeyframe(0, Vector3(0, 0, 0), Vector3(1, 0, 0), kIdentity, std::nullopt);
        g.UpdatePlayback(0.13f);
        // Standing exactly on the last keyframe already counts as extrapolating. The next 0.5 s
        // then moves the pose by 0.5 at one unit a second, or leaves it in place when switched
        // off.
        ASSERT_TRUE(g.IsExtrapolating());
        g.UpdatePlayback(0.5f);
        EXPECT_NEAR(g.Position().x, disable ? 0.0f : 0.5f, 1e-5f) << "disabled: " << disable;
    }
}

TEST(MotionGeneratorTest, CorrectionOffsetsFadeAndAZeroTimeKeyframeResetsThem) {
    MotionGenerator g;
    g.AddKeyframe(0, Vector3(0, 0, 0), Vector3(1, 0, 0), kIdentity, std::nullopt);
    g.UpdatePlayback(0.13f);
    g.UpdatePlayback(0.5f);  // extrapolated to x = 0.5
    // The new keyframe is at the same place as the one being played, so the velocity becomes 0 and
    // the uncorrected position falls from 0.5 back to 0. The offset takes up that 0.5.
    g.AddKeyframe(1.0f, Vector3(0, 0, 0), kIdentity);
    EXPECT_NEAR(g.Position().x, 0.5f, 1e-5f) << "the jump is hidden";
    EXPECT_NEAR(g.ExtrapolationPositionDrift().x, 0.5f, 1e-5f);
    // The offset loses ten times the corrected step. The buffer is too full, so the step grows
    // from 0.01 to about 0.0128 and roughly an eighth of the 0.5 goes.
    g.UpdatePlayback(0.01f);
    EXPECT_LT(g.ExtrapolationPositionDrift().x, 0.5f);
    EXPECT_GT(g.ExtrapolationPositionDrift().x, 0.0f);
    g.AddKeyframe(0.0f, Vector3(5, 0, 0), kIdentity);
    // The clock ends up beyond the zero-time keyframe, yet the position is exactly 5: with no gap
    // to divide by, that keyframe has zero velocity.
    g.UpdatePlayback(0.6f);  // passes the 1 s keyframe and reaches the zero-time one
    EXPECT_EQ(g.ExtrapolationPositionDrift(), Vector3(0, 0, 0));
    EXPECT_EQ(g.ExtrapolationRotationDrift(), kIdentity);
    EXPECT_EQ(g.Position(), Vector3(5, 0, 0)) << "the pose jumps";
}

TEST(MotionGeneratorTest, EmptyBufferAnswersNeutralValuesWithWarnings) {
    // Created before the generator, so every warning it prints is captured. The counts below
    // expect one line for each read or update.
    zeb::test::ConsoleCapture console;
    MotionGenerator g;
    EXPECT_EQ(g.Position(), Vector3(0, 0, 0));
    EXPECT_EQ(g.RotationNoErrorCorrection(), kIdentity);
    EXPECT_EQ(g.CurrentKeyframe().Rotation, Quaternion(0, 0, 0, 0)) << "blank, not identity";
    g.UpdatePlayback(1.0f);
    // With nothing to play the update is refused and does not advance the clock by its 1 s.
    EXPECT_EQ(g.PlaybackTime(), 0.0f);
    EXPECT_EQ(console.Count("Trying to access position in an empty buffer. Zero vector returned."), 1u);
    EXPECT_EQ(console.Count("Trying to access CurrentKeyframe in an empty buffer. Blank keyframe returned."),
              1u);
    EXPECT_EQ(console.Count("Trying to update playback in an empty buffer."), 1u);
}

TEST(MotionGeneratorTest, ClearKFKeepsTheClockAndOffsets) {
    zeb::test::ConsoleCapture console;
    MotionGenerator g;
    g.AddKeyframe(0, Vector3(0, 0, 0), kIdentity);
    g.UpdatePlayback(0.05f);
    g.ClearKF();
    EXPECT_EQ(console.Count("清空kf:0"), 1u);
    EXPECT_FALSE(g.HasKeyframes());
    EXPECT_FLOAT_EQ(g.PlaybackTime(), 0.05f);
    g.AddKeyframe(0, Vector3(3, 0, 0), kIdentity);
    // After the clear the next keyframe is treated as a first one again and brings its own start
    // keyframe, while the clock goes on from 0.05.
    EXPECT_EQ(g.Keyframes().size(), 2u);
    EXPECT_FLOAT_EQ(g.PlaybackTime(), 0.05f);
}

TEST(MotionGeneratorTest, EulerFormatting) {
    EXPECT_EQ(MotionGenerator::FormatEulerAngle180(270), -90);
    // The result lies above -180 and up to 180 inclusive. Only larger angles lose a full turn: 181
    // becomes -179 and 359 becomes -1.
    EXPECT_EQ(MotionGenerator::FormatEulerAngle180(180), 180);
    EXPECT_EQ(MotionGenerator::FormatEulerAngle180(0), 0);
    EXPECT_EQ(MotionGenerator::FormatEulerRotation180(Vector3(359, 90, 181)), Vector3(-1, 90, -179));
}

// Overrides are used by the generator itself.
class FrozenGenerator : public MotionGenerator {
  public:
    // Claims to extrapolate even while a later keyframe is still buffered, which the base class
    // would not report.
    bool IsExtrapolating() const override { return true; }
};

TEST(MotionGeneratorTest, OverridesAreUsedInside) {
    FrozenGenerator g;
    g.DisableExtrapolation = true;
    g.AddKeyframe(0, Vector3(1, 0, 0), kIdentity);
    g.AddKeyframe(0.1f, Vector3(9, 0, 0), kIdentity);
    g.UpdatePlayback(0.05f);
    EXPECT_EQ(g.PositionNoErrorCorrection(), Vector3(1, 0, 0)) << "the override holds the pose";
}

// Overridden reads without correction are what the corrected reads and the
// correction offsets are built from, called on the object or through the base.
class ShiftedGenerator : public MotionGenerator {
  public:
    Vector3 PositionNoErrorCorrection() const override {
        // The qualified call reaches the base version; an unqualified one would call this override
        // again without end.
        return MotionGenerator::PositionNoErrorCorrection() + Vector3(100, 0, 0);
    }
    Quaternion RotationNoErrorCorrection() const override {
        return MotionGenerator::RotationNoErrorCorrection() * engine::QuaternionFromEuler(Vector3(0, 0, 30));
    }
};

TEST(MotionGeneratorTest, OverriddenRawReadsFeedTheCorrectedOnes) {
    ShiftedGenerator g;
    MotionGenerator plain;
    // Both generators get the same samples, so any difference between them comes from the
    // overrides. The cast gives the list's two pointers a common type.
    for (MotionGenerator* m : {static_cast<MotionGenerator*>(&g), &plain}) {
        // A dry spell, then a sample that turns the other way: both offsets
        // are left non-zero.
        m->AddKeyframe(0, Vector3(0, 0, 0), kIdentity);
        m->AddKeyframe(0.1f, Vector3(1, 0, 0), engine::QuaternionFromEuler(Vector3(0, 20, 0)));
        // The two samples cover 0.13 + 0.1 = 0.23 s, so a step of 0.3 runs past the last one and
        // extrapolates.
        m->UpdatePlayback(0.3f);
        m->AddKeyframe(0.1f, Vector3(0, 2, 0), engine::QuaternionFromEuler(Vector3(0, -10, 0)));
        m->UpdatePlayback(0.02f);
    }
    // With offsets of zero the sums below would hold trivially, so the test stops if either is
    // missing. A w close to 1 or -1 would mean almost no rotation.
    ASSERT_GT(glm::length(g.ExtrapolationPositionDrift()), 0.01f);
    ASSERT_LT(std::abs(g.ExtrapolationRotationDrift().w), 0.9999f);
    const MotionGenerator& base = g;
    EXPECT_EQ(base.Position(), base.PositionNoErrorCorrection() + g.ExtrapolationPositionDrift());
    // The shift of 100 is in the uncorrected position both before and after a keyframe is added,
    // so it cancels out of the offset and appears once in the corrected position.
    EXPECT_LT(glm::length(base.Position() - (plain.Position() + Vector3(100, 0, 0))), 1e-4f);
    // The offset is multiplied on the right, and quaternion products depend on order, so the
    // expected value has to be built the same way.
    const Quaternion expected = base.RotationNoErrorCorrection() * g.ExtrapolationRotationDrift();
    EXPECT_LT(glm::length(base.Rotation() - expected), 1e-6f);
    EXPECT_GT(glm::length(base.Rotation() - plain.Rotation()), 0.1f) << "the override is used";
}

TEST(InvocationSyncTest, ActionsRunAfterALatencyNewestFirst) {
    auto g = std::make_shared<MotionGenerator>();
    g->AddKeyframe(0, Vector3(0, 0, 0), kIdentity);
    std::vector<std::string> ran;
    {
        InvocationSync sync(g);
        sync.AddAction([&] { ran.push_back("a"); });
        sync.AddAction([&] { ran.push_back("b"); });
        // Calling an empty std::function throws, so the sync has to recognise one when its turn
        // comes.
        sync.AddAction({});  // an empty action is dropped when due
        // At 0.1 the latency of 0.13 has not passed; the next update brings the clock to 0.15 and
        // makes the three entries due together.
        g->UpdatePlayback(0.1f);
        EXPECT_TRUE(ran.empty());
        g->UpdatePlayback(0.05f);
        EXPECT_EQ(ran, (std::vector<std::string>{"b", "a"}));
        EXPECT_TRUE(sync.actions().empty());
        // Still waiting when the scope ends. Destroying the sync discards it, so the long update
        // below, run on the generator that outlives the sync, adds nothing to ran.
        sync.AddAction([&] { ran.push_back("late"); });
    }
    g->UpdatePlayback(1.0f);  // the sync is gone and unsubscribed
    EXPECT_EQ(ran.size(), 2u);
}

TEST(MotionGeneratorTest, SubscriptionFromManyThreadsWhilePlaying) {
    MotionGenerator g;
    g.AddKeyframe(0, Vector3(0, 0, 0), kIdentity);
    std::atomic<int> calls{0};
    const auto keep = g.PlaybackUpdateEvent.Subscribe([&](float) { calls.fetch_add(1); });
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                // Each thread adds and removes its own subscriber 500 times while the event is
                // being raised. Unsubscribe returns true only if the id is still known, so an id
                // lost or handed out twice would show up here.
                const auto id = g.PlaybackUpdateEvent.Subscribe([](float) {});
                EXPECT_TRUE(g.PlaybackUpdateEvent.Unsubscribe(id));
            }
        });
    }
    std::thread player([&] {
        while (!stop.load()) g.UpdatePlayback(0.001f);
    });
    // The player is stopped only after the four threads have finished, so it goes on raising the
    // event for as long as they subscribe.
    for (auto& th : threads) th.join();
    stop = true;
    player.join();
    // No other thread is left at this point, so the count stands still and the next update must
    // raise it by exactly one.
    const int before = calls.load();
    g.UpdatePlayback(0.001f);
    EXPECT_EQ(calls.load(), before + 1) << "only the kept subscriber is left";
    EXPECT_TRUE(g.PlaybackUpdateEvent.Unsubscribe(keep));
    EXPECT_FALSE(g.PlaybackUpdateEvent.Unsubscribe(keep));
}

}  // namespace

namespace {

// The playback rules written out plainly, keyframes in a vector: the
// generator's fast path is checked against it frame by frame.
struct PlainPlayback {
    // kf[0] is the keyframe being played and the later ones lie ahead. Each InterpolationTime is
    // the gap from its predecessor, and t counts the seconds since kf[0].
    std::vector<MotionGenerator::Keyframe> kf;
    float latency = 0.13f, t = 0, drift = 0;
    Vector3 posDrift{0, 0, 0};
    Quaternion rotDrift{1, 0, 0, 0};

    // Needs at least one keyframe, so Add pushes the start keyframe before it reads the shown
    // pose.
    Vector3 PositionRaw() const { return kf[0].Position + kf[0].Velocity * t; }
    Quaternion RotationRaw() const {
        return kf[0].Rotation * engine::QuaternionFromEuler(kf[0].AngularVelocity * t);
    }
    Vector3 Position() const { return PositionRaw() + posDrift; }
    Quaternion Rotation() const { return RotationRaw() * rotDrift; }
    void Add(float time, Vector3 p, Quaternion r) {
        const bool first = kf.empty();
        if (first) time = std::max(latency, 0.01f);
        // Counts what is still to be played once the new keyframe is in: its own gap and those
        // waiting, less the part of the current one already played. With gaps of 0.13 and 0.1 at t
        // = 0 that is 0.23.
        float buffered = time - t;
        for (std::size_t i = 1; i < kf.size(); ++i) buffered += kf[i].InterpolationTime;
        drift = latency - buffered;
        if (first) kf.push_back({0, p, {0, 0, 0}, r, {0, 0, 0}});
        // Read before any velocity changes: when only one keyframe is buffered, last is kf[0], and
        // its new velocity moves the uncorrected pose at once.
        const Vector3 shownP = Position();
        const Quaternion shownR = Rotation();
        MotionGenerator::Keyframe& last = kf.back();
        const Vector3 v = time > 0 ? (p - last.Position) / time : Vector3(0);
        // The turn is taken relative to the last rotation and brought within 180 degrees on each
        // axis, so a turn of 350 is played as -10.
        const Vector3 w = time > 0 ? MotionGenerator::FormatEulerRotation180(
                                         engine::EulerFromQuaternion(glm::inverse(last.Rotation) * r)) /
                                         time
                                   : Vector3(0);
        // The velocity belongs to the stretch that starts at this keyframe. It is written before
        // the push_back below, which may move the vector's storage and leave the reference
        // dangling.
        last.Velocity = v;
        last.AngularVelocity = w;
        kf.push_back({time, p, v, r, w});
        // After a dry spell t may already be past the new keyframe. Moving on to it first means
        // the offsets below are measured from the keyframe that will really be played.
        Update(0);
        posDrift = shownP - PositionRaw();
        rotDrift = glm::inverse(RotationRaw()) * shownR;
    }
    void Update(float dt) {
        if (dt > 0) {
            // A step of 1/30 s corrects 0.025 of the drift. A negative drift, meaning too much is
            // buffered, makes c negative and so d longer than dt.
            const float c = drift * std::clamp(0.75f * dt, 0.0f, 1.0f);
            const float d = dt - c;
            t += d;
            drift -= c;
            // Depends on the corrected step: 1/60 s removes about a sixth of the offset, and 0.1 s
            // or more removes all of it.
            const float fade = std::clamp(d * 10.0f, 0.0f, 1.0f);
            posDrift -= posDrift * fade;
            Quaternion to(1, 0, 0, 0);
            // q and -q are the same rotation, so the target takes the sign nearer to the offset
            // and the blend goes the short way.
            if (glm::dot(rotDrift, to) < 0) to = -to;
            rotDrift = glm::normalize(rotDrift + (to - rotDrift) * fade);
        }
        // One step may pass several keyframes, hence the loop. The last is never removed, so t
        // keeps growing there and the pose extrapolates.
        while (kf.size() > 1 && t >= kf[1].InterpolationTime) {
            // Checked before the erase below, which would make kf[1] a different keyframe. A zero
            // gap means a jump, so no offset may smooth it.
            if (kf[1].InterpolationTime == 0) {
                posDrift = Vector3(0);
                rotDrift = Quaternion(1, 0, 0, 0);
            }
            t -= kf[1].InterpolationTime;
            kf.erase(kf.begin());
        }
    }
};

// Same rotation either sign.
float RotationGap(Quaternion a, Quaternion b) {
    // Quaternions q and -q turn alike, so the smaller of the two distances is the real difference.
    return std::min(glm::length(a - b), glm::length(a + b));
}

}  // namespace

// Turning about every axis at once, about one, or not at all; irregular
// sample gaps, a dry spell that extrapolates, a burst that makes the clock
// run fast, a zero-time sample: pose, clock and drift follow the plain rules
// within float rounding.
TEST(MotionGeneratorTest, PlaybackFollowsThePlainRulesFrameByFrame) {
    const Vector3 turnsPerSample[] = {{7, 23, -11}, {0, 23, 0}, {-5, 0, 0}, {0, 0, 40}, {0, 0, 0}};
    for (const Vector3& turn : turnsPerSample) {
        MotionGenerator g;
        PlainPlayback ref;
        const float gaps[] = {0.1f, 0.05f, 0.13f, 0.0f, 0.08f, 0.1f, 0.1f, 0.02f};
        int frame = 0;
        float worst = 0, worstPos = 0;
        for (int sample = 0; sample < 60; ++sample) {
            const float s = static_cast<float>(sample);
            // The zero gap returns every eighth sample, so over 60 samples it falls on different
            // places in the rhythm of bursts and pauses.
            const float gap = gaps[sample % 8];
            const Vector3 p(s * 0.3f, std::sin(s) * 2.0f, s * -0.1f);
            const Quaternion r = engine::QuaternionFromEuler(turn * s);
            g.AddKeyframe(gap, p, r);
            ref.Add(gap, p, r);
            // 6 frames per sample, a longer dry spell every 20 samples, and
            // bursts: samples 2, 3 and 4 of every 5 arrive in one frame.
            const int frames = sample % 20 == 19 ? 40 : (sample % 5 == 2 || sample % 5 == 3 ? 0 : 6);
            // Six frames last about 0.13 s, while the 40 after samples 19, 39 and 59 last about
            // 0.9 s and drain the buffer. Samples with no frames are followed at once by the next.
            for (int f = 0; f < frames; ++f, ++frame) {
                const float dt = (frame % 3 == 0) ? 1.0f / 30.0f : 1.0f / 60.0f;
                g.UpdatePlayback(dt);
                ref.Update(dt);
                // A different count would mean the two are playing from different keyframes, so
                // the test stops there instead of comparing unrelated poses.
                ASSERT_EQ(g.Keyframes().size(), ref.kf.size()) << "frame " << frame;
                ASSERT_NEAR(g.PlaybackTime(), ref.t, 1e-5f) << "frame " << frame;
                ASSERT_NEAR(g.TimeDrift(), ref.drift, 1e-5f) << "frame " << frame;
                // Rounding error grows with the size of the numbers, so the gap is taken relative
                // to the distance from the origin, but as it stands within one unit of it.
                worstPos = std::max(worstPos, glm::length(g.Position() - ref.Position()) /
                                                  std::max(1.0f, glm::length(ref.Position())));
                worst = std::max(worst, RotationGap(g.Rotation(), ref.Rotation()));
                // Comparing the uncorrected rotation and the offset separately as well keeps two
                // opposite errors from cancelling out in the corrected one.
                worst = std::max(worst, RotationGap(g.RotationNoErrorCorrection(), ref.RotationRaw()));
                worst = std::max(worst, RotationGap(g.ExtrapolationRotationDrift(), ref.rotDrift));
            }
        }
        EXPECT_LT(worstPos, 1e-5f) << "turn " << turn.x << "," << turn.y << "," << turn.z;
        EXPECT_LT(worst, 2e-5f) << "turn " << turn.x << "," << turn.y << "," << turn.z;
    }
}
