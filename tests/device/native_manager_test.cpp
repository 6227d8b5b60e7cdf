/*
 * Exercises the bridge between the game and Android in both directions. Outward calls go to a fake
 * activity that records each call and answers or fails as the test has set it up. Inward messages
 * are JSON texts that are parsed, mapped to app state events, and handed on to Lua functions and
 * native listeners. Platform and current activity are process-wide, so the fixture sets both
 * before a test and puts them back afterwards. The parser and the event mapping are also tested
 * alone, from tables of cases.
 */
#include "device/NativeManager.h"

#include <gtest/gtest.h>

#include "device/NativeMessage.h"
#include "platform/lua/LuaState.h"
#include "platform/system/Application.h"
#include "support/ConsoleCapture.h"
#include "support/FakeAndroidActivity.h"

namespace ScriptKit {
namespace {

using engine::Application;
using engine::RuntimePlatform;

class NativeManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Must come before Use, which changes the settings that TearDown restores.
        saved_ = Application::settings();
        Use(RuntimePlatform::Android);
        fake = std::make_shared<zeb::test::FakeAndroidActivity>();
        engine::AndroidActivity::SetCurrentActivity(fake);
    }
    void TearDown() override {
        engine::AndroidActivity::SetCurrentActivity(nullptr);
        Application::Configure(saved_);
    }
    // Changes only the platform and keeps the rest of the current settings. A test can call it
    // again to leave Android while the fake activity stays in place.
    void Use(RuntimePlatform p) {
        auto s = Application::settings();
        s.platform = p;
        Application::Configure(s);
    }
    std::shared_ptr<zeb::test::FakeAndroidActivity> fake;
    engine::ApplicationSettings saved_;
};

TEST_F(NativeManagerTest, RegistersThenAsksTheIdentityOnce) {
    // Answers are looked up by method name; they have to be set before Awake, which already asks
    // for both values.
    fake->callResults = {{"getDeviceId", "dev-1"}, {"getDeviceInfo", "phone"}};
    NativeManager n;
    n.Awake();
    auto calls = fake->Calls();
    // Checked before any getter is called, so all three calls come from Awake itself, the
    // registration first.
    ASSERT_EQ(fake->Methods(),
              (std::vector<std::string>{"callNativeMethod", "getDeviceId", "getDeviceInfo"}));
    // Compared as text, so the order of the keys counts as well. The neighbouring raw strings join
    // into one.
    EXPECT_EQ(
        std::get<std::string>(calls[0].args[0]),
        R"({"action":"regVeltoBridge","gameObjectName":"GameManager","functionName":"HandleNativeMessage",)"
        R"("host":"www.example.com"})");
    EXPECT_EQ(n.DeviceId(), "dev-1");
    EXPECT_EQ(n.DeviceInfo(), "phone");
    EXPECT_EQ(fake->Methods().size(), 3u);  // kept, not asked again
    // The test has added no receiver, so this one was put there by Awake.
    EXPECT_EQ(n.AppStateReceivedCount(), 1u);
}

TEST_F(NativeManagerTest, OutwardCallsCarryTheirArgumentsAndResults) {
    fake->callResults = {
        {"callNativeMethodWithReturn", "answer"}, {"getDeviceSSID", "lab"}, {"getNetworkName", "wifi"}};
    NativeManager n;
    n.CallNative(R"({"a":1})");
    EXPECT_EQ(n.CallNativeWithReturn("q"), "answer");
    EXPECT_EQ(n.DeviceSSID(), "lab");
    // The second read makes a second call, which the list below shows; unlike the device id, the
    // value is not kept.
    EXPECT_EQ(n.DeviceSSID(), "lab");  // read every time
    EXPECT_EQ(n.NetworkName(), "wifi");
    n.ShareImgWithBytes({1, 2, 3}, "share");
    auto calls = fake->Calls();
    ASSERT_EQ(fake->Methods(),
              (std::vector<std::string>{"callNativeMethod", "callNativeMethodWithReturn", "getDeviceSSID",
                                        "getDeviceSSID", "getNetworkName", "shareImgWithBytes"}));
    EXPECT_EQ(std::get<std::string>(calls[0].args[0]), R"({"a":1})");
    // The sharing call is the sixth, hence index 5. It passes the image bytes first and the text
    // second.
    EXPECT_EQ(std::get<engine::AndroidActivity::Bytes>(calls[5].args[0]),
              (engine::AndroidActivity::Bytes{1, 2, 3}));
    EXPECT_EQ(std::get<std::string>(calls[5].args[1]), "share");
    EXPECT_EQ(n.GetAndroidJavaObject(), fake);
}

TEST_F(NativeManagerTest, AFailingAndroidCallIsLoggedAndAnswersNothing) {
    fake->failingMethods = {"callNativeMethodWithReturn", "getDeviceId", "shareImgWithBytes"};
    zeb::test::ConsoleCapture console;
    NativeManager n;
    // A failed call gives an empty string here but no value at all for the device id, so callers
    // of the two have to test for different things.
    EXPECT_EQ(n.CallNativeWithReturn("q"), "");
    EXPECT_EQ(n.DeviceId(), std::nullopt);
    n.ShareImgWithBytes({9}, "d");
    EXPECT_EQ(console.Count("call android error, methodName:callNativeMethodWithReturn, args:q"), 1u);
    EXPECT_EQ(console.Count("call android error, methodName:getDeviceId, args:"), 1u);
    // The logged arguments hold only the text d; the image bytes are left out.
    EXPECT_EQ(console.Count("call android error, methodName:shareImgWithBytes, args:d"), 1u);
}

TEST_F(NativeManagerTest, OffAndroidNothingIsCalledAndTheValuesAreFixed) {
    // The fake activity is still the current one, so the empty call list at the end shows that the
    // platform decides, not a missing activity.
    Use(RuntimePlatform::LinuxPlayer);
    NativeManager n;
    n.Awake();
    n.CallNative("x");
    n.ShareImgWithBytes({1}, "x");
    EXPECT_EQ(n.CallNativeWithReturn("x"), "");
    EXPECT_EQ(n.DeviceId(), std::nullopt);
    EXPECT_EQ(n.DeviceInfo(), std::nullopt);
    EXPECT_EQ(n.DeviceSSID(), "");
    // The spelling is part of the value that callers receive, so it is compared as it stands.
    EXPECT_EQ(n.NetworkName(), "unknow");
    EXPECT_TRUE(fake->Calls().empty());
    // The host comes back unchanged with a marker for the address family behind it; the port does
    // not appear in the result.
    EXPECT_EQ(NativeManager::GetIPv6("game.example", 443), "game.example&&ipv4");
}

TEST(NativeMessage, ActionsMapToAppStateEvents) {
    struct Case {
        const char* json;
        // No value means that the message is well formed but stands for no change of state.
        std::optional<std::string> event;
    };
    // Two actions can share one event: onResume and enterForeground both give enterForeground. The
    // focus text is read without regard to case or outer blanks, so " false " counts as false, but
    // a JSON boolean or another word gives no event.
    const Case cases[] = {
        {R"({"action":"onResume","extra":[1,2]})", "enterForeground"},
        {R"({"action":"onPause"})", "resignActive"},
        {R"({"action":"becomeActive"})", "becomeActive"},
        {R"({"action":"enterForeground"})", "enterForeground"},
        {R"({"action":"enterBackground"})", "enterBackground"},
        {R"({"action":"resignActive"})", "resignActive"},
        {R"({"action":"networkChanged"})", "networkChanged"},
        {R"({"action":"memoryWarning"})", "memoryWarning"},
        {R"({"action":"focusChanged","hasFocus":"True"})", "becomeActive"},
        {R"({"action":"focusChanged","hasFocus":" false "})", "resignActive"},
        {R"({"action":"focusChanged","hasFocus":true})", std::nullopt},  // a JSON boolean is not the text
        {R"({"action":"focusChanged","hasFocus":"maybe"})", std::nullopt},
        {R"({"action":"somethingElse"})", std::nullopt},
    };
    for (const Case& c : cases) {
        std::string error;
        auto m = ParseNativeMessage(c.json, error);
        // Parsing must succeed even for actions without an event; only the mapping step decides
        // that they have none.
        ASSERT_TRUE(m) << c.json << ": " << error;
        EXPECT_EQ(AppStateEventOf(*m), c.event) << c.json;
    }
}

TEST(NativeMessage, MalformedMessagesAreRefusedWithAReason) {
    // 100 nested arrays, properly closed, so the text is valid JSON and only its depth can be the
    // reason for refusing it.
    std::string deep = std::string(100, '[') + std::string(100, ']');
    // In the last case the padding alone is as long as the limit, so the JSON around it takes the
    // message over.
    const std::pair<std::string, const char*> cases[] = {
        {"not json", "not JSON"},
        {"[1,2]", "not a JSON object"},
        {R"({"action":5})", "no text \"action\""},
        {R"({"other":"x"})", "no text \"action\""},
        {R"({"action":"a","x":)" + deep + "}", "deeper than"},
        {R"({"action":"a","pad":")" + std::string(kMaxNativeMessageBytes, 'x') + "\"}", "bytes, more than"},
    };
    for (auto& [json, reason] : cases) {
        std::string error;
        // Prints only the first 40 characters, because one of the cases is longer than the largest
        // message allowed.
        EXPECT_FALSE(ParseNativeMessage(json, error)) << json.substr(0, 40);
        // Looks for a part of the reason, so limits and sizes written into the text can change
        // without breaking the test.
        EXPECT_NE(error.find(reason), std::string::npos) << error;
    }
}

class InboundTest : public NativeManagerTest {
  protected:
    engine::lua::LuaFunction Function(const std::string& code) {
        // The code is an expression, so it is stored in a global to get its value onto the stack.
        // The next call overwrites that global, and the stack entry is popped below, so the
        // returned function must hold its own reference.
        state.DoString("__fn = " + code);
        lua_getglobal(state.Raw(), "__fn");
        auto fn = engine::lua::LuaFunction::FromStack(state.Raw(), -1);
        lua_pop(state.Raw(), 1);
        return fn;
    }
    std::string Global(const char* name) {
        lua_getglobal(state.Raw(), name);
        // The text is copied before the pop, after which Lua may free the string. A global that
        // was never set reads as <nil>, which differs from an empty string.
        std::string out = lua_isstring(state.Raw(), -1) ? lua_tostring(state.Raw(), -1) : "<nil>";
        lua_pop(state.Raw(), 1);
        return out;
    }
    // Belongs to the fixture and so outlives the NativeManager local to a test, which holds
    // functions of this state.
    engine::lua::LuaState state;
};

TEST_F(InboundTest, MessagesReachTheBridgeAndStateEventsTheStateFunction) {
    NativeManager n;
    n.Awake();
    // Both functions append with a semicolon, so the globals show the order and number of calls as
    // well as their content.
    n.RegLuaBridge(Function("function(d) raw = (raw or '') .. d .. ';' end"));
    n.SetAppStateCallFunc(Function("function(e) events = (events or '') .. e .. ';' end"));
    std::vector<std::string> native;
    n.AddAppStateReceived([&](const std::string& e) { native.push_back(e); });
    zeb::test::ConsoleCapture console;
    n.HandleNativeMessage(R"({"action":"onResume"})");
    n.HandleNativeMessage(R"({"action":"focusChanged","hasFocus":"True"})");
    n.HandleNativeMessage(R"({"action":"focusChanged","hasFocus":"false"})");
    // An action without an event still reaches the bridge function, but neither the state function
    // nor the native listener.
    n.HandleNativeMessage(R"({"action":"unknownThing"})");
    // Counted among the six messages received, yet it reaches no one: it is dropped with a log
    // line that gives the reason.
    n.HandleNativeMessage("{broken");
    n.HandleNativeMessage(R"({"action":"onPause"})");  // a bad message before it loses nothing
    EXPECT_EQ(Global("raw"), R"({"action":"onResume"};{"action":"focusChanged","hasFocus":"True"};)"
                             R"({"action":"focusChanged","hasFocus":"false"};{"action":"unknownThing"};)"
                             R"({"action":"onPause"};)");
    // Six messages make four events: the unknown action and the broken text add none, and both the
    // lost focus and the pause give resignActive.
    EXPECT_EQ(Global("events"), "enterForeground;becomeActive;resignActive;resignActive;");
    EXPECT_EQ(native,
              (std::vector<std::string>{"enterForeground", "becomeActive", "resignActive", "resignActive"}));
    EXPECT_EQ(console.Count("NativeMgr接受到bridge传来的data"), 6u);
    EXPECT_EQ(console.Count("dropped a bridge message (the message is not JSON"), 1u);
}

}  // namespace
}  // namespace ScriptKit
