/*
 * Drives the easing curves and the tween scheduler by hand. Tweens::To registers a setter with a
 * start, an end and a duration, and nothing reaches the setter until Tweens::Update passes in
 * elapsed seconds or Complete is called. The scheduler is shared static state, so one Update
 * advances whatever tweens are live, and each test finishes or kills its own.
 */
#include "platform/services/Tween.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "support/ConsoleCapture.h"

namespace {

using engine::Ease;
using engine::Tweens;

TEST(Tween, EveryEaseRunsFromZeroToOneAndKnownPointsHold) {
    // Walks the enumerators by value up to InOutCirc; an ease added after that one would not be
    // covered until this bound moves.
    for (int e = 0; e <= static_cast<int>(Ease::InOutCirc); ++e) {
        EXPECT_NEAR(engine::Evaluate(static_cast<Ease>(e), 0), 0, 1e-3) << e;
        EXPECT_NEAR(engine::Evaluate(static_cast<Ease>(e), 1), 1, 1e-3) << e;
    }
    struct Case {
        Ease ease;
        float t, value;
    };
    // InOutCubic at 0.25 is 4 x 0.25³ = 0.0625, and 0.75 mirrors it as 1 - 0.0625. Unset gives the
    // same value as OutQuad, and a time of 2 is clamped to the end.
    const Case cases[] = {{Ease::Linear, 0.25f, 0.25f},       {Ease::InQuad, 0.5f, 0.25f},
                          {Ease::OutQuad, 0.5f, 0.75f},       {Ease::Unset, 0.5f, 0.75f},
                          {Ease::InOutCubic, 0.25f, 0.0625f}, {Ease::InOutCubic, 0.75f, 0.9375f},
                          {Ease::OutSine, 1.0f / 3, 0.5f},    {Ease::Linear, 2.0f, 1.0f}};
    for (const Case& c : cases) EXPECT_NEAR(engine::Evaluate(c.ease, c.t), c.value, 1e-5) << int(c.ease);
}

TEST(Tween, AdvancesPausesCompletesAndEnds) {
    std::vector<float> seen;
    int completed = 0;
    auto t = Tweens::To([&](float v) { seen.push_back(v); }, 10, 20, 2, Ease::Linear);
    t->OnComplete([&] { ++completed; });
    Tweens::Update(0.5f);
    // A quarter of the two seconds has passed, so 10 + 10 x 0.25 = 12.5.
    EXPECT_FLOAT_EQ(seen.back(), 12.5f);
    t->Pause();
    Tweens::Update(5);
    EXPECT_EQ(seen.size(), 1u);
    t->Play();
    Tweens::Update(5);  // past the end: the end value, once
    EXPECT_FLOAT_EQ(seen.back(), 20);
    EXPECT_TRUE(t->IsComplete());
    EXPECT_FALSE(t->IsActive());
    EXPECT_EQ(completed, 1);
    Tweens::Update(1);
    // The two values are 12.5 and 20; neither the paused update nor the one after completion
    // called the setter.
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(Tweens::ActiveCount(), 0u);

    auto k = Tweens::To([&](float v) { seen.push_back(v); }, 0, 1, 1);
    k->Kill();
    Tweens::Update(1);
    EXPECT_EQ(seen.size(), 2u) << "a killed tween sets nothing";
    auto c = Tweens::To([&](float v) { seen.push_back(v); }, 0, 7, 1);
    c->Complete();
    EXPECT_FLOAT_EQ(seen.back(), 7);
}

TEST(Tween, AFailingSetterEndsItsTweenAndIsReported) {
    zeb::test::ConsoleCapture console;
    // The exception must stay inside Update: the tween ends and the message goes to the console as
    // an error.
    auto t = Tweens::To([](float) { throw std::runtime_error("boom"); }, 0, 1, 1);
    Tweens::Update(0.1f);
    EXPECT_FALSE(t->IsActive());
    EXPECT_EQ(console.Count("tween setter failed: boom", engine::LogType::Error), 1u);
    auto zero = Tweens::To([](float) {}, 3, 4, 0);  // no duration: the end at the first update
    Tweens::Update(0);
    EXPECT_TRUE(zero->IsComplete());
}

}  // namespace
