// zeb run --window on a real X server (Xvfb, started and stopped here): it
// runs its frames, a click sent through the server reaches a button's
// handler, and without a display it refuses with exit code 2.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/system/FileRead.h"
#include "support/Await.h"
#include "support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

bool Installed(const std::string& program) {
    return std::system(("command -v " + program + " > /dev/null 2>&1").c_str()) == 0;
}

int Shell(const std::string& command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A game with one button over the lower left quarter of the screen: a
// click on it prints and quits.
fs::path ButtonGame(const fs::path& dir) {
    fs::path lua = dir / "game" / "Assets" / "Lua";
    fs::create_directories(lua);
    std::ofstream(lua / "Main.lua") << R"(
local canvas = GameObject.New('Canvas'):AddComponent('Canvas')
GameObject.New('EventSystem'):AddComponent('EventSystem')
local go = GameObject.New('Button')
local rt = go:AddComponent('RectTransform')
rt:SetParent(canvas.transform, false)
rt.anchorMin = Vector2.New(0, 0)
rt.anchorMax = Vector2.New(0.5, 0.5)
rt.sizeDelta = Vector2.New(0, 0)
go:AddComponent('Image')
go:AddComponent('Button').onClick:AddListener(function()
  print('button clicked')
  Application.Quit(0)
end)
)";
    return dir / "game";
}

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!Installed("Xvfb"))
            GTEST_SKIP() << "Xvfb is not installed (scripts/bootstrap installs xvfb): no window test";
        dir_ = zebtest::TempDir("cli/window");
        // A display number of our own: other suites may run servers at the same time.
        display_ = 100 + ::getpid() % 800;
        fs::path pidFile = dir_ / "xvfb.pid";
        Shell("Xvfb :" + std::to_string(display_) + " -screen 0 1280x720x24 -nolisten tcp > " +
              (dir_ / "xvfb.log").string() + " 2>&1 & echo $! > " + pidFile.string());
        std::string pid = engine::ReadWholeFile(pidFile.string()).value_or("");
        xvfb_ = std::atoi(pid.c_str());
        fs::path socket = "/tmp/.X11-unix/X" + std::to_string(display_);
        ASSERT_TRUE(zeb::test::Await([&] { return fs::exists(socket); })) << "Xvfb did not start";
    }
    void TearDown() override {
        if (xvfb_ > 0) {
            ::kill(xvfb_, SIGTERM);
            zeb::test::Await([&] { return ::kill(xvfb_, 0) != 0; }, std::chrono::seconds(5));
        }
    }
    // The display's client libraries (D-Bus, drivers loaded by SDL and unloaded
    // at exit) keep allocations the leak checker of a sanitizer build reports
    // with no frame of ours: leak checking is off for these child runs only.
    std::string Env() const {
        return "ASAN_OPTIONS=detect_leaks=0 DISPLAY=:" + std::to_string(display_) + " ";
    }
    std::string Zeb(const fs::path& game, const std::string& args) const {
        return "timeout 60 " + std::string(ZEB_CLI_PATH) + " run " + game.string() + " --data-dir " +
               (dir_ / "data").string() + " " + args;
    }

    fs::path dir_;
    int display_ = 0;
    int xvfb_ = 0;
};

TEST_F(WindowTest, RunsItsFramesInAWindow) {
    fs::path game = ButtonGame(dir_);
    fs::path out = dir_ / "frames.txt";
    EXPECT_EQ(Shell(Env() + Zeb(game, "--window --frames 60 --fps 60 --screen 320x240") + " > " +
                    out.string() + " 2>&1"),
              0)
        << engine::ReadWholeFile(out.string()).value_or("");
}

TEST_F(WindowTest, AClickThroughTheServerReachesAButton) {
    if (!Installed("xdotool")) GTEST_SKIP() << "xdotool is not installed: no click can be sent";
    fs::path game = ButtonGame(dir_);
    fs::path out = dir_ / "click.txt";
    // The game waits (up to 20 s of frames) for the click, which quits it.
    Shell("(" + Env() + Zeb(game, "--window --fps 60 --seconds 20 --screen 320x240") + " > " + out.string() +
          " 2>&1; echo $? > " + (dir_ / "click.rc").string() + ") &");
    fs::path rc = dir_ / "click.rc";
    std::string find = Env() + "timeout 20 xdotool search --sync --onlyvisible --name 'zeb - game' > " +
                       (dir_ / "window.id").string();
    ASSERT_EQ(Shell(find), 0) << "the window never showed";
    std::string id = engine::ReadWholeFile((dir_ / "window.id").string()).value_or("");
    id = id.substr(0, id.find('\n'));
    // A click before the script made the button reaches nothing: click
    // until the handler quits the game.
    // X counts y from the top: (80, 180) is in the lower left quarter of 320 x 240.
    std::string click =
        Env() + "xdotool mousemove --window " + id + " 80 180 click 1 sleep 0.2 > /dev/null 2>&1";
    ASSERT_TRUE(zeb::test::Await(
        [&] {
            if (fs::exists(rc) && fs::file_size(rc) > 0) return true;
            Shell(click);
            return false;
        },
        std::chrono::seconds(40)));
    std::string output = engine::ReadWholeFile(out.string()).value_or("");
    EXPECT_EQ(std::atoi(engine::ReadWholeFile(rc.string()).value_or("-1").c_str()), 0) << output;
    EXPECT_NE(output.find("button clicked"), std::string::npos) << output;
}

TEST(Window, WithoutADisplayItFailsWithExitCode2) {
    fs::path dir = zebtest::TempDir("cli/window_none");
    fs::path game = ButtonGame(dir);
    fs::path out = dir / "out.txt";
    EXPECT_EQ(Shell("env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 " + std::string(ZEB_CLI_PATH) + " run " +
                    game.string() + " --window --frames 2 --data-dir " + (dir / "data").string() + " > " +
                    out.string() + " 2>&1"),
              2);
    EXPECT_NE(engine::ReadWholeFile(out.string()).value_or("").find("--window: no display"),
              std::string::npos);
}

}  // namespace
