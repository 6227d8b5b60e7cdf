/*
 * Steps the script-side frame loop from native code and checks what reaches the scripts. The two
 * fixture tests load a script that keeps a log, call the Looper with chosen time steps, and empty
 * the log through a Lua function. Errors raised by handlers and routines land in errors while the
 * loop goes on. The last test uses a bare state on which Start was not called.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "LuaTestSupport.h"
#include "platform/lua/Looper.h"

namespace engine::lua::testing {
namespace {

using ::testing::HasSubstr;

class LooperTest : public LuaTest {
  protected:
    void SetUp() override {
        LuaTest::SetUp();
        state.Start();
    }
    // A failed call reads as "?", which keeps it apart from an empty log.
    std::string Take(const char* fn) { return state.Call<std::string>(fn).value_or("?"); }

    // Built with the fixture, hence before SetUp calls Start on the state.
    Looper looper{state};
};

TEST_F(LooperTest, BeatHandlersMayChangeTheListDuringDispatch) {
    state.DoFile("beat");
    EXPECT_TRUE(looper.Update(0.5f, 1));
    EXPECT_EQ(Take("TakeLog"), "first,remover,self,owner 0.5 1");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0].message, HasSubstr("Beat.Update: "));
    EXPECT_THAT(errors[0].message, HasSubstr("handler broke"));
    EXPECT_THAT(errors[0].traceback, HasSubstr("stack traceback:"));

    // self is gone and later shows up only now: changes made during the first pass show in the
    // second.
    EXPECT_TRUE(looper.Update(0.25f, 0.5f));
    EXPECT_EQ(Take("TakeLog"), "first,remover,owner 0.25 0.5,later");
    // LateUpdate takes no time step; the 0.25 it logs is that of the preceding Update.
    EXPECT_TRUE(looper.LateUpdate());
    EXPECT_TRUE(looper.FixedUpdate(0.125f));
    EXPECT_EQ(Take("TakeLog"), "late 0.25,fixed 0.125");
}

TEST_F(LooperTest, RoutinesWaitForTimeAndFramesAndStop) {
    state.DoFile("routine");
    EXPECT_EQ(Take("TakeEvents"), "start xy");
    for (int i = 0; i < 3; ++i) looper.Update(0.25f, 0.25f);
    EXPECT_EQ(Take("TakeEvents"), "");
    ASSERT_EQ(errors.size(), 1u);  // the failing routine, reported once
    EXPECT_THAT(errors[0].message, HasSubstr("routine broke"));

    // The fourth step brings the total to 4 * 0.25 = 1 second.
    looper.Update(0.25f, 0.25f);
    EXPECT_EQ(Take("TakeEvents"), "waited");
    looper.Update(0.25f, 0.25f);
    EXPECT_EQ(Take("TakeEvents"), "");
    looper.Update(0.25f, 0.25f);
    EXPECT_EQ(Take("TakeEvents"), "frames");
    Run("assert(not Routine.IsRunning(waiter) and not Routine.IsRunning(failing) and "
        "Routine.IsRunning(ticker))");

    // One tick for each update so far: 3 + 1 + 1 + 1 = 6.
    EXPECT_EQ(Eval<int>("ticks"), 6);
    Run("Routine.Stop(ticker)");
    looper.Update(0.25f, 0.25f);
    EXPECT_EQ(Eval<int>("ticks"), 6);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_THAT(ErrorOf("Routine.Wait(1)"), HasSubstr("Routine.Wait must be called inside a routine"));
}

TEST(LooperWithoutBootstrap, ReportsTheMissingEventOnce) {
    LuaState state;
    int reported = 0;
    state.SetErrorReporter([&](const std::string&, const std::string&) { ++reported; });
    Looper looper(state);
    EXPECT_FALSE(looper.Update(0.1f, 0.1f));
    EXPECT_FALSE(looper.Update(0.1f, 0.1f));
    EXPECT_EQ(reported, 1);
    state.Close();
    EXPECT_FALSE(looper.LateUpdate());
}

}  // namespace
}  // namespace engine::lua::testing
