// The engine core's contracts that the framework leans on: callback order,
// references after destruction, routines across frames, the fixed step.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

using namespace engine;

namespace {

// Runs the World frame by frame and compares what components, routines and hooks recorded with the
// order expected. Recorder appends each callback to this shared list, which the fixture clears
// before each test and some tests clear again to drop the setup events. Routines and hooks write
// to a log local to their test instead. The clock gives every frame a fixed length, so frame
// numbers and elapsed times can be worked out exactly; the first frame after a reset adds no time.
std::vector<std::string> g_events;

class Recorder : public Behaviour {
  public:
    // Read when an event is recorded. AddComponent already runs Awake and OnEnable on an active
    // object, so a name set afterwards shows only in later events.
    std::string tagName = "r";
    void Awake() override { g_events.push_back(tagName + ".Awake"); }
    void OnEnable() override { g_events.push_back(tagName + ".OnEnable"); }
    void Start() override { g_events.push_back(tagName + ".Start"); }
    void FixedUpdate() override { g_events.push_back(tagName + ".FixedUpdate"); }
    void Update() override { g_events.push_back(tagName + ".Update"); }
    void LateUpdate() override { g_events.push_back(tagName + ".LateUpdate"); }
    void OnGUI() override { g_events.push_back(tagName + ".OnGUI"); }
    void OnDisable() override { g_events.push_back(tagName + ".OnDisable"); }
    void OnDestroy() override { g_events.push_back(tagName + ".OnDestroy"); }
};

class Thrower : public Behaviour {
  public:
    void Update() override { throw std::runtime_error("boom in Update"); }
};

// What a script error looks like to the engine: it carries its own trace.
class TracedThrower : public Behaviour {
  public:
    // Throws in a later phase than Thrower does, which fixes the order in which the two errors are
    // reported.
    void LateUpdate() override {
        throw TracedError("Assets/Lua/Game.lua:3: script broke",
                          "stack traceback:\n\tAssets/Lua/Game.lua:3: in main chunk");
    }
};

class WorldTest : public ::testing::Test {
  protected:
    // The list is cleared last, so anything the reset itself causes to be recorded is gone too.
    // Frame and fixed step are both 20 ms, which gives one FixedUpdate for each frame that adds
    // time.
    void SetUp() override {
        World::Instance().Reset();
        World::Instance().SetClock({50});  // 20 ms frames
        Time::set_fixedDeltaTime(0.02f);
        g_events.clear();
    }
    void TearDown() override { World::Instance().Reset(); }
};

TEST_F(WorldTest, CallbacksRunInFrameOrder) {
    GameObject* go = GameObject::Create("A");
    go->AddComponent<Recorder>();
    EXPECT_EQ(g_events, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
    g_events.clear();
    World::Instance().Frame();  // first frame: no time has passed, so no fixed step
    World::Instance().Frame();
    EXPECT_EQ(g_events, (std::vector<std::string>{"r.Start", "r.Update", "r.LateUpdate", "r.OnGUI",
                                                  "r.FixedUpdate", "r.Update", "r.LateUpdate", "r.OnGUI"}));
    g_events.clear();
    Destroy(go);
    EXPECT_TRUE(g_events.empty()) << "Destroy is deferred to the end of the frame";
    World::Instance().Frame();
    // The last frame still runs its callbacks first, so only the end of the list is checked:
    // OnDisable, then OnDestroy.
    EXPECT_EQ(g_events.back(), "r.OnDestroy");
    EXPECT_EQ(g_events[g_events.size() - 2], "r.OnDisable");
}

TEST_F(WorldTest, InactiveObjectsAwakeOnActivation) {
    GameObject* go = GameObject::Create("A");
    go->SetActive(false);
    // On an inactive object AddComponent holds back Awake and OnEnable; SetActive(true) then runs
    // both before it returns, without a frame.
    auto* r = go->AddComponent<Recorder>();
    EXPECT_TRUE(g_events.empty());
    World::Instance().Frame();
    EXPECT_TRUE(g_events.empty()) << "no Start or Update while inactive";
    go->SetActive(true);
    EXPECT_EQ(g_events, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
    r->set_enabled(false);
    EXPECT_EQ(g_events.back(), "r.OnDisable");
}

TEST_F(WorldTest, RefReadsNullAfterDestroy) {
    GameObject* go = GameObject::Create("A");
    auto* r = go->AddComponent<Recorder>();
    Ref<GameObject> goRef(go);
    Ref<Recorder> compRef(r);
    Ref<Transform> tRef(go->transform());
    Destroy(go);
    EXPECT_TRUE(goRef) << "still alive until the end of the frame";
    // From here on go and r dangle and only the Refs may be used. The component and the transform
    // die with their object.
    World::Instance().Frame();
    EXPECT_FALSE(goRef);
    EXPECT_FALSE(compRef);
    EXPECT_FALSE(tRef);
    EXPECT_TRUE(goRef == nullptr);
    EXPECT_EQ(GameObject::Find("A"), nullptr);
}

TEST_F(WorldTest, DestroyingAParentDestroysItsChildren) {
    GameObject* parent = GameObject::Create("P");
    GameObject* child = GameObject::Create("C");
    child->transform()->SetParent(parent->transform());
    child->AddComponent<Recorder>()->tagName = "child";
    Ref<GameObject> childRef(child);
    // Takes effect before it returns, so the child's reference can be checked without running a
    // frame.
    DestroyImmediate(parent);
    EXPECT_FALSE(childRef);
    EXPECT_NE(std::find(g_events.begin(), g_events.end(), "child.OnDestroy"), g_events.end());
}

TEST_F(WorldTest, ExceptionInCallbackIsReportedAndLoopGoesOn) {
    std::vector<std::string> exceptions, traces;
    auto id =
        LogStream::Instance().Subscribe([&](const std::string& msg, const std::string& trace, LogType type) {
            // Other log types are skipped, so exceptions and traces stay matched index by index.
            if (type != LogType::Exception) return;
            exceptions.push_back(msg);
            traces.push_back(trace);
        });
    LogStream::Instance().SetConsoleEnabled(false);
    GameObject* go = GameObject::Create("A");
    go->AddComponent<Thrower>();
    go->AddComponent<TracedThrower>();
    // Added after both throwing components, so its Update in the list shows that an exception ends
    // only the callback that threw it.
    go->AddComponent<Recorder>();
    g_events.clear();
    World::Instance().Frame();
    // Done before the first ASSERT, which may leave the test early: the subscriber refers to local
    // vectors, and the console must be switched on again.
    LogStream::Instance().Unsubscribe(id);
    LogStream::Instance().SetConsoleEnabled(true);
    ASSERT_EQ(exceptions.size(), 2u);
    EXPECT_NE(exceptions[0].find("boom in Update"), std::string::npos);
    EXPECT_NE(std::find(g_events.begin(), g_events.end(), "r.Update"), g_events.end());
    // An error with its own trace is reported with that trace, not the reporter's native stack.
    EXPECT_NE(exceptions[1].find("script broke\n(in LateUpdate of"), std::string::npos) << exceptions[1];
    EXPECT_EQ(traces[1], "stack traceback:\n\tAssets/Lua/Game.lua:3: in main chunk");
}

TEST_F(WorldTest, FixedStepRunsOncePerStepOfElapsedTime) {
    World::Instance().SetClock({25});  // 40 ms frames: two 20 ms steps each
    GameObject* go = GameObject::Create("A");
    go->AddComponent<Recorder>();
    for (int i = 0; i < 6; ++i) World::Instance().Frame();
    long fixed = std::count(g_events.begin(), g_events.end(), "r.FixedUpdate");
    EXPECT_EQ(fixed, 10);  // 5 frames of 40 ms after the first
    EXPECT_NEAR(Time::time(), 0.2f, 1e-4);
    // The first frame counts here although it added no time: six frames, but 5 x 0.04 = 0.2 s.
    EXPECT_EQ(Time::frameCount(), 6);
}

// The log is held by reference across every suspension, so it must outlive the routine. The
// operation is passed by value, so the routine keeps its own share of it.
Routine Steps(std::vector<std::string>& log, AsyncOperationPtr op) {
    log.push_back("start@" + std::to_string(Time::frameCount()));
    co_await NextFrame{};
    log.push_back("next@" + std::to_string(Time::frameCount()));
    co_await Seconds{0.1f};
    log.push_back("seconds@" + std::to_string(Time::frameCount()));
    co_await op;
    log.push_back("op@" + std::to_string(Time::frameCount()));
    co_await EndOfFrame{};
    log.push_back("end@" + std::to_string(Time::frameCount()));
}

TEST_F(WorldTest, RoutinesResumeAcrossFrames) {
    GameObject* go = GameObject::Create("A");
    auto* r = go->AddComponent<Recorder>();
    std::vector<std::string> log;
    auto op = std::make_shared<ManualOperation>();
    World::Instance().Frame();  // frame 1
    // The routine runs up to its first co_await inside this call, hence "start@1" before another
    // frame.
    r->StartCoroutine(Steps(log, op));
    EXPECT_EQ(log, (std::vector<std::string>{"start@1"}));
    for (int i = 0; i < 10; ++i) World::Instance().Frame();
    op->Complete();
    World::Instance().Frame();
    // Frame n is at (n - 1) x 0.02 s. The wait of 0.1 s starts in frame 2 at 0.02 s and is over at
    // 0.12 s, in frame 7. The loop ends with frame 11, so the completed operation is noticed in
    // frame 12, and the end of that same frame resumes the routine once more.
    EXPECT_EQ(log, (std::vector<std::string>{"start@1", "next@2", "seconds@7", "op@12", "end@12"}));
}

// Never returns by itself, so the count stops rising only when the engine stops the routine.
Routine Forever(int& ticks) {
    for (;;) {
        ++ticks;
        co_await NextFrame{};
    }
}

TEST_F(WorldTest, RoutinesStopWithTheirComponentAndOnDeactivation) {
    GameObject* go = GameObject::Create("A");
    auto* r = go->AddComponent<Recorder>();
    int ticks = 0;
    r->StartCoroutine(Forever(ticks));
    World::Instance().Frame();
    World::Instance().Frame();
    // One tick when started and one for each of the two frames.
    EXPECT_EQ(ticks, 3);
    go->SetActive(false);
    World::Instance().Frame();
    EXPECT_EQ(ticks, 3);
    go->SetActive(true);
    // Activation does not revive the stopped routine, so a new one is started and makes the count
    // 4. Destroy is deferred, so the next frame still adds the fifth tick and the one after adds
    // none.
    r->StartCoroutine(Forever(ticks));
    Destroy(r);
    World::Instance().Frame();
    World::Instance().Frame();
    EXPECT_EQ(ticks, 5);  // once at start, once in the frame of the Destroy
}

Routine Child(std::vector<std::string>& log) {
    co_await NextFrame{};
    log.push_back("child done");
}

// Writes nothing before the await, so "parent resumed" coming second shows that it waited for the
// child to finish.
Routine Parent(std::vector<std::string>& log) {
    co_await Child(log);
    log.push_back("parent resumed");
}

TEST_F(WorldTest, AwaitingARoutineResumesWhenItEnds) {
    auto* r = GameObject::Create("A")->AddComponent<Recorder>();
    std::vector<std::string> log;
    World::Instance().Frame();
    r->StartCoroutine(Parent(log));
    World::Instance().Frame();
    World::Instance().Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"child done", "parent resumed"}));
}

// Phase hooks: a hook may add hooks (they run from the next pass), remove
// itself or a later hook of the same pass (neither runs again), and throw
// (the others still run); a reset keeps only the system hooks.
TEST_F(WorldTest, PhaseHooksMayChangeTheListWhileItRuns) {
    World& world = World::Instance();
    std::vector<std::string> log;
    // Both ids are captured by reference because the hook is built before they are assigned; they
    // hold their real values by the time a frame runs it.
    World::HookId self = 0, later = 0;
    self = world.AddPhaseHook(FramePhase::AfterUpdate, [&] {
        log.push_back("self");
        // The rest of the body still uses this lambda's captures, so the pass has to keep the
        // callable alive until it returns, even though it is off the list.
        world.RemovePhaseHook(self);
        world.RemovePhaseHook(later);
        // Enough hooks to grow the list while this one runs.
        for (int i = 0; i < 100; ++i)
            world.AddPhaseHook(FramePhase::AfterUpdate, [&log, i] {
                // Only the first of the hundred writes, so the log gains one entry per pass.
                if (i == 0) log.push_back("added");
            });
    });
    // Registered ahead of the hundred hooks, so "added" in the second frame shows that the pass
    // goes on after this throws.
    world.AddPhaseHook(FramePhase::AfterUpdate, [] { throw std::runtime_error("hook fails"); });
    later = world.AddPhaseHook(FramePhase::AfterUpdate, [&] { log.push_back("later"); });
    world.AddSystemHook(FramePhase::EndOfFrame, [&] { log.push_back("system"); });
    world.Frame();
    // "later" was removed before its turn, and the new hooks wait for the next pass.
    EXPECT_EQ(log, (std::vector<std::string>{"self", "system"}));
    log.clear();
    world.Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"added", "system"}));
    world.Reset();
    log.clear();
    world.Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"system"}));
}

}  // namespace
