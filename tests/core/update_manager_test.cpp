// The frame update task lists: one entry per behaviour, live-read passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/UpdateManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "support/ConsoleCapture.h"

namespace {

using ZebFramework::UpdateManager;

// One log for all probes, with entries such as late:a, so the order across probes and passes can
// be read from it. SetUp clears it.
std::vector<std::string> g_ticks;

// A behaviour that ticks through the lists and removes itself when destroyed.
class TickProbe : public engine::Behaviour, public ZebFramework::IManagerTick {
  public:
    std::string id;
    // When this is null, OnDestroy leaves the lists alone; one test clears it on purpose.
    engine::Ref<UpdateManager> manager;
    // Called after the tick has been recorded, so a probe that throws or destroys itself here
    // still shows up in the log.
    std::function<void(TickProbe&)> onLate;

    void ManagerUpdate() override { g_ticks.push_back("update:" + id); }
    void ManagerFixedUpdate() override { g_ticks.push_back("fixed:" + id); }
    void ManagerLateUpdate() override {
        g_ticks.push_back("late:" + id);
        if (onLate) onLate(*this);
    }
    void OnDestroy() override {
        if (!manager) return;
        // Leaves all three lists without knowing which ones it joined; removing a task that is not
        // listed does nothing.
        manager->RemoveUpdateTask(this);
        manager->RemoveFixedUpdateTask(this);
        manager->RemoveLateUpdateTask(this);
    }
};

class UpdateManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_ticks.clear();
        world().Reset();
        world().SetClock({60});
        host = engine::GameObject::Create("GameManager");
        manager = host->AddComponent<UpdateManager>();
    }
    void TearDown() override { world().Reset(); }
    static engine::World& world() { return engine::World::Instance(); }

    // Only creates the probe and ties it to the manager. Each test adds it to the lists it needs.
    TickProbe* Probe(const std::string& id) {
        auto* p = engine::GameObject::Create(id)->AddComponent<TickProbe>();
        p->id = id;
        p->manager = engine::Ref<UpdateManager>(manager);
        return p;
    }
    // Keeps the late entries in order and cuts off the five characters of the prefix, so late:a
    // becomes a.
    std::vector<std::string> LateTicks() const {
        std::vector<std::string> out;
        for (auto& t : g_ticks)
            if (t.starts_with("late:")) out.push_back(t.substr(5));
        return out;
    }

    engine::GameObject* host = nullptr;
    UpdateManager* manager = nullptr;
};

TEST_F(UpdateManagerTest, OneEntryPerBehaviourInInsertionOrder) {
    auto* a = Probe("a");
    auto* b = Probe("b");
    auto* c = Probe("c");
    manager->AddLateUpdateTask(b);
    manager->AddLateUpdateTask(a);
    // Adding b again neither doubles its entry nor moves it: the list stays b, a and then takes c.
    manager->AddLateUpdateTask(b);
    manager->AddLateUpdateTask(c);
    // This probe was never added; removing it must leave the others as they are.
    manager->RemoveLateUpdateTask(Probe("unlisted"));
    EXPECT_EQ(manager->LateUpdateTasks(), (std::vector<ZebFramework::IManagerTick*>{b, a, c}));
    world().Frame();
    EXPECT_EQ(LateTicks(), (std::vector<std::string>{"b", "a", "c"}));
}

TEST_F(UpdateManagerTest, EachListHasItsOwnTick) {
    auto* a = Probe("a");
    auto* b = Probe("b");
    manager->AddUpdateTask(a);
    manager->AddFixedUpdateTask(b);
    for (int i = 0; i < 6; ++i) world().Frame();  // 0.1 s at 60 fps: several 0.02 s physics steps
    auto count = [](const std::string& tick) { return std::count(g_ticks.begin(), g_ticks.end(), tick); };
    EXPECT_EQ(count("update:a"), 6);
    // 0.1 s holds about five steps of 0.02 s. The lower bound of 3 leaves room for how the steps
    // fall on the frames.
    EXPECT_GE(count("fixed:b"), 3);
    // Counts cannot be negative, so a sum of 0 means that each of the four is 0.
    EXPECT_EQ(count("fixed:a") + count("update:b") + count("late:a") + count("late:b"), 0);
}

TEST_F(UpdateManagerTest, ABehaviourThatDestroysItselfMakesTheNextOneWaitAFrame) {
    auto* a = Probe("a");
    auto* b = Probe("b");
    auto* c = Probe("c");
    for (auto* p : {a, b, c}) manager->AddLateUpdateTask(p);
    // Destroying the object runs OnDestroy inside the tick, so a leaves the list in the middle of
    // the pass. b slides from index 1 to 0 and c from 2 to 1; the pass goes on with index 1, which
    // is now c.
    a->onLate = [](TickProbe& self) { engine::DestroyImmediate(self.gameObject()); };
    world().Frame();
    EXPECT_EQ(LateTicks(), (std::vector<std::string>{"a", "c"}));
    g_ticks.clear();
    world().Frame();
    // With the list now b, c and nothing leaving it, b gets its turn again.
    EXPECT_EQ(LateTicks(), (std::vector<std::string>{"b", "c"}));
}

TEST_F(UpdateManagerTest, ABehaviourAddedDuringAPassIsTickedInThatPass) {
    auto* a = Probe("a");
    auto* late = Probe("late-comer");
    manager->AddLateUpdateTask(a);
    // The pass reads the list as it is at each step, not a copy from its start, so the entry
    // appended at index 1 is still reached.
    a->onLate = [&](TickProbe&) { manager->AddLateUpdateTask(late); };
    world().Frame();
    EXPECT_EQ(LateTicks(), (std::vector<std::string>{"a", "late-comer"}));
}

TEST_F(UpdateManagerTest, AFailingTickEndsThatListsPassOnly) {
    zeb::test::ConsoleCapture console;
    auto* a = Probe("a");
    auto* b = Probe("b");
    manager->AddLateUpdateTask(a);
    manager->AddLateUpdateTask(b);
    // b stands in two lists, so its missing late tick can be told apart from its update tick,
    // which must still come.
    manager->AddUpdateTask(b);
    a->onLate = [](TickProbe&) { throw std::runtime_error("script error in LateUpdate"); };
    world().Frame();
    EXPECT_EQ(LateTicks(), (std::vector<std::string>{"a"}));
    EXPECT_EQ(std::count(g_ticks.begin(), g_ticks.end(), "update:b"), 1);
    // The exception is logged once and does not leave Frame, or the test would have ended there.
    EXPECT_EQ(console.Count("script error in LateUpdate", engine::LogType::Exception), 1u);
}

TEST_F(UpdateManagerTest, ADestroyedBehaviourThatForgotToLeaveIsSkipped) {
    auto* a = Probe("a");
    auto* b = Probe("b");
    a->manager = nullptr;  // will not remove itself
    manager->AddLateUpdateTask(a);
    manager->AddLateUpdateTask(b);
    // With its manager cleared, the probe's OnDestroy returns early, and the list is left with an
    // entry for an object that is gone.
    engine::DestroyImmediate(a->gameObject());
    world().Frame();
    EXPECT_EQ(LateTicks(), (std::vector<std::string>{"b"}));
    // The entry of the destroyed probe is not only skipped: by the end of the frame it has left
    // the list, and only b remains.
    EXPECT_EQ(manager->LateUpdateTasks().size(), 1u);
}

}  // namespace
