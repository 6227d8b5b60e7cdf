// zeb run as a user meets it: every uncaught error is printed once with its
// Lua traceback, the exit code tells a failed run from a good one, a failed
// start-up ends the run, a native crash prints a symbolized stack, and the
// console stays quiet unless asked.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/system/FileRead.h"
#include "support/ShellCommand.h"
#include "support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

using Result = zebtest::CommandResult;

std::string Read(const fs::path& file) {
    return engine::ReadWholeFile(file.string()).value_or("");
}

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// Runs zeb with the arguments; `timeout` keeps a run that never ends from
// hanging the suite (it would exit 124).
Result Zeb(const std::string& args, const std::string& env = "") {
    return zebtest::RunShell(env + " timeout 60 " + std::string(ZEB_CLI_PATH) + " run " + args);
}

// A game folder with the given Main.lua; the bootstrap is the one zeb ships.
fs::path Game(const fs::path& dir, const std::string& mainLua) {
    fs::path lua = dir / "game" / "Assets" / "Lua";
    fs::remove_all(dir / "game");
    fs::create_directories(lua);
    if (!mainLua.empty()) std::ofstream(lua / "Main.lua") << mainLua;
    return dir / "game";
}

std::string Common(const fs::path& dir) {
    return " --fps 30 --data-dir " + (dir / "data").string();
}

TEST(RunErrors, EachUncaughtErrorIsPrintedOnceWithItsTracebackAndFailsTheRun) {
    fs::path dir = zebtest::TempDir("cli/run_errors_kinds");
    struct Case {
        const char* kind;
        const char* main;
        const char* where;  // the traceback line naming the script and line
    } cases[] = {
        {"syntax error", "local x = 1\nlocal = 2\n", "Assets/Lua/Main.lua:2:"},
        {"error in Main's start", "local function f()\n  error('start broke')\nend\nf()\n",
         "Assets/Lua/Main.lua:2: in function 'f'"},
        {"error in a routine",
         "Routine.Start(function()\n  Routine.Frames(2)\n  error('routine broke')\nend)\n"
         "Beat.Update:Add(function() if Time.frameCount == 8 then print('still running') end end)\n",
         "Assets/Lua/Main.lua:3:"},
        {"error in a Beat handler",
         "Beat.Update:Add(function()\n  if Time.frameCount == 3 then error('beat broke') end\n"
         "  if Time.frameCount == 8 then print('still running') end\nend)\n",
         "Assets/Lua/Main.lua:2:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        fs::path game = Game(dir, c.main);
        Result r = Zeb(game.string() + " --frames 10" + Common(dir));
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_NE(r.out.find(c.where), std::string::npos) << r.out;
        EXPECT_EQ(Count(r.out, "uncatch error"), 1u) << "printed once:\n" << r.out;
        EXPECT_EQ(r.out.find("zeb(+0x"), std::string::npos) << "no raw native addresses:\n" << r.out;
        bool inCallback = std::string(c.kind).find("error in a") == 0;
        if (inCallback) {
            EXPECT_NE(r.out.find("still running"), std::string::npos) << "the game runs on";
        }
    }
}

TEST(RunErrors, AFailedStartUpEndsTheRunWithOrWithoutAFrameLimit) {
    fs::path dir = zebtest::TempDir("cli/run_errors_startup");
    fs::path sample = fs::path(ZEB_SOURCE_DIR) / "content/sample";
    fs::path broken = Game(dir, "error('no start')\n");
    fs::path noMain = Game(dir / "nomain", "");
    struct Case {
        const char* what;
        std::string content;
        int code;
        std::string says;
    } cases[] = {
        {"a script error in Main", broken.string(), 1, "Assets/Lua/Main.lua:1: no start"},
        {"no Main.lua", noMain.string(), 2,
         "Assets/Lua/Main.lua (the game's entry script) is not in the content"},
        {"a content path one level too deep", (sample / "Assets").string(), 2,
         "did you mean " + sample.string() + "?"},
        {"no content folder", (dir / "nowhere").string(), 2, "no content folder at"},
    };
    for (const Case& c : cases) {
        for (const char* limit : {"", " --frames 50"}) {
            SCOPED_TRACE(std::string(c.what) + limit);
            Result r = Zeb(c.content + limit + Common(dir));
            EXPECT_EQ(r.code, c.code) << r.out;
            EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        }
    }
}

TEST(RunErrors, AnErrorBeforeAnyLogCallReachesTheLogFile) {
    fs::path dir = zebtest::TempDir("cli/run_errors_logfile");
    fs::path game = Game(dir, "error('first line broke')\n");
    Result r = Zeb(game.string() + Common(dir));
    EXPECT_EQ(r.code, 1) << r.out;
    std::string log = Read(dir / "data" / "Log" / "game.log");
    EXPECT_NE(log.find("uncatch error, msg:Assets/Lua/Main.lua:1: first line broke"), std::string::npos)
        << log;
    EXPECT_NE(log.find("stack traceback:"), std::string::npos) << log;
}

TEST(RunErrors, FailFastStopsAtTheFirstError) {
    fs::path dir = zebtest::TempDir("cli/run_errors_failfast");
    fs::path game = Game(dir,
                         "Beat.Update:Add(function()\n  print('frame ' .. Time.frameCount)\n"
                         "  if Time.frameCount >= 3 then error('every frame from 3') end\nend)\n");
    Result runOn = Zeb(game.string() + " --frames 10" + Common(dir));
    EXPECT_EQ(runOn.code, 1) << runOn.out;
    EXPECT_EQ(Count(runOn.out, "every frame from 3"), 8u) << runOn.out;

    Result stop = Zeb(game.string() + " --frames 10 --fail-fast" + Common(dir));
    EXPECT_EQ(stop.code, 1) << stop.out;
    EXPECT_EQ(Count(stop.out, "every frame from 3"), 1u) << stop.out;
    EXPECT_EQ(stop.out.find("frame 4"), std::string::npos) << stop.out;
}

TEST(RunErrors, ANativeCrashPrintsTheSymbolizedStackAndTheScriptTraceback) {
    fs::path dir = zebtest::TempDir("cli/run_errors_crash");
    std::ofstream(dir / "crash.lua") << "local function deep()\n  __zeb_test_crash()\nend\ndeep()\n";
    std::string args = "--frames 30" + Common(dir) + " --exec " + (dir / "crash.lua").string();

    // Under ASan the fault must reach zeb's own handler, not the sanitizer's.
    Result crash = Zeb(args, "ASAN_OPTIONS=handle_segv=0 ZEB_TEST_CRASH_HOOK=null-dereference");
    EXPECT_EQ(crash.signal, SIGSEGV) << crash.out;
    EXPECT_NE(crash.out.find("fatal signal SIGSEGV"), std::string::npos) << crash.out;
    EXPECT_NE(crash.out.find("DereferenceNullForCrashTest() at "), std::string::npos) << crash.out;
    EXPECT_NE(crash.out.find("src/cli/CrashHook.cpp:"), std::string::npos) << crash.out;
    EXPECT_NE(crash.out.find("engine::lua::LuaState::PCall"), std::string::npos) << crash.out;
    auto lua = crash.out.find("Lua stack traceback of the running script:");
    ASSERT_NE(lua, std::string::npos) << crash.out;
    EXPECT_NE(crash.out.find("crash.lua:2: in deep", lua), std::string::npos) << crash.out;

    // Without the test's variable there is no such function: an ordinary script error.
    Result plain = Zeb(args);
    EXPECT_EQ(plain.code, 1) << plain.out;
    EXPECT_NE(plain.out.find("attempt to call global '__zeb_test_crash'"), std::string::npos) << plain.out;
}

TEST(RunErrors, AMissedCallByNameIsAWarningNotACrash) {
    fs::path dir = zebtest::TempDir("cli/run_errors_miss");
    std::ofstream(dir / "miss.lua") << R"(
        local intercepted = false
        ZebFramework.Log.Instance:SetErrorLogCallFunc(function() intercepted = true end)
        local host = GameObject.Find("GameManager"):GetComponent("ScriptKit.LuaManager")
        assert(host:CallFunction("NoSuch.Fn", {}) == nil)
        Routine.Start(function()
            Routine.Frames(3)
            Application.Quit(intercepted and 5 or 0)
        end)
    )";
    Result r = Zeb("--frames 30" + Common(dir) + " --exec " + (dir / "miss.lua").string());
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("[Warning] script function 'NoSuch.Fn' does not exist"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("uncatch error"), std::string::npos) << r.out;
}

TEST(RunErrors, TheConsoleIsQuietUnlessAsked) {
    fs::path dir = zebtest::TempDir("cli/run_errors_quiet");
    fs::path game = Game(dir,
                         "local log = ZebFramework.Log.Instance\nlog:info('game says hello')\n"
                         "log:error('game reports a problem')\nprint('plain print')\n");
    Result quiet = Zeb(game.string() + " --frames 3" + Common(dir));
    EXPECT_EQ(quiet.code, 0) << quiet.out;
    EXPECT_EQ(quiet.out.find("Manager registered"), std::string::npos) << quiet.out;
    EXPECT_EQ(quiet.out.find("log file"), std::string::npos) << quiet.out;
    // The framework's own facade records (the native bridge's start) are detail too.
    EXPECT_EQ(quiet.out.find("reg native manager"), std::string::npos) << quiet.out;
    EXPECT_NE(quiet.out.find("game says hello"), std::string::npos) << quiet.out;
    EXPECT_NE(quiet.out.find("plain print"), std::string::npos) << quiet.out;
    EXPECT_EQ(Count(quiet.out, "game reports a problem"), 1u) << quiet.out;

    Result info = Zeb(game.string() + " --frames 3 --log-level info" + Common(dir));
    EXPECT_NE(info.out.find("Manager registered: LuaManager"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("reg native manager"), std::string::npos) << info.out;
    std::string where = "data folder " + (dir / "data").string() + ", log file " +
                        (dir / "data" / "Log" / "game.log").string();
    EXPECT_EQ(Count(info.out, where), 1u) << info.out;

    Result warn = Zeb(game.string() + " --frames 3 --log-level warn" + Common(dir));
    EXPECT_EQ(warn.out.find("Manager registered"), std::string::npos) << warn.out;
    EXPECT_EQ(warn.out.find("game says hello"), std::string::npos) << warn.out;
    EXPECT_EQ(Count(warn.out, "game reports a problem"), 1u) << warn.out;
}

// Main runs before the frame's Beat.Update from a plain folder and after it
// from built content (the content system starts asynchronously): a frame
// wait must not depend on that.
TEST(RunErrors, FrameWaitsFromMainAreTheSameForPlainAndBuiltContent) {
    fs::path dir = zebtest::TempDir("cli/run_errors_frames");
    fs::path game = Game(dir,
                         "local start = Time.frameCount\nRoutine.Start(function()\n  Routine.Frames(3)\n"
                         "  print('waited ' .. (Time.frameCount - start) .. ' frames')\n"
                         "  Application.Quit(0)\nend)\n");
    fs::path built = dir / "built";
    fs::remove_all(built);
    std::string build = std::string(ZEB_CLI_PATH) + " content build " + game.string() + " " + built.string() +
                        " --version 1.0.0 > " + (dir / "build.txt").string() + " 2>&1";
    ASSERT_EQ(std::system(build.c_str()), 0) << Read(dir / "build.txt");
    for (const fs::path& content : {game, built}) {
        SCOPED_TRACE(content.string());
        Result r = Zeb(content.string() + " --frames 30" + Common(dir));
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_NE(r.out.find("waited 3 frames"), std::string::npos) << r.out;
    }
}

}  // namespace

// A real-time run of built content loads it in the background: its frames
// count from the start of the game, so "--frames 1" still runs "Main" (and
// --exec); a run that ends before "Main" says so and fails.
TEST(RunErrors, AShortRunOfBuiltContentStartsTheGameOrSaysItDidNot) {
    fs::path dir = zebtest::TempDir("cli/run_errors_short");
    fs::path game = Game(dir, "print('main ran')\n");
    fs::path built = dir / "built";
    fs::remove_all(built);
    std::string build = std::string(ZEB_CLI_PATH) + " content build " + game.string() + " " + built.string() +
                        " --version 1.0.0 > " + (dir / "build.txt").string() + " 2>&1";
    ASSERT_EQ(std::system(build.c_str()), 0) << Read(dir / "build.txt");
    std::ofstream(dir / "exec.lua") << "print('exec ran')\n";
    const std::string data = " --data-dir " + (dir / "data").string();
    for (int i = 0; i < 3; ++i) {
        Result r = Zeb(built.string() + " --frames 1 --exec " + (dir / "exec.lua").string() + data);
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_EQ(Count(r.out, "main ran"), 1u) << r.out;
        EXPECT_EQ(Count(r.out, "exec ran"), 1u) << r.out;
    }
    Result none = Zeb(built.string() + " --frames 0 --fps 30 --exec " + (dir / "exec.lua").string() + data);
    EXPECT_EQ(none.code, 1) << none.out;
    EXPECT_NE(none.out.find("the run ended before the game started (\"Main\" did not run, nor --exec)"),
              std::string::npos)
        << none.out;
}
