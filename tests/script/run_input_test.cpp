// zeb run --input and --screen: recorded touches reach a button a script
// built; a malformed input line or screen size is exit code 2 with the
// reason.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "support/TestEnvironment.h"

namespace {

// Runs the command-line program as a child process with recorded input and a screen size, and
// checks its exit code and messages. RunCli sends both output streams to out.txt in the test
// folder and overwrites it each time, so Output gives the text of the latest run. The script
// reports its result through the code it passes to Application.Quit.
int RunCli(const std::string& dir, const std::string& options) {
    std::string command = std::string(ZEB_CLI_PATH) + " run --fps 30 --frames 60 --data-dir " + dir +
                          "/data " + options + " > " + dir + "/out.txt 2>&1";
    int status = std::system(command.c_str());
    // std::system returns a wait status, from which the exit code has to be unpacked; -1 stands
    // for a process that did not exit normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Output(const std::string& dir) {
    std::ifstream in(dir + "/out.txt");
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(RunInput, RecordedTapClicksAScriptButton) {
    std::string dir = zebtest::TempDir("script/run_input");
    // Anchors from 0 to 1 with no extra size stretch the button over the canvas, so (400, 300) on
    // the 800x600 screen hits it. The code is 5 when the click comes in frame 41, where the finger
    // goes up, and 6 in another frame.
    std::ofstream(dir + "/exec.lua") << R"lua(
        assert(Screen.width == 800 and Screen.height == 600)
        local canvas = GameObject.New("TestCanvas")
        canvas:AddComponent("Canvas").sortingOrder = 1000
        GameObject.New("TestEvents"):AddComponent("EventSystem")
        local rt = GameObject.New("Quit"):AddComponent("RectTransform")
        rt:SetParent(canvas.transform, false)
        rt.anchorMin, rt.anchorMax = Vector2(0, 0), Vector2(1, 1)
        rt.sizeDelta = Vector2(0, 0)
        rt.gameObject:AddComponent("Image")
        rt.gameObject:AddComponent("Button").onClick:AddListener(function()
            Application.Quit(Time.frameCount == 41 and 5 or 6)
        end)
    )lua";
    std::ofstream(dir + "/taps.jsonl")
        << "# one tap\n"
           R"({"frame": 40, "pointer": 0, "phase": "down", "x": 400, "y": 300})"
           "\n"
           R"({"frame": 41, "pointer": 0, "phase": "up", "x": 400, "y": 300})"
           "\n";
    EXPECT_EQ(RunCli(dir, "--screen 800x600 --input " + dir + "/taps.jsonl --exec " + dir + "/exec.lua"), 5)
        << Output(dir);

    std::ofstream(dir + "/bad.jsonl") << R"({"frame": 1, "pointer": 0, "phase": "down", "x": 1, "y": 1})"
                                         "\n"
                                         R"({"frame": 2, "pointer": 0, "phase": "up", "x": 1})"
                                         "\n";
    EXPECT_EQ(RunCli(dir, "--input " + dir + "/bad.jsonl"), 2);
    EXPECT_NE(Output(dir).find("bad.jsonl: line 2: no \"y\""), std::string::npos) << Output(dir);
    EXPECT_EQ(RunCli(dir, "--input " + dir + "/missing.jsonl"), 2);
    EXPECT_EQ(RunCli(dir, "--screen 0x600"), 2);
    EXPECT_NE(Output(dir).find("--screen wants WIDTHxHEIGHT"), std::string::npos) << Output(dir);
}

}  // namespace
