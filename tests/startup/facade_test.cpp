// The facade's registry and the controller's command/observer rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Base.h"
#include "core/Controller.h"
#include "core/Facade.h"
#include "core/Names.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "script/LuaManager.h"
#include "startup/Commands.h"

namespace {

// Checks how messages reach commands and views, and how managers are added, found and removed.
// Commands and observers append a line to one shared log, which a test compares as a whole to
// prove both who ran and in what order. The controller and the facade are singletons, so each test
// starts from a reset world with a fresh GameManager object, and the views it registered are taken
// out again by hand.
std::vector<std::string> g_log;

class CountingCommand : public ControllerCommand {
  public:
    void Execute(const IMessage& m) override {
        g_log.push_back("cmd:" + m.Name() + ":" + m.Body().ToString());
    }
};

class Observer : public IView {
  public:
    std::string name;
    void OnMessage(const IMessage& m) override { g_log.push_back(name + ":" + m.Name()); }
};

// Records which managers the registry holds while it is being created.
class ProbeManager : public Manager {
  public:
    // One entry per manager created, shared by both probe types because it is a static of their
    // base. It outlives a test, so a test clears it before adding managers.
    static inline std::vector<std::vector<std::string>> seen;
    void Awake() override { seen.push_back(facade()->ManagerNames()); }
};
class ProbeA : public ProbeManager {};
class ProbeB : public ProbeManager {};

class FacadeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::World::Instance().Reset();
        // The facade hangs its managers on this object; without it AddManager throws, as the last
        // test shows.
        engine::GameObject::Create("GameManager");
        g_log.clear();
    }
    void TearDown() override { engine::World::Instance().Reset(); }
};

TEST_F(FacadeTest, CommandWinsOverObserversAndRunsFreshEachTime) {
    IController& c = Controller::Instance();
    Observer a;
    a.name = "a";
    c.RegisterViewCommand(&a, {"T.Shared", "T.OnlyView"});
    // The name now has both a command and an observer. Only the command may run, so the observer's
    // line for T.Shared is missing from the first log and appears once the command is removed.
    c.RegisterCommand("T.Shared", CommandType<CountingCommand>());
    c.ExecuteCommand(Message("T.Shared", MessageBody("x")));
    c.ExecuteCommand(Message("T.OnlyView"));
    EXPECT_EQ(g_log, (std::vector<std::string>{"cmd:T.Shared:x", "a:T.OnlyView"}));
    c.RemoveCommand("T.Shared");
    g_log.clear();
    c.ExecuteCommand(Message("T.Shared"));
    EXPECT_EQ(g_log, (std::vector<std::string>{"a:T.Shared"}));
    // The view lives on this test's stack while the controller outlives it, so its pointer has to
    // be taken out before the function returns.
    static_cast<Controller&>(c).ForgetView(&a);
}

TEST_F(FacadeTest, ViewCommandListsHaveNoDuplicatesAndSurviveEmptying) {
    auto& c = static_cast<Controller&>(Controller::Instance());
    Observer v;
    c.RegisterViewCommand(&v, {"A", "B"});
    // B and A are already listed, so only C is appended and the first order stays: A, B, C.
    c.RegisterViewCommand(&v, {"B", "C", "A"});
    EXPECT_EQ(c.ObservedNames(&v), (std::vector<std::string>{"A", "B", "C"}));
    c.RemoveViewCommand(&v, {"A", "B", "C"});
    // A view with an empty list is still known to the controller; only ForgetView drops it.
    EXPECT_TRUE(c.HasObserver(&v));
    EXPECT_TRUE(c.ObservedNames(&v).empty());
    c.ForgetView(&v);
}

TEST_F(FacadeTest, MessageTextForm) {
    EXPECT_EQ(Message("N").ToString(), "Notification Name: N\nBody:null\nType:null");
    EXPECT_EQ(Message("N", MessageBody("b"), "t").ToString(), "Notification Name: N\nBody:b\nType:t");
}

TEST_F(FacadeTest, EachManagerSeesOnlyEarlierOnesWhileCreated) {
    AppFacade& f = AppFacade::Instance();
    ProbeManager::seen.clear();
    EXPECT_EQ(f.AddManager<ProbeA>("T.ProbeA"), nullptr) << "a new manager is created and nothing returned";
    f.AddManager<ProbeB>("T.ProbeB");
    ASSERT_EQ(ProbeManager::seen.size(), 2u);
    auto has = [](const std::vector<std::string>& v, const char* n) {
        return std::find(v.begin(), v.end(), n) != v.end();
    };
    // Awake runs before the new manager is entered in the registry, so a manager does not find
    // itself there, while ProbeB already finds ProbeA.
    EXPECT_FALSE(has(ProbeManager::seen[0], "T.ProbeA"));
    EXPECT_TRUE(has(ProbeManager::seen[1], "T.ProbeA"));
    EXPECT_FALSE(has(ProbeManager::seen[1], "T.ProbeB"));
    // A second AddManager returns the registered one and creates nothing.
    ProbeA* existing = f.GetManager<ProbeA>("T.ProbeA");
    EXPECT_EQ(f.AddManager<ProbeA>("T.ProbeA"), existing);
    EXPECT_EQ(ProbeManager::seen.size(), 2u);
    // A name registered with another type is an error, whereas an unknown name just gives null.
    EXPECT_THROW(f.GetManager<ProbeB>("T.ProbeA"), std::runtime_error);
    EXPECT_EQ(f.GetManager<ProbeA>("T.Missing"), nullptr);
}

TEST_F(FacadeTest, AccessorCacheIsDroppedAfterRemoveManager) {
    AppFacade& f = AppFacade::Instance();
    f.AddManager<ScriptKit::LuaManager>(ScriptKit::ManagerName::Lua);
    auto* base = engine::GameObject::Find("GameManager")->AddComponent<Manager>();
    // This first read fills the component's cached pointer. Without it, the null after removal
    // would not show that the cache was dropped.
    ASSERT_NE(base->LuaManager(), nullptr);
    f.RemoveManager(ScriptKit::ManagerName::Lua);
    engine::World::Instance().Frame();  // the component is destroyed at the end of the frame
    EXPECT_EQ(base->LuaManager(), nullptr);
    f.RemoveManager("T.NeverRegistered");
}

TEST_F(FacadeTest, AddManagerWithoutHostIsAClearError) {
    engine::World::Instance().Reset();
    EXPECT_THROW(AppFacade::Instance().AddManager<ProbeA>("T.NoHost"), std::runtime_error);
}

}  // namespace
