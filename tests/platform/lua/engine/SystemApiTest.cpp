/*
 * Checks the script side of time, application, screen, saved preferences, logging and random
 * numbers against the C++ state behind them. A test sets one side, runs a chunk through the
 * fixture and reads the result on the other; ErrorOf covers calls that must fail with a given
 * message. The settings are reached through static calls, so the fixture puts back those it knows
 * about, and single tests undo the rest themselves.
 */
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "EngineLuaTest.h"
#include "platform/core/Time.h"
#include "platform/system/PlayerPrefs.h"
#include "platform/system/Screen.h"
#include "support/ConsoleCapture.h"

namespace engine::lua::testing {
namespace {

using ::testing::HasSubstr;

class SystemApiTest : public EngineLuaTest {
  protected:
    // Application settings, resolution, safe area and sleep timeout go back to a fixed baseline
    // whichever test ran. The base teardown comes last, after these calls have used the engine.
    void TearDown() override {
        Application::Configure(saved_);
        Screen::SetResolution(1280, 720);
        Screen::ClearSafeArea();
        Screen::set_sleepTimeout(SleepTimeout::SystemSetting);
        EngineLuaTest::TearDown();
    }
    // Initialised when the fixture object is built, which is before SetUp and the test body, so it
    // holds the settings from before a test calls Configure.
    ApplicationSettings saved_ = Application::settings();
};

TEST_F(SystemApiTest, TimeReadsTheFrameClockAndWritesItsSettings) {
    // The first frame is at time 0, so after three frames of 0.02 s the clock reads 2 * 0.02 =
    // 0.04, not 0.06.
    Frames(3);
    Run(R"lua(
        assert(Time.frameCount == 3 and math.abs(Time.deltaTime - 0.02) < 1e-6)
        assert(math.abs(Time.time - 0.04) < 1e-6 and math.abs(Time.unscaledTime - 0.04) < 1e-6)
        assert(Time.realtimeSinceStartup > 0 and Time.fixedDeltaTime > 0)
        Time.timeScale = 0.5
        Time.fixedDeltaTime = 0.01
    )lua");
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f);
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.01f);
    // The new scale shows in the next frame: deltaTime becomes 0.02 * 0.5 = 0.01, while
    // unscaledDeltaTime stays at 0.02.
    Frames(1);
    Run("assert(math.abs(Time.deltaTime - 0.01) < 1e-6 and math.abs(Time.unscaledDeltaTime - 0.02) < 1e-6)");
    // The fixture's own TearDown does not touch the fixed step, so the test sets it back here.
    Time::set_fixedDeltaTime(0.02f);
    EXPECT_THAT(ErrorOf("Time.frameCount = 1"), HasSubstr("Time.frameCount is read-only"));
}

TEST_F(SystemApiTest, ApplicationTellsPlatformAndFoldersAndQuitsWithACode) {
    ApplicationSettings s;
    s.platform = RuntimePlatform::Android;
    s.dataPath = "/data/app";
    s.persistentDataPath = "/data/persistent";
    s.identifier = "com.zeb.test";
    s.version = "2.3.4";
    // No streaming or cache path is given. The script expects them to be derived, as dataPath plus
    // /StreamingAssets and persistentDataPath plus /cache.
    Application::Configure(s);
    Run(R"lua(
        assert(Application.platform == RuntimePlatform.Android and RuntimePlatform.Android == 11)
        assert(RuntimePlatform.IPhonePlayer == 8 and RuntimePlatform.OSXEditor == 0)
        assert(RuntimePlatform.IntToEnum(11) == RuntimePlatform.Android)
        assert(Application.isMobilePlatform and not Application.isEditor)
        assert(Application.dataPath == "/data/app" and Application.persistentDataPath == "/data/persistent")
        assert(Application.streamingAssetsPath == "/data/app/StreamingAssets")
        assert(Application.temporaryCachePath == "/data/persistent/cache")
        assert(Application.identifier == "com.zeb.test" and Application.version == "2.3.4")
        Application.Quit(3)
    )lua");
    EXPECT_TRUE(Application::isQuitRequested());
    EXPECT_EQ(Application::exitCode(), 3);
    // Quit records a request and a code and lets the script run on, so it can be called twice.
    // Without an argument the code is 0, which replaces the earlier 3.
    Run("Application.Quit()");
    EXPECT_EQ(Application::exitCode(), 0);
    // A number without an enumerator raises an error instead of giving nil.
    EXPECT_THAT(ErrorOf("RuntimePlatform.IntToEnum(12)"), HasSubstr("12 is not a value of RuntimePlatform"));
}

TEST_F(SystemApiTest, ScreenReportsSizeSafeAreaAndSleep) {
    Screen::SetResolution(2400, 1080);
    // No safe area has been set yet, so it must equal the whole screen.
    Run(R"lua(
        assert(Screen.width == 2400 and Screen.height == 1080 and Screen.dpi > 0)
        assert(Screen.safeArea == Rect.New(0, 0, 2400, 1080), tostring(Screen.safeArea))
        Screen.sleepTimeout = SleepTimeout.NeverSleep
    )lua");
    EXPECT_EQ(Screen::sleepTimeout(), SleepTimeout::NeverSleep);
    // A margin of 88 pixels on both sides: 88 + 2224 + 88 = 2400.
    Screen::SetSafeArea({88, 0, 2224, 1080});
    Run("assert(Screen.safeArea.x == 88 and Screen.safeArea.width == 2224)");
}

TEST_F(SystemApiTest, PlayerPrefsRoundTripThroughTheFile) {
    const char* base = std::getenv("ZEB_TEST_TMP");
    std::filesystem::path dir = base ? base : std::filesystem::temp_directory_path() / "zeb-lua-engine";
    std::filesystem::create_directories(dir);
    std::string db = (dir / "script-prefs.sqlite").string();
    // Values left by an earlier run would break the first HasKey check. Removing a file that does
    // not exist is no error here.
    std::filesystem::remove(db);
    PlayerPrefs::Open(db);
    // A missing key reads as the caller's default, or as an empty string or 0 without one. Asking
    // for an int under a key that holds a string also gives the default, here -1.
    Run(R"lua(
        assert(not PlayerPrefs.HasKey("name") and PlayerPrefs.GetString("name") == "")
        assert(PlayerPrefs.GetInt("level", 7) == 7 and PlayerPrefs.GetFloat("volume") == 0)
        PlayerPrefs.SetString("name", "玩家一号")
        PlayerPrefs.SetInt("level", 12)
        PlayerPrefs.SetFloat("volume", 0.25)
        PlayerPrefs.SetString("gone", "x")
        PlayerPrefs.DeleteKey("gone")
        PlayerPrefs.Save()
        assert(PlayerPrefs.GetInt("name", -1) == -1, "a string is not an int")
    )lua");
    PlayerPrefs::Close();  // as a restart would
    PlayerPrefs::Open(db);
    // These values can only come from the file now. 0.25 has an exact binary form, so comparing
    // with == holds after the round trip.
    Run(R"lua(
        assert(PlayerPrefs.GetString("name") == "玩家一号" and PlayerPrefs.GetInt("level") == 12)
        assert(PlayerPrefs.GetFloat("volume") == 0.25 and not PlayerPrefs.HasKey("gone"))
        PlayerPrefs.DeleteAll()
        assert(not PlayerPrefs.HasKey("level"))
    )lua");
    PlayerPrefs::Close();
}

TEST_F(SystemApiTest, DebugWritesAnyValueToTheConsole) {
    zeb::test::ConsoleCapture console;
    LogStream::Instance().SetConsoleEnabled(false);
    // Values that are not strings must be turned into text first, nil included. The last call
    // passes a table whose __tostring raises an error, which must not escape from Debug.Log.
    Run(R"lua(
        Debug.Log("plain")
        Debug.Log(42)
        Debug.Log(nil)
        Debug.LogWarning(Vector3.one)
        Debug.LogError(GameObject.New("Boss"))
        Debug.Log(setmetatable({}, { __tostring = function() error("broken") end }))
    )lua");
    LogStream::Instance().SetConsoleEnabled(true);
    EXPECT_EQ(console.Count("plain", LogType::Log), 1u);
    EXPECT_EQ(console.Count("42", LogType::Log), 1u);
    EXPECT_EQ(console.Count("nil", LogType::Log), 1u);
    EXPECT_EQ(console.Count("(1.00, 1.00, 1.00)", LogType::Warning), 1u);
    EXPECT_EQ(console.Count("Boss (GameObject)", LogType::Error), 1u);
    EXPECT_EQ(console.Count("(table)", LogType::Log), 1u) << "a failing __tostring still logs";
}

TEST_F(SystemApiTest, RandomDrawsFromTheEngineSource) {
    // The same seed is set again below, so that C++ can replay the script's draws. The script's
    // last line draws only after the 40 recorded values and so does not shift the replay.
    World::Instance().Seed(7);
    Run(R"lua(
        draws = {}
        for i = 1, 20 do draws[i] = Random.Range(1, 7) end
        for i = 21, 40 do draws[i] = Random.Range(0.5, 1.5) end
        for i = 1, 20 do assert(draws[i] >= 1 and draws[i] < 7 and draws[i] % 1 == 0) end
        for i = 21, 40 do assert(draws[i] >= 0.5 and draws[i] <= 1.5) end
        assert(Random.Range(5, 5) == 5 and Random.value >= 0 and Random.value <= 1)
    )lua");
    World::Instance().Seed(7);
    // The replay has to follow the script's order, 20 integers and then 20 floats, because each
    // draw moves the source on. The integer range leaves out its upper bound: 1 to 7 gives 1 to 6.
    for (int i = 1; i <= 20; ++i)
        EXPECT_EQ(Eval<int>("draws[" + std::to_string(i) + "]"), World::Instance().RandomRange(1, 7)) << i;
    for (int i = 21; i <= 40; ++i)
        EXPECT_FLOAT_EQ(Eval<float>("draws[" + std::to_string(i) + "]"),
                        World::Instance().RandomRange(0.5f, 1.5f));
    // InitState in a script and Seed in C++ must start the same sequence.
    Run("Random.InitState(99); first = Random.Range(0, 1000000)");
    World::Instance().Seed(99);
    EXPECT_EQ(Eval<int>("first"), World::Instance().RandomRange(0, 1000000));
    // 0/0 is NaN in Lua, which has no place in a range; the message names the function and the
    // argument's position.
    EXPECT_THAT(ErrorOf("Random.Range(0/0, 1)"),
                HasSubstr("Random.Range: argument 1: finite number expected"));
    EXPECT_THAT(ErrorOf("Random.Range(1)"),
                HasSubstr("Random.Range: argument 2: number expected, got no value"));
}

}  // namespace
}  // namespace engine::lua::testing
