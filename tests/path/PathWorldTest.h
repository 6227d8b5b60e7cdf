#pragma once
// The engine world for the agent and display tests: a fixed clock of 10
// frames per second, the path types registered, everything destroyed after
// each test.
#include <gtest/gtest.h>

#include "path/PathTypes.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace pathtest {

class PathWorldTest : public ::testing::Test {
  protected:
    static constexpr float kFps = 10.0f;
    static constexpr float kFrame = 1.0f / kFps;

    void SetUp() override {
        Pathwright::RegisterPathTypes();
        engine::World::Instance().Reset();
        engine::World::Instance().SetClock({kFps});
        engine::World::Instance().Frame();  // the first frame has no delta
    }
    void TearDown() override { engine::World::Instance().Reset(); }

    static void Frames(int count) {
        for (int i = 0; i < count; ++i) engine::World::Instance().Frame();
    }
    // Runs frames until done() holds (at most limit); the number run.
    template <class Done>
    static int FramesUntil(Done&& done, int limit = 2000) {
        int count = 0;
        while (!done() && count < limit) {
            engine::World::Instance().Frame();
            ++count;
        }
        return count;
    }
};

}  // namespace pathtest
