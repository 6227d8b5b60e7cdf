// The JIT stays on under the binder, and loops that call bound natives
// are compiled (through trace stitching around the C calls), methods of
// classes with properties included.
#include <gtest/gtest.h>

#include "LuaTestSupport.h"

namespace engine::lua::testing {
namespace {

struct Counter {
    double Add(double a, double b) { return total += a + b; }
    static double Twice(double a) { return 2 * a; }
    double total = 0;
};

class JitTest : public LuaTest {
  protected:
    JitTest() {
        state.binder()
            .Class<Counter>("", "Counter")
            .New<>()
            .Method("Add", &Counter::Add)
            .Static("Twice", &Counter::Twice)
            .Field("total", &Counter::total);
        // Counts the traces that complete while `code` runs.
        Run(R"(
            function TracesOf(code)
              local stopped = 0
              local function count(what) if what == "stop" then stopped = stopped + 1 end end
              jit.flush()
              jit.attach(count, "trace")
              code()
              jit.attach(count)
              return stopped
            end
        )");
    }
    double Number(const std::string& expression) {
        Run("result = " + expression);
        lua_getglobal(state.Raw(), "result");
        double n = lua_tonumber(state.Raw(), -1);
        lua_pop(state.Raw(), 1);
        return n;
    }
};

TEST_F(JitTest, TheJitIsOnAndLoopsCallingBoundNativesAreTraced) {
    Run("on = jit.status()");
    lua_getglobal(state.Raw(), "on");
    EXPECT_TRUE(lua_toboolean(state.Raw(), -1));
    lua_pop(state.Raw(), 1);
    EXPECT_GT(Number("TracesOf(function() local c = Counter.New() for i = 1, 2000 do c:Add(i, 1) end end)"),
              0);
    EXPECT_GT(Number("TracesOf(function() local t = Counter.Twice for i = 1, 2000 do t(i) end end)"), 0);
    // Every call ran.
    EXPECT_EQ(
        Number(
            "(function() local c = Counter.New() for i = 1, 2000 do c:Add(1, 1) end return c.total end)()"),
        4000);
}

}  // namespace
}  // namespace engine::lua::testing
