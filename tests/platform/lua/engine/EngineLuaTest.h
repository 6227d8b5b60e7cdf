#pragma once
// A Lua state with the engine's script API bound and the bootstrap run, over
// a fresh world on a fixed 50 fps clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/World.h"
#include "platform/lua/LuaTestSupport.h"
#include "platform/lua/engine/BindEngine.h"
#include "platform/system/Application.h"

namespace engine::lua::testing {

class EngineLuaTest : public LuaTest {
  protected:
    void SetUp() override {
        World::Instance().Reset();
        World::Instance().SetClock({50});
        LuaTest::SetUp();
        BindEngine(binder);
        state.Start();
    }
    void TearDown() override {
        World::Instance().Reset();
        Application::ResetQuit();
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) World::Instance().Frame();
    }
};

}  // namespace engine::lua::testing
