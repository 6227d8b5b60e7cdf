// `zeb run` as a phone on the host: --platform android answers the native
// bridge with a recording activity, --native-message delivers inbound
// messages, --camera feeds the camera from image files, --dialog-answer
// answers file dialogs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/system/FileRead.h"
#include "support/ShellCommand.h"
#include "support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

using Result = zebtest::CommandResult;

class RunDevice : public ::testing::Test {
  protected:
    void SetUp() override {
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = zebtest::TempDir(std::string("cli/") + info->name());
        game = dir + "/game";
        ASSERT_EQ(Zeb("new " + game).code, 0);
    }
    void Main(const std::string& text) {
        std::ofstream(game + "/Assets/Lua/Main.lua", std::ios::binary) << text;
    }
    // Arguments go through the shell: tests quote JSON themselves.
    Result Zeb(const std::string& args) {
        return zebtest::RunShellApart(std::string(ZEB_CLI_PATH) + " " + args, dir);
    }
    Result RunGame(const std::string& options) {
        return Zeb("run " + game + " --data-dir " + dir + "/data --fps 10 " + options);
    }
    std::string dir, game;
};

TEST_F(RunDevice, AndroidOnTheHostRunsTheWholeBridge) {
    Main(R"(
        local native = ScriptKit.LuaHelper.GetNativeManager()
        native:RegLuaBridge(function(d) print("bridge got " .. d) end)
        native:SetAppStateCallFunc(function(e) print("app state " .. e) end)
        print("device " .. tostring(native.DeviceId) .. " on " .. native.NetworkName)
        local activity = native:GetAndroidJavaObject()
        print("activity kept " .. tostring(activity ~= nil and activity == native:GetAndroidJavaObject()
            and activity == ZebFramework.FileUtils.GetAndroidJavaObject()))
    )");
    Result r = RunGame(R"(--frames 4 --platform android --log-level info )"
                       R"(--native-message '{"action":"onResume"}' )"
                       R"(--native-message '{"action":"focusChanged","hasFocus":"false"}' )"
                       R"(--native-message '{"action":"somethingElse"}')");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(R"(android activity: callNativeMethod({"action":"regVeltoBridge")"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("device host-device-0001 on WIFI"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("activity kept true"), std::string::npos) << r.out;
    const char* inOrder[] = {R"(bridge got {"action":"onResume"})", "app state enterForeground",
                             R"(bridge got {"action":"focusChanged","hasFocus":"false"})",
                             "app state resignActive", R"(bridge got {"action":"somethingElse"})"};
    std::size_t at = 0;
    for (const char* line : inOrder) {
        at = r.out.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << "\n" << r.out;
    }
    EXPECT_EQ(r.out.find("app state", at), std::string::npos) << "an unknown action gives no event";

    Result desktop = RunGame("--frames 2");
    EXPECT_NE(desktop.out.find("device nil on unknow"), std::string::npos) << desktop.out;
    EXPECT_NE(desktop.out.find("activity kept true"), std::string::npos) << desktop.out;
}

TEST_F(RunDevice, BadDeviceOptionsAreRefusedBeforeTheRun) {
    Result json = RunGame(R"(--frames 1 --native-message '{"no":"action"}')");
    EXPECT_EQ(json.code, 2);
    EXPECT_NE(json.err.find("--native-message"), std::string::npos) << json.err;
    Result camera = RunGame("--frames 1 --camera " + dir + "/missing.png");
    EXPECT_EQ(camera.code, 2);
    EXPECT_NE(camera.err.find("no such file"), std::string::npos) << camera.err;
}

TEST_F(RunDevice, TheCameraShowsTheFilesAndDialogsAnswerThePath) {
    // The game writes a code, then a second run shows it to the camera.
    Main(R"(
        local H = ScriptKit.LuaHelper
        local png = H.EncodeTex2DToPNG(H.GenerateQRCode256("seen by the camera", 256, 256))
        print("wrote " .. H.WriteAllBytes("", "code.png", png, Application.persistentDataPath))
    )");
    ASSERT_EQ(RunGame("--frames 1").code, 0);
    ASSERT_TRUE(fs::is_regular_file(dir + "/data/code.png"));
    Main(R"(
        local go = GameObject.New("Scanner")
        go:AddComponent("RawImage")
        local scan = go:AddComponent("QRScanHelper")
        ScriptKit.LuaHelper.OpenFileDialog(function(p) print("dialog gave " .. p) end)
        Routine.Start(function()
            Routine.Wait(1.5)
            print("decoded " .. tostring(scan:GetDecodeContent()))
        end)
    )");
    Result r = RunGame("--frames 20 --camera " + dir + "/data/code.png --dialog-answer " + dir + "/in.png");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("decoded seen by the camera"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("dialog gave " + dir + "/in.png"), std::string::npos) << r.out;
}

}  // namespace
