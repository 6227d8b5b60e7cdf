#pragma once
// A state wired as the engine wires it: scripts come from the test scripts
// folder, then from the sample content (for the bootstrap), and errors are
// collected instead of logged.
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/lua/Binder.h"
#include "platform/lua/LuaState.h"

namespace engine::lua::testing {

inline std::optional<std::string> ReadFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Module names to files the way the game's reader does: ".lua" appended
// unless the name already ends in ".lua" or ".txt".
inline std::optional<std::string> ReadTestScript(std::string_view name) {
    std::string file(name);
    if (!file.ends_with(".lua") && !file.ends_with(".txt")) file += ".lua";
    for (const char* root : {ZEB_SOURCE_DIR "/tests/platform/lua/scripts/",
                             ZEB_SOURCE_DIR "/content/sample/Assets/Lua/", ZEB_SOURCE_DIR "/runtime/lua/"})
        if (auto text = ReadFileText(root + file)) return text;
    return std::nullopt;
}

struct ReportedError {
    std::string message;
    std::string traceback;
};

class LuaTest : public ::testing::Test {
  protected:
    LuaTest() {
        state.SetScriptReader(ReadTestScript);
        state.SetErrorReporter([this](const std::string& m, const std::string& t) {
            errors.push_back({m, t});
        });
    }

    void Run(const std::string& code) { state.DoString(code, "=test"); }

    // The message of the script error that code raises.
    std::string ErrorOf(const std::string& code) {
        try {
            Run(code);
        } catch (const ScriptError& e) {
            return e.what();
        }
        ADD_FAILURE() << "no error from: " << code;
        return {};
    }

    template <class R>
    R Eval(const std::string& expression) {
        Run("__result = " + expression);
        auto value = state.Call<R>("__get_result");
        return value.value();
    }

    void SetUp() override { Run("function __get_result() return __result end"); }

    LuaState state;
    Binder& binder = state.binder();
    std::vector<ReportedError> errors;
};

}  // namespace engine::lua::testing
