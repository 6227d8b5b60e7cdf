/*
 * Exercises the native handle to a Lua function: calls with converted arguments, results, errors,
 * copies, and release after the state has closed or from another thread. Most tests make their
 * handle with Function(), which evaluates a Lua expression and takes the value off the stack. A
 * script error is reported to errors and the call answers false, nullopt or a default value. A
 * handle dropped on a foreign thread keeps its registry reference until ReleasePending runs, and
 * only then can collection free what the function held.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "platform/core/Context.h"

#include "LuaTestSupport.h"

namespace engine::lua::testing {
namespace {

using ::testing::HasSubstr;

struct Probe : engine::Object {
    Probe() : Object("probe") {}
};
// Handed over in a shared_ptr, whereas Probe goes as a raw pointer to an engine object, so one
// call covers both ways of passing an object.
struct Payload {
    int value = 7;
};

class LuaFunctionTest : public LuaTest {
  protected:
    void SetUp() override {
        LuaTest::SetUp();
        binder.Class<Probe>("", "Probe");
        binder.Class<Payload>("", "Payload").Field("value", &Payload::value);
    }

    // The value also stays in the global __fn, which keeps the function alive apart from the
    // handle. A test that waits for the release must clear that global first.
    LuaFunction Function(const std::string& expression) {
        Run("__fn = " + expression);
        lua_getglobal(state.Raw(), "__fn");
        LuaFunction fn = LuaFunction::FromStack(state.Raw(), -1);
        lua_pop(state.Raw(), 1);
        return fn;
    }
};

TEST_F(LuaFunctionTest, PassesNumbersBooleansTextObjectsAndNil) {
    // Probe is bound without a name field, so probe.name gives nil and the text comes from
    // tostring.
    LuaFunction fn = Function(R"(function(n, b, s, probe, payload, nothing)
        seen = string.format("%g %s %s %s %d %s", n, tostring(b), s, probe.name or tostring(probe),
                             payload.value, tostring(nothing))
    end)");
    Probe probe;
    auto payload = std::make_shared<Payload>();
    ASSERT_TRUE(fn.Call(1.5, true, std::string("text"), &probe, payload, nullptr));
    EXPECT_EQ(Eval<std::string>("seen"), "1.5 true text probe (Probe) 7 nil");
    EXPECT_TRUE(errors.empty());
}

TEST_F(LuaFunctionTest, AnswersResultsAndReportsErrorsWithTraceback) {
    LuaFunction add = Function("function(a, b) return a + b end");
    EXPECT_EQ(add.Call<int>(2, 3), 5);

    LuaFunction fails = Function("function() local t = nil; return t.field end");
    EXPECT_FALSE(fails.Call());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0].message, HasSubstr("attempt to index"));
    EXPECT_THAT(errors[0].traceback, HasSubstr("stack traceback:"));

    LuaFunction text = Function("function() return 'not a number' end");
    // The call itself succeeds; it is the conversion of the result that fails, and this is
    // reported like a script error.
    EXPECT_EQ(text.Call<int>(), std::nullopt);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_THAT(errors[1].message, HasSubstr("number expected, got string"));
    // Neither the failed call nor the failed conversion may leave a value on the stack.
    EXPECT_EQ(lua_gettop(state.Raw()), 0);
}

TEST_F(LuaFunctionTest, UnsetAndClosedHandlesAreSkippedSilently) {
    LuaFunction unset;
    EXPECT_FALSE(unset.IsSet());
    EXPECT_FALSE(unset.Call(1));

    LuaFunction fn = Function("function() called = true end");
    LuaFunction copy = fn;
    EXPECT_TRUE(copy == fn);
    state.Close();
    // IsSet tells only that the handle was given a function; IsCallable also needs the state to be
    // open.
    EXPECT_TRUE(fn.IsSet());
    EXPECT_FALSE(fn.IsCallable());
    EXPECT_FALSE(fn.Call());
    EXPECT_TRUE(errors.empty());
}

TEST_F(LuaFunctionTest, HandleOutlivesItsState) {
    // Declared outside the block so that the state is destroyed first.
    LuaFunction fn;
    {
        LuaState other;
        other.DoString("function f() end");
        lua_getglobal(other.Raw(), "f");
        fn = LuaFunction::FromStack(other.Raw(), -1);
        lua_pop(other.Raw(), 1);
    }
    EXPECT_FALSE(fn.Call());
    fn.Reset();  // releasing after the state is gone touches nothing
}

// The function keeps a userdata whose finaliser raises a flag: the flag
// shows when the registry reference is really released.
TEST_F(LuaFunctionTest, HandleDroppedOnAnotherThreadIsReleasedByTheMainThread) {
    LuaFunction fn = Function(R"((function()
        local sentinel = newproxy(true)
        getmetatable(sentinel).__gc = function() released = true end
        return function() return sentinel end
    end)())");
    // Drops the second reference to the function; with it in place the finaliser could not run,
    // whatever became of the handle.
    Run("__fn = nil");
    // The handle is moved in, so the worker owns the only one, and join makes sure the Reset is
    // over before the first collection.
    std::thread([handle = std::move(fn)]() mutable { handle.Reset(); }).join();
    state.CollectGarbage();
    // The registry still refers to the function here, so a full collection must leave the sentinel
    // alone.
    EXPECT_FALSE(Eval<bool>("released == true"));
    state.ReleasePending();
    state.CollectGarbage();
    state.CollectGarbage();
    EXPECT_TRUE(Eval<bool>("released == true"));
}

TEST_F(LuaFunctionTest, ScriptFunctionsBecomeNativeCallbacks) {
    struct Button {
        std::function<int(int)> onClick;
    };
    // Static because the lambda below captures nothing and can still name it.
    static Button button;
    binder.Class<Button>("", "Button").Static("SetHandler", [](std::function<int(int)> f) {
        button.onClick = std::move(f);
    });
    Run("Button.SetHandler(function(n) return n * 10 end)");
    ASSERT_TRUE(button.onClick);
    EXPECT_EQ(button.onClick(4), 40);
    Run("Button.SetHandler(function() error('handler failed') end)");
    // The error does not reach the native caller: it gets 0, the default of the int result, and
    // the message goes to errors.
    EXPECT_EQ(button.onClick(4), 0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0].message, HasSubstr("handler failed"));
    // The static outlives this test's state, so the callback and the function it holds are dropped
    // while that state is still open.
    button.onClick = nullptr;
}

// A client's state belongs to its context while a thread steps it, not to
// the thread that made it: whichever thread steps the context next calls its
// functions, and a thread that only carries the context (its I/O) still
// hands releases back.
TEST(LuaFunctionInContext, AStateFollowsTheContextSteppingItAcrossThreads) {
    engine::Context client;
    std::optional<LuaState> state;
    LuaFunction answer, held;
    auto global = [&](const char* name) {
        lua_getglobal(state->Raw(), name);
        LuaFunction fn = LuaFunction::FromStack(state->Raw(), -1);
        lua_pop(state->Raw(), 1);
        return fn;
    };
    std::thread([&] {
        engine::Context::Stepping in(client);
        state.emplace();
        state->DoString(R"(
            answer = function() return 42 end
            local sentinel = newproxy(true)
            getmetatable(sentinel).__gc = function() released = true end
            held = function() return sentinel end
            function Released() return released == true end
        )",
                        "=client");
        answer = global("answer");
        held = global("held");
        // Leaves the handle as the only thing that keeps the function, and with it the sentinel,
        // alive.
        state->DoString("held = nil", "=client");
    }).join();
    // The next frame is stepped here, on the test's own thread.
    engine::Context::Stepping in(client);
    EXPECT_EQ(answer.Call<int>(), 42);
    std::thread([&] {
        // Scope makes the context current without stepping it, so this Reset may only queue the
        // release.
        engine::Context::Scope carried(client);
        held.Reset();
    }).join();
    state->CollectGarbage();
    // A failed call counts as true here and as false in the later check, so it fails the test in
    // both places.
    EXPECT_FALSE(state->Call<bool>("Released").value_or(true));
    state->ReleasePending();
    state->CollectGarbage();
    state->CollectGarbage();
    EXPECT_TRUE(state->Call<bool>("Released").value_or(false));
    // The handles go first, then the state, all while this thread is still stepping the context.
    // Left to the end of the scope, the state would be destroyed after the Stepping guard, which
    // is declared later.
    answer.Reset();
    state.reset();
}

}  // namespace
}  // namespace engine::lua::testing
