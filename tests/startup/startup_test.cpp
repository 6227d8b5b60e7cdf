// The start-up sequence: the fourteen managers in order, one-shot StartUp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Facade.h"
#include "core/Names.h"
#include "managers/TimerManager.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "startup/Boot.h"
#include "startup/GameManager.h"
#include "support/TestEnvironment.h"

namespace {

// Boots the sample application inside the engine world and checks what start-up leaves behind. A
// log subscriber turns registration messages into a list of names, so order, completeness and
// duplicates are all checked by one vector comparison. The facade is then queried for the same
// names, and each manager must be a component on the one "GameManager" object. A second StartUp
// call must add nothing to the list.
TEST(StartUp, RegistersFourteenManagersInOrderOnce) {
    zebtest::ConfigureSampleApplication("startup");
    std::vector<std::string> registered;
    // Subscribed before the scene loads, so no registration message is missed. The handler writes
    // to a local vector by reference and has to be unsubscribed before that vector goes away.
    auto id = engine::LogStream::Instance().Subscribe(
        [&](const std::string& m, const std::string&, engine::LogType) {
            const std::string prefix = "Manager registered: ";
            // rfind with position 0 matches only at the start of the message: "Manager registered:
            // LuaManager" yields "LuaManager".
            if (m.rfind(prefix, 0) == 0) registered.push_back(m.substr(prefix.size()));
        });
    auto& world = engine::World::Instance();
    world.Reset();
    world.SetClock({30});
    ScriptKit::InstallFramework();
    world.scenes().AddBuildScene("Main", ScriptKit::BuildStartScene);
    world.scenes().LoadScene("Main");
    // Runs at most three frames and stops as soon as initialisation is reported; the check of the
    // flag below tells success from running out of frames.
    for (int i = 0; i < 3 && !ScriptKit::GameManager::initialize; ++i) world.Frame();

    const std::vector<std::string> expected = {
        "MultiThreadManager",   "SceneManager",  "ResourceManager",   "UpdateManager", "NativeManager",
        "VersionUpdateManager", "LuaManager",    "PanelManager",      "SoundManager",  "TimeManager",
        "NetworkManager",       "ThreadManager", "ObjectPoolManager", "GameManager"};
    EXPECT_EQ(registered, expected);
    EXPECT_TRUE(ScriptKit::GameManager::initialize);
    AppFacade& f = AppFacade::Instance();
    engine::GameObject* host = engine::GameObject::Find("GameManager");
    ASSERT_NE(host, nullptr);
    for (auto& name : expected) {
        auto* m = dynamic_cast<engine::Component*>(f.GetManagerObject(name));
        ASSERT_NE(m, nullptr) << name;
        EXPECT_EQ(m->gameObject(), host) << name;
    }
    // The lookup key is "TimeManager" although the class is TimerManager, so the class name must
    // find nothing.
    EXPECT_EQ(f.GetManagerObject("TimerManager"), nullptr);
    EXPECT_NE(f.GetManager<ScriptKit::TimerManager>("TimeManager"), nullptr);
    EXPECT_TRUE(f.HasCommand(NotiConst::DISPATCH_MESSAGE));
    EXPECT_FALSE(f.HasCommand(NotiConst::START_UP));
    EXPECT_EQ(host->scene(), world.scenes().DontDestroyOnLoadScene());

    // Emptied so that whatever appears afterwards can only come from the second StartUp.
    registered.clear();
    f.StartUp();  // "StartUp" was removed: nothing runs again
    EXPECT_TRUE(registered.empty());
    engine::LogStream::Instance().Unsubscribe(id);
    world.Reset();
}

}  // namespace
