// zeb run --watch as a user runs it: a module edited mid-run is reloaded
// between frames, its counter carries on, and a broken edit changes nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "support/Await.h"
#include "support/ServerProcess.h"
#include "support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

// Logs once per version, from the handler Beat.Update holds.
std::string Counter(int version, const std::string& extra = "") {
    return "local M = { count = 0 }\n"
           "local log = ZebFramework.Log.Instance\n"
           "function M.Version() return " +
           std::to_string(version) +
           " end\n"
           "function M.Tick()\n"
           "  M.count = M.count + 1\n"
           "  if M.count >= 5 and M.shown ~= M.Version() then\n"
           "    M.shown = M.Version()\n"
           "    log:info('version ' .. M.Version() .. ' count ' .. M.count)\n" +
           extra +
           "  end\n"
           "end\n"
           "function M.Start() Beat.Update:Add(M.Tick) end\n"
           "return M\n";
}

class WatchRun : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = zebtest::TempDir("script/watch_run");
        lua = fs::path(dir) / "content/Assets/Lua";
        fs::create_directories(lua);
        // vandu.lua comes from the runtime that ships with zeb.
        std::ofstream(lua / "Main.lua") << "require('Counter').Start()\n";
        std::ofstream(lua / "Counter.lua") << Counter(1);
    }
    // A new text with a stamp that cannot equal the old one.
    void Edit(const std::string& text) {
        fs::path file = lua / "Counter.lua";
        auto before = fs::last_write_time(file);
        std::ofstream(file, std::ios::trunc) << text;
        fs::last_write_time(file, before + std::chrono::seconds(2));
    }
    std::string dir;
    fs::path lua;
};

TEST_F(WatchRun, EditsReachTheRunningGame) {
    zeb::test::ServerProcess zeb("/bin/sh", {"-c", std::string("exec ") + ZEB_CLI_PATH + " run " + dir +
                                                       "/content --watch --log-level info --seconds 300 "
                                                       "--data-dir " +
                                                       dir + "/data 2>&1"});
    auto saw = [&](const std::string& text) {
        return zeb::test::Await(
                   [&] { return zeb.Output().find(text) != std::string::npos || !zeb.Running(); }) &&
               zeb.Output().find(text) != std::string::npos;
    };
    ASSERT_TRUE(saw("version 1 count 5")) << zeb.Output();
    ASSERT_TRUE(saw("--watch: reloading changed scripts of")) << zeb.Output();

    Edit(Counter(2));
    ASSERT_TRUE(saw("Reloaded Assets/Lua/Counter.lua (module Counter)")) << zeb.Output();
    ASSERT_TRUE(saw("version 2 count ")) << zeb.Output();
    std::smatch m;
    std::string out = zeb.Output();
    ASSERT_TRUE(std::regex_search(out, m, std::regex("version 2 count (\\d+)")));
    EXPECT_GT(std::stoi(m[1]), 5) << "the counter was reset";

    Edit("local M = {\n  broken =\n");
    ASSERT_TRUE(saw("Reload of Assets/Lua/Counter.lua failed")) << zeb.Output();
    EXPECT_NE(zeb.Output().find("Counter.lua:3:"), std::string::npos) << zeb.Output();
    EXPECT_TRUE(zeb.Running());

    // Still the same game: the next good edit reloads and ends the run.
    Edit(Counter(3, "    Application.Quit(0)\n"));
    ASSERT_TRUE(saw("version 3 count ")) << zeb.Output();
    EXPECT_TRUE(zeb::test::Await([&] { return !zeb.Running(); }));
}

}  // namespace
