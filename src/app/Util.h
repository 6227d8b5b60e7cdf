#pragma once
// The script host's utility class. This file holds the path helpers and the
// calls into scripts; the rest of the utility API sits beside the script host.
#include <optional>
#include <string>
#include <vector>

namespace ScriptKit {

class LuaValue;

class Util {
public:
    // The folder the script host treats as its data folder (with "/").
    static std::string DataPath();
    // Where the content shipped with the application is, as a path or URL.
    static std::string AppContentPath();
    // A URL prefix for loading shipped content.
    static std::string GetRelativePath();
    // module.func(args...) in the script host's state; its results, or
    // nothing when there is no "LuaManager" or no such function. A script
    // error throws engine::lua::ScriptError.
    static std::optional<std::vector<LuaValue>> CallMethod(const std::string& module, const std::string& func,
                                                           const std::vector<LuaValue>& args);
    static std::optional<std::vector<LuaValue>> CallMethodWithoutModule(const std::string& func,
                                                                        const std::vector<LuaValue>& args);
    // Always a usable environment.
    static bool CheckEnvironment() { return true; }
};

}  // namespace ScriptKit
