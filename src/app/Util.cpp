/*
 * Works out content and data locations for the current platform, and forwards calls by name into
 * the Lua host. The path results end in a slash, so callers can append a relative name directly.
 * Script calls find the LuaManager through the facade each time and hold no state here.
 */
#include "app/Util.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "app/BuildConstants.h"
#include "app/Facade.h"
#include "app/Names.h"
#include "platform/system/Application.h"
#include "script/LuaManager.h"

namespace ScriptKit {

using engine::Application;
using engine::RuntimePlatform;

std::string Util::DataPath() {
    // Runs before GameName and ABOutputPath are read below.
    ZebFramework::ZebConst::Initialize();
    std::string game = ZebFramework::ZebConst::GameName;
    std::transform(game.begin(), game.end(), game.begin(), [](unsigned char c) { return std::tolower(c); });
    if (Application::isMobilePlatform()) return Application::streamingAssetsPath() + "/";
    if (Application::platform() != RuntimePlatform::OSXEditor) return ZebFramework::ZebConst::ABOutputPath + "/";
    const std::string& data = Application::dataPath();
    // In the macOS editor the data folder is a sibling of dataPath: "/work/Assets" with the game
    // name "Demo" gives "/work/demo/". Without a slash in dataPath the result is the relative
    // "demo/".
    auto slash = data.rfind('/');
    std::string parent = slash == std::string::npos ? std::string() : data.substr(0, slash + 1);
    return parent + game + "/";
}

std::string Util::AppContentPath() {
    switch (Application::platform()) {
        // On Android the assets are inside the application package, so this is a jar URL and not a
        // path that file functions can open.
        case RuntimePlatform::Android: return "jar:file://" + Application::dataPath() + "!/assets/";
        case RuntimePlatform::IPhonePlayer: return Application::dataPath() + "/Raw/";
        default: return Application::dataPath() + "/StreamingAssets/";
    }
}

std::string Util::GetRelativePath() {
    if (Application::isEditor()) {
        std::error_code ec;
        // If the working directory cannot be read, this overload yields an empty path instead of
        // throwing.
        std::string cwd = std::filesystem::current_path(ec).string();
        std::replace(cwd.begin(), cwd.end(), '\\', '/');
        return "file://" + cwd + "/Assets/StreamingAssets/";
    }
    if (Application::isMobilePlatform()) return "file:///" + DataPath();
    return "file://" + Application::streamingAssetsPath() + "/";
}

std::optional<std::vector<LuaValue>> Util::CallMethod(const std::string& module, const std::string& func,
                                                      const std::vector<LuaValue>& args) {
    // The module and function become one dotted name, so "Game" and "Start" are called as
    // "Game.Start".
    return CallMethodWithoutModule(module + "." + func, args);
}

std::optional<std::vector<LuaValue>> Util::CallMethodWithoutModule(const std::string& func,
                                                                   const std::vector<LuaValue>& args) {
    auto* lua = AppFacade::Instance().GetManager<LuaManager>(ManagerName::Lua);
    if (!lua) return std::nullopt;
    return lua->CallFunction(func, args);
}

}  // namespace ScriptKit
