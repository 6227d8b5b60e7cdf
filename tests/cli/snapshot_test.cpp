// zeb run's snapshots: the last frame, a numbered series and a script's
// capture written as PNGs of the screen's size, and bad options refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/render/Texture.h"
#include "platform/system/FileRead.h"
#include "support/ShellCommand.h"
#include "support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

// Runs the zeb binary on small generated games and judges each run from outside, by exit code,
// printed text and PNG files decoded back into pixels. A test takes its own temp folder, writes a
// Main.lua under game/Assets/Lua and hands the options to Zeb, which keeps the run's data in the
// same folder. Decode then reduces a picture to its size and centre pixel. That one pixel is
// enough because each scene puts the colour that tells the outcome in the middle of the screen.
int Zeb(const fs::path& dir, const std::string& args, std::string* output = nullptr,
        const std::string& env = "") {
    // The env text is pasted straight before the command, so a non-empty one must end in a space.
    // Arguments go in unquoted and the shell splits them at spaces. A run that hangs is ended by
    // timeout with code 124, which matches neither the 0 nor the 2 the tests expect.
    auto r = zebtest::RunShell(env + "timeout 60 " + std::string(ZEB_CLI_PATH) + " run " + args +
                               " --fps 30 --data-dir " + (dir / "data").string());
    // Only the text is moved out of the result; the exit code is a separate member and is still
    // good to read below.
    if (output) *output = std::move(r.out);
    return r.code;
}

// A game whose camera clears to pure red and which captures its first frame.
fs::path Game(const fs::path& dir) {
    fs::path lua = dir / "game" / "Assets" / "Lua";
    fs::create_directories(lua);
    // The stream is a temporary, closed at the end of this statement, so the whole script is on
    // disk before a child process reads it.
    std::ofstream(lua / "Main.lua") << "local go = GameObject.New('Main Camera')\n"
                                       "local cam = go:AddComponent('Camera')\n"
                                       "cam.backgroundColor = Color.New(1, 0, 0, 1)\n"
                                       "print('captured', Screen.Capture('first.png'))\n";
    return dir / "game";
}

// The PNG's size and its centre pixel; false when it does not decode.
bool Decode(const fs::path& file, int& w, int& h, engine::Color32& centre) {
    // The 1x1 size is only a start: width and height are read after LoadImage, so they are the
    // picture's own.
    engine::Texture2D t(1, 1);
    // A file that cannot be read becomes empty data and counts as not decoding. On false the
    // caller's w, h and centre keep their old values.
    if (!t.LoadImage(engine::ReadWholeFile(file.string()).value_or(""))) return false;
    w = t.width();
    h = t.height();
    // Integer division picks the pixel: a 160x90 picture is sampled at (80, 45).
    centre = t.GetPixel32(w / 2, h / 2);
    return true;
}

// Five frames are numbered 0 to 4, so a step of 2 must leave pictures 0, 2 and 4 and no others.
// One run produces all three kinds of snapshot, which also shows that the options work together.
TEST(Snapshot, LastFrameSeriesAndScriptCaptureAreScreenSizedPngs) {
    fs::path dir = zebtest::TempDir("cli/snapshot");
    fs::path game = Game(dir);
    std::string out;
    ASSERT_EQ(Zeb(dir,
                  game.string() + " --frames 5 --screen 160x90 --snapshot " + (dir / "last.png").string() +
                      " --snapshot-every 2 " + (dir / "series").string(),
                  &out),
              0)
        << out;
    // The script gave the bare name first.png, and the capture is looked for in the data folder,
    // not beside the script.
    for (fs::path f :
         {dir / "last.png", dir / "series" / "frame_000000.png", dir / "series" / "frame_000002.png",
          dir / "series" / "frame_000004.png", dir / "data" / "first.png"}) {
        int w = 0, h = 0;
        engine::Color32 c;
        // Stops the test here, since the size and colour below mean nothing without a decoded
        // picture.
        ASSERT_TRUE(Decode(f, w, h, c)) << f << "\n" << out;
        EXPECT_EQ(w, 160);
        EXPECT_EQ(h, 90);
        // Exact equality is fair: the clear colour (1, 0, 0, 1) becomes 255, 0, 0, 255 and PNG
        // loses nothing.
        EXPECT_EQ(c, (engine::Color32{255, 0, 0, 255})) << f;
    }
    // The odd frames must be absent, or a run that ignored the step and wrote each frame would
    // pass.
    EXPECT_FALSE(fs::exists(dir / "series" / "frame_000001.png"));
    EXPECT_FALSE(fs::exists(dir / "series" / "frame_000003.png"));
}

// A row passes only if the run exits with 2 and its output contains the row's text, so a refusal
// for some unrelated reason is still a failure.
TEST(Snapshot, BadOptionsAndUnwritablePathsExit2) {
    fs::path dir = zebtest::TempDir("cli/snapshot_bad");
    fs::path game = Game(dir);
    // A plain file that serves two rows: as a parent folder in file/s, and as the series folder
    // itself.
    std::ofstream(dir / "file") << "x";
    std::ofstream(dir / "notes.png") << "my notes";
    struct Case {
        std::string args, says;
    } cases[] = {
        {"--snapshot-every 0 " + (dir / "s").string(), "--snapshot-every"},
        {"--snapshot-every x " + (dir / "s").string(), "--snapshot-every"},
        {"--snapshot-every 1 " + (dir / "file" / "s").string(), "--snapshot-every"},
        {"--snapshot " + (dir / "nowhere" / "a.png").string(), "no folder"},
        {"--snapshot " + (dir / "a.jpg").string(), "give a name ending in .png"},
        {"--snapshot --debug-draw", "got the option \"--debug-draw\""},
        {"--snapshot-every 2x " + (dir / "s").string(), "a whole number from 1, got \"2x\""},
        {"--snapshot-every 1 " + (dir / "file").string(), "that is a file, not a folder"},
        // Something else already there is not replaced by a picture.
        {"--snapshot " + (dir / "notes.png").string(), "is not a PNG; not replacing it"},
        {"--screen 0x10 --snapshot " + (dir / "a.png").string(), "--screen"},
        {"--screen 16000x16000 --snapshot " + (dir / "a.png").string(), "too large to draw"},
        {"--screen 20000x10", "--screen"},
        {"--screen 0x0", "--screen"},
        {"--snapshot " + dir.string(), "it is a folder"},
        // A path that exists but cannot take the file: found when writing, still exit 2.
        {"--snapshot-every 1 " + (dir / "taken").string(), "frame_000000.png: it is a folder"},
    };
    // A folder holding the first picture's name lets the series folder itself pass as usable, so
    // the run fails only when it writes frame 0.
    fs::create_directories(dir / "taken" / "frame_000000.png");
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(Zeb(dir, game.string() + " --frames 2 " + c.args, &out), 2) << c.args << "\n" << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << c.args << "\n" << out;
    }
    // The refusal must also leave the file's bytes as they were, not just print the message.
    EXPECT_EQ(engine::ReadWholeFile((dir / "notes.png").string()).value_or(""), "my notes");
    EXPECT_FALSE(fs::exists(dir / "a.jpg"));
}

// Without a font to be had the label is a magenta box, the reason and the
// box each said once over many frames, and the run goes on to succeed.
TEST(Snapshot, AMissingFontIsAMagentaBoxAndTheRunGoesOn) {
    fs::path dir = zebtest::TempDir("cli/snapshot_font");
    fs::path lua = dir / "game" / "Assets" / "Lua";
    fs::create_directories(lua);
    // The label sets no anchors or position, so its 100 by 40 box stays centred and covers the
    // pixel that Decode samples.
    std::ofstream(lua / "Main.lua") << "local canvas = GameObject.New('Canvas')\n"
                                       "canvas:AddComponent('Canvas')\n"
                                       "local go = GameObject.New('Label')\n"
                                       "local rt = go:AddComponent('RectTransform')\n"
                                       "rt:SetParent(canvas.transform, false)\n"
                                       "rt.sizeDelta = Vector2(100, 40)\n"
                                       "go:AddComponent('Text').text = 'Hello'\n";
    std::string out;
    // Both font variables name files that do not exist in the test's folder; with only the first
    // set, the fallback could still draw the text. Ten frames with a step of 3 give pictures 0, 3,
    // 6 and 9, so a message repeated per drawing would show up in the counts.
    ASSERT_EQ(Zeb(dir,
                  (dir / "game").string() + " --frames 10 --screen 160x90 --snapshot " +
                      (dir / "font.png").string() + " --snapshot-every 3 " + (dir / "series").string(),
                  &out,
                  "ZEB_UI_FONT=" + (dir / "none.ttf").string() +
                      " ZEB_UI_FALLBACK_FONT=" + (dir / "none2.ttf").string() + " "),
              0)
        << out;
    int w = 0, h = 0;
    engine::Color32 c;
    ASSERT_TRUE(Decode(dir / "font.png", w, h, c)) << out;
    EXPECT_EQ(c, (engine::Color32{255, 0, 255, 255})) << "the label, centred on the screen";
    auto count = [&](const std::string& text) {
        std::size_t n = 0;
        for (std::size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("ZEB_UI_FONT: cannot read font file"), 1u) << out;
    EXPECT_EQ(count("drawn as a magenta box"), 1u) << out;
}

// --debug-draw turns the debug view on for the run: a script's line shows in
// the last frame, and without the option it does not.
TEST(Snapshot, DebugDrawShowsTheDebugShapes) {
    fs::path dir = zebtest::TempDir("cli/snapshot_debug");
    fs::path lua = dir / "game" / "Assets" / "Lua";
    fs::create_directories(lua);
    // The line is drawn again in each update, so it is there in the last frame, the one the
    // snapshot keeps. It passes through the origin, straight ahead of the camera at z -10.
    std::ofstream(lua / "Main.lua") << "local go = GameObject.New('Main Camera')\n"
                                       "go.transform.position = Vector3.New(0, 0, -10)\n"
                                       "local cam = go:AddComponent('Camera')\n"
                                       "cam.backgroundColor = Color.New(0, 0, 0, 1)\n"
                                       "Beat.Update:Add(function()\n"
                                       "  Debug.DrawLine(Vector3.New(-10, 0, 0), Vector3.New(10, 0, 0),\n"
                                       "                 Color.New(0, 1, 0, 1))\n"
                                       "end)\n";
    // The same game runs twice with only the option changed, so a difference in the picture comes
    // from the option.
    for (bool on : {true, false}) {
        std::string out;
        fs::path png = dir / (on ? "on.png" : "off.png");
        ASSERT_EQ(Zeb(dir,
                      (dir / "game").string() + " --frames 3 --screen 160x90 --snapshot " + png.string() +
                          (on ? " --debug-draw" : ""),
                      &out),
                  0)
            << out;
        // Green is compared with a threshold, leaving room for a softened line edge. Without the
        // option the black background gives 0, so the comparison is false, as expected.
        int w = 0, h = 0;
        engine::Color32 c;
        ASSERT_TRUE(Decode(png, w, h, c)) << out;
        // The line runs through the middle row.
        EXPECT_EQ(c.g > 200, on) << (on ? "on" : "off") << " " << int(c.g);
    }
}

}  // namespace
