#pragma once
// Boots the real start-up on a scratch content folder: the runtime's
// bootstrap, the test scripts of tests/script/scripts under "Assets/Lua", and
// a Main.lua of the test's choice. Scripts then run in the host's state.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/BuildConstants.h"
#include "core/Facade.h"
#include "core/Names.h"
#include "log/ILogAppender.h"
#include "log/Log.h"
#include "log/LogTestSupport.h"
#include "platform/catalog/ContentSystem.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/lua/LuaState.h"
#include "platform/system/Application.h"
#include "platform/system/Input.h"
#include "script/LuaManager.h"
#include "script/ZebLuaFileUtils.h"
#include "startup/Boot.h"
#include "startup/Commands.h"
#include "startup/GameManager.h"
#include "support/TestEnvironment.h"

namespace zebtest {

namespace fs = std::filesystem;

// Records of the log facade that contain the text.
inline std::size_t CountRecords(const zeb::test::CaptureAppender& log, const std::string& text) {
    std::size_t n = 0;
    for (const auto& r : log.Records()) n += r.ToString().find(text) != std::string::npos;
    return n;
}

class ScriptHostTest : public ::testing::Test {
  protected:
    static std::string ScriptsDir() { return std::string(ZEB_SOURCE_DIR) + "/tests/script/scripts"; }

    // A scratch content folder with the bootstrap and the test scripts.
    void SetUp() override {
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = TempDir(std::string("script/") + info->test_suite_name() + "." + info->name());
        content = root + "/content";
        fs::create_directories(content + "/Assets/Lua");
        fs::copy_file(std::string(ZEB_SOURCE_DIR) + "/runtime/lua/vandu.lua",
                      content + "/Assets/Lua/vandu.lua");
        fs::copy(ScriptsDir(), content + "/Assets/Lua", fs::copy_options::recursive);
        ZebFramework::ZebLuaFileUtils::SetInstance(nullptr);
    }

    void TearDown() override {
        if (booted) ZebFramework::Log::Instance().SetErrorLogCallFunc({});
        if (previousAppender) ZebFramework::Log::Instance().SetLogAppender(previousAppender);
        engine::World::Instance().Reset();
        engine::Input::Reset();  // queued touches and the simulator's cursors belong to this test
        engine::content::Shutdown();
        ScriptKit::GameManager::initialize = false;
        ZebFramework::ZebLuaFileUtils::SetInstance(nullptr);
        engine::Application::ResetQuit();
    }

    void WriteScript(const std::string& name, const std::string& text) {
        fs::path file = fs::path(content) / "Assets/Lua" / name;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

    // Application folders on the scratch content, then the start-up of a
    // fresh world up to the run of "Main".
    void Boot(const std::string& mainScript = "-- nothing\n") {
        WriteScript("Main.lua", mainScript);
        engine::ApplicationSettings s;
        s.platform = engine::RuntimePlatform::LinuxPlayer;
        s.dataPath = content;
        s.streamingAssetsPath = content + "/StreamingAssets";
        s.persistentDataPath = root + "/persistent";
        engine::Application::Configure(s);
        fs::create_directories(s.persistentDataPath);
        ZebFramework::ZebConst::Reinitialize();
        auto& world = engine::World::Instance();
        world.Reset();
        world.SetClock({50});
        ScriptKit::InstallFramework();
        // Start-up is one-shot per process; each test boots a new world.
        AppFacade::Instance().RegisterCommand(NotiConst::START_UP, CommandType<StartUpCommand>());
        world.scenes().AddBuildScene("Main", ScriptKit::BuildStartScene);
        world.scenes().LoadScene("Main");
        for (int i = 0; i < 5 && !ScriptKit::GameManager::initialize; ++i) world.Frame();
        booted = true;
        ASSERT_TRUE(ScriptKit::GameManager::initialize) << "start-up did not run Main";
    }

    // Records of the log facade from now on.
    std::shared_ptr<zeb::test::CaptureAppender> RecordLog() {
        auto appender = std::make_shared<zeb::test::CaptureAppender>();
        auto old = ZebFramework::Log::Instance().SetLogAppender(appender);
        if (!previousAppender) previousAppender = old;
        return appender;
    }

    ScriptKit::LuaManager& host() {
        auto* m = AppFacade::Instance().GetManager<ScriptKit::LuaManager>(ScriptKit::ManagerName::Lua);
        if (!m) throw std::runtime_error("no LuaManager");
        return *m;
    }
    engine::lua::LuaState& lua() { return *host().GetLuaState(); }
    void Run(const std::string& code) { lua().DoString(code, "=test"); }
    // The value of a Lua expression.
    template <class R>
    R Eval(const std::string& expression) {
        Run("__result = " + expression);
        lua().DoString("function __get_result() return __result end", "=test");
        return lua().Call<R>("__get_result").value();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::World::Instance().Frame();
    }

    std::string root;
    std::string content;
    std::shared_ptr<ZebFramework::ILogAppender> previousAppender;
    bool booted = false;
};

}  // namespace zebtest
