// What scripts see of the content managers: the calls, the callbacks with
// the argument counts scripts rely on, and errors raised as Lua errors.
#include <gtest/gtest.h>

#include "../platform/catalog/ContentSandbox.h"
#include "content/ResourceManager.h"
#include "content/bind_content.h"
#include "managers/VersionUpdateManager.h"
#include "managers/bind_managers.h"
#include "platform/core/GameObject.h"
#include "platform/lua/LuaState.h"

namespace {

using zeb::test::ContentSandbox;
using ZebFramework::ResourceManager;
using ZebFramework::VersionUpdateManager;

// Runs a Lua script against the real content managers and judges the outcome from inside Lua. Run
// makes the calls and leaves the values, callback arguments and caught error in the global r;
// Check turns r into "ok" or the first mismatch as text. The C++ side pumps frames until Check is
// content, so callbacks may arrive some frames after Run returns. Argument counts come from
// select('#', ...), which counts a trailing nil too, so a failure reported as (0, nil) would give
// 2 and not pass.
constexpr const char* kScript = R"(
r = {}
function Run(res, vum)
  r.text = res:LoadTextContentSync("Config/a.txt")
  r.frame = ZebFramework.VersionUpdateManager.BaseFrameVersion
  ZebFramework.VersionUpdateManager.CustomRemoteUrl = "http://mirror/"
  vum:CheckDownloadSizeAsync("Assets/Res/Config/none.txt", function(...) r.failArgs = select('#', ...); r.fail = ... end)
  vum:CheckDownloadSizeAsync("Assets/Res/Config/a.txt", function(...) r.okArgs = select('#', ...); r.ok, r.bytes = ... end)
  res:LoadTextureAsync("ui", "Config/a.txt", function() r.called = true end)
  local ok, err = pcall(res.LoadTextContentSync, res, "Config/missing.txt")
  r.err = ok and "no error" or tostring(err)
end
function Check()
  if r.text ~= "config a" then return "text " .. tostring(r.text) end
  if r.frame ~= "1.0.17.0" then return "frame " .. tostring(r.frame) end
  if r.failArgs ~= 1 or r.fail ~= 0 then return "failure args " .. tostring(r.failArgs) end
  if r.okArgs ~= 2 or r.ok ~= 1 or r.bytes ~= 0 then return "size args " .. tostring(r.okArgs) end
  if r.called then return "a failed load called back" end
  if not r.err:find("Assets/Res/Config/missing.txt", 1, true) then return "error " .. r.err end
  return "ok"
end
)";

TEST(ContentBindings, ScriptsCallTheManagersAndGetTheirCallbacks) {
    ContentSandbox sandbox;
    const auto folder = sandbox.root() / "game";
    zeb::test::WriteFile(folder / "Assets/Res/Config/a.txt", "config a");
    sandbox.Configure(folder, folder / "StreamingAssets");
    // The version values are static, so ones left by an earlier test would still be in force here.
    VersionUpdateManager::ForgetVersionValues();
    auto* host = engine::GameObject::Create("GameManager");
    auto* res = host->AddComponent<ResourceManager>();
    auto* vum = host->AddComponent<VersionUpdateManager>();
    {
        engine::lua::LuaState lua;
        ZebFramework::BindContent(lua.binder());
        ScriptKit::BindManagers(lua.binder());
        lua.DoString(kScript);
        // Run has to return normally: the missing file raises inside its own pcall, so a false
        // here means another call failed.
        ASSERT_TRUE(lua.Call("Run", res, vum));
        ContentSandbox::FramesUntil([&] { return lua.Call<std::string>("Check").value_or("") == "ok"; },
                                    std::chrono::seconds(5));
        // Asked again after the wait, so that a timeout shows which check failed.
        EXPECT_EQ(lua.Call<std::string>("Check").value_or("no answer"), "ok");
        // The script's plain assignment must reach the C++ setter.
        EXPECT_EQ(VersionUpdateManager::CustomRemoteUrl(), "http://mirror/");
    }
    VersionUpdateManager::ForgetVersionValues();
}

}  // namespace
