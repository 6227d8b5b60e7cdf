// zeb run's screen options as a user meets them: a safe area as insets or as
// a device profile reaches the scripts' Screen, and bad values stop the run
// with exit code 2 and a message naming the option.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/ShellCommand.h"
#include "support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

using Result = zebtest::CommandResult;

// A game whose Main.lua prints the screen and its safe area, run one frame.
Result RunWith(const std::string& args) {
    fs::path dir = zebtest::TempDir("cli/RunScreen");
    fs::path lua = dir / "game" / "Assets" / "Lua";
    fs::create_directories(lua);
    std::ofstream(lua / "Main.lua") << "local s = Screen.safeArea\n"
                                       "print(string.format('SCREEN %dx%d SAFE %g %g %g %g', Screen.width, "
                                       "Screen.height, s.x, s.y, s.width, s.height))\n";
    return zebtest::RunShell("timeout 60 " + std::string(ZEB_CLI_PATH) + " run " + (dir / "game").string() +
                             " --frames 1 --data-dir " + (dir / "data").string() + " " + args);
}

TEST(RunScreen, SafeAreaInsetsAndProfilesReachTheScripts) {
    struct Case {
        std::string args, shown;
    } cases[] = {
        {"", "SCREEN 1280x720 SAFE 0 0 1280 720"},
        {"--screen 2400x1080 --safe-area 88,0,44,20", "SCREEN 2400x1080 SAFE 88 0 2268 1060"},
        {"--safe-area landscape-2400x1080", "SCREEN 2400x1080 SAFE 0 0 2400 1080"},
        {"--safe-area portrait-1080x1920", "SCREEN 1080x1920 SAFE 0 0 1080 1920"},
    };
    for (const auto& c : cases) {
        Result r = RunWith(c.args);
        EXPECT_EQ(r.code, 0) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.shown), std::string::npos) << c.args << "\n" << r.out;
    }
}

TEST(RunScreen, BadSafeAreasExitTwoWithTheReason) {
    struct Case {
        std::string value, reason;
    } cases[] = {
        {"1,2,3", "wants four insets L,B,R,T"},
        {"1,2,3,4,5", "wants four insets L,B,R,T"},
        {"1,-2,3,4", "inset \"-2\" is not a number"},
        {"1,,3,4", "inset \"\" is not a number"},
        {"1,2,3,x", "inset \"x\" is not a number"},
        {"640,0,640,0", "insets 640,0,640,0 leave nothing of the 1280x720 screen"},
        {"tablet", "\"tablet\" is neither L,B,R,T nor a device profile (landscape-2400x1080"},
    };
    for (const auto& c : cases) {
        Result r = RunWith("--safe-area '" + c.value + "'");
        EXPECT_EQ(r.code, 2) << c.value << "\n" << r.out;
        EXPECT_NE(r.out.find("zeb run: --safe-area: " + c.reason), std::string::npos) << c.value << "\n"
                                                                                      << r.out;
        EXPECT_EQ(r.out.find("SCREEN"), std::string::npos) << "the game never started: " << r.out;
    }
}

}  // namespace
