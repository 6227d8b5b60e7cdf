#pragma once
// The widgets' test world with a Lua state that knows the engine's and the
// bridges' classes; rec(name) makes a function that logs its call and
// arguments ("data" for an event record), read back with Calls().
#include <lua.hpp>

#include <string>

#include "UiFixture.h"
#include "platform/lua/LuaFunction.h"
#include "platform/lua/LuaState.h"
#include "platform/lua/engine/BindEngine.h"
#include "ui/bind_ui_events.h"

namespace ui_test {

class EventBridgeTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        lua::BindEngine(state.binder());
        ZebFramework::BindUiEvents(state.binder());
        state.SetErrorReporter(
            [this](const std::string& m, const std::string&) { scriptErrors.push_back(m); });
        warnId = LogStream::Instance().Subscribe(
            [this](const std::string& text, const std::string&, LogType type) {
                if (type == LogType::Warning) warnings.push_back(text);
            });
        Run(R"lua(
            log = {}
            function rec(name)
                return function(...)
                    local parts = {name}
                    for i = 1, select('#', ...) do
                        local v = select(i, ...)
                        parts[#parts + 1] = type(v) == 'userdata' and 'data' or tostring(v)
                    end
                    log[#log + 1] = table.concat(parts, ':')
                end
            end
        )lua");
    }
    void TearDown() override {
        LogStream::Instance().Unsubscribe(warnId);
        UiTest::TearDown();
    }
    void Run(const std::string& code) { state.DoString(code, "=test"); }
    lua::LuaFunction Fn(const std::string& expression) {
        Run("__fn = " + expression);
        lua_getglobal(state.Raw(), "__fn");
        lua::LuaFunction f = lua::LuaFunction::FromStack(state.Raw(), -1);
        lua_pop(state.Raw(), 1);
        return f;
    }
    lua::LuaFunction Rec(const std::string& name) { return Fn("rec('" + name + "')"); }
    std::string Eval(const std::string& expression) {
        Run("__r = tostring(" + expression + ")");
        lua_getglobal(state.Raw(), "__r");
        std::string s = lua_tostring(state.Raw(), -1);
        lua_pop(state.Raw(), 1);
        return s;
    }
    // The calls logged since the last time, space-separated; clears the log.
    std::string Calls() {
        std::string s = Eval("table.concat(log, ' ')");
        Run("log = {}");
        return s;
    }

    lua::LuaState state;
    std::vector<std::string> scriptErrors, warnings;
    LogStream::HandlerId warnId = 0;
};

}  // namespace ui_test
