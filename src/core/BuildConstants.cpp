/*
 * Fills the path settings from the engine's data and persistent folders. Initialize does this once
 * behind a flag, and Reinitialize clears the flag and the cached branch test before running it
 * again. Reading a path field before Initialize yields an empty string.
 */
#include "core/BuildConstants.h"

#include <filesystem>

#include "core/TextFormat.h"
#include "platform/system/Application.h"

namespace ZebFramework {

namespace {
bool g_initialized = false;

std::string Joined(const std::string& a, const std::string& b, const std::string& c) {
    return (std::filesystem::path(a) / b / c).string();
}

// The search restarts at the beginning after each erase, so a match formed by joining the
// remaining pieces goes too: removing "ab" from "aabb" leaves "ab", then nothing.
std::string WithoutAll(std::string text, const std::string& what) {
    for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what))
        text.erase(pos, what.size());
    return text;
}
}  // namespace

void ZebConst::Initialize() {
    if (g_initialized) return;
    g_initialized = true;
    const std::string& data = engine::Application::dataPath();
    const std::string& persistent = engine::Application::persistentDataPath();
    LuaDir = data + "/Lua";
    VanduDir = data + "/Lua/Vandu";
    ResPath = data + "/Res";
    UpdatePath = Joined(persistent, GameName, "Update");
    CacheImgPath = Joined(persistent, GameName, "CacheImg");
    ABOutputPath = data + "/StreamingAssets";
    LuaEncodeTempPath = WithoutAll(data, "Assets") + "/LuaTemp";

    LuaConst::luaDir = LuaDir;
    LuaConst::vanduDir = data + "/ScriptKit/Vandu/Lua";
    // Uses the osDir value of this moment; with "Android" the result is
    // "<persistent>/Android/Lua".
    LuaConst::luaResDir = TextFormat::Format("{0}/{1}/Lua", {persistent, LuaConst::osDir});
    LuaConst::zbsDir = LuaConst::luaResDir + "/" + "debugger" + "/";
}

void ZebConst::Reinitialize() {
    g_initialized = false;
    // -1 means not tested yet, so the next IsArtBranch call looks in the new data folder.
    m_IsArtBranch = -1;
    Initialize();
}

bool ZebConst::IsArtBranch() {
    if (m_IsArtBranch < 0) {
        std::error_code ec;
        // The error_code overload does not throw for a file system error; such a failure counts as
        // no marker file and is cached as 0.
        m_IsArtBranch =
            std::filesystem::exists(engine::Application::dataPath() + "/ArtBranch.define", ec) ? 1 : 0;
    }
    return m_IsArtBranch == 1;
}

std::string ZebConst::GetWritePath() {
    return engine::Application::persistentDataPath();
}

}  // namespace ZebFramework

namespace ScriptKit {
std::string AppConst::FrameworkRoot() {
    return engine::Application::dataPath() + "/ScriptKit";
}
}  // namespace ScriptKit
