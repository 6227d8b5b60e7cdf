#pragma once
// The engine world for the component tests: a fixed clock of 50 frames per
// second (one physics step per frame), the world types registered, everything
// destroyed after each test.
#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "world/WorldTypes.h"

namespace worldtest {

class WorldTest : public ::testing::Test {
  protected:
    static constexpr float kFps = 50.0f;

    void SetUp() override {
        ZebFramework::RegisterWorldTypes();
        engine::World::Instance().Reset();
        engine::World::Instance().SetClock({kFps});
        engine::Time::set_fixedDeltaTime(1.0f / kFps);
        engine::World::Instance().Frame();  // the first frame has no delta
    }
    void TearDown() override { engine::World::Instance().Reset(); }

    static void Frames(int count) {
        for (int i = 0; i < count; ++i) engine::World::Instance().Frame();
    }
};

}  // namespace worldtest
