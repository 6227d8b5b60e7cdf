// The timeline and animator bridges through the real host: clip entries
// grouped into calls, one call per start of a clip, unknown functions, and
// the animator checkers' enter and end callbacks.
#include <gtest/gtest.h>

#include "platform/anim/Animator.h"
#include "platform/anim/PlayableDirector.h"
#include "script/AnimatorManager.h"
#include "script/CallLuaPlayable.h"
#include "script/ScriptHostTest.h"

namespace {

using ZebFramework::AnimatorManager;
using ZebFramework::CallLuaPlayable;
using ZebFramework::CallLuaPlayableAsset;

using Calls = std::vector<std::vector<std::string>>;

// Runs the timeline and animator bridges against a real script host, apart from the first test,
// which needs only the asset. The animator tests register script callbacks for a target state, run
// frames and read what the callbacks wrote into the script table Heard. The timeline tests do the
// same with a clip whose arguments name script functions. Both fixtures must boot the host before
// they run script, and both free the controller or timeline only after the base TearDown has reset
// the world that points to it.
TEST(CallLuaPlayableAsset, GroupsEntriesIntoCalls) {
    struct Case {
        std::vector<std::string> args;
        Calls expected;
    };
    // An entry that contains "TimelineFunctions." opens a new call, even with a prefix such as
    // "Game.", and the entries after it are its arguments. Entries before the first function stay
    // in the first call, so "lead" comes ahead of the function name there. A list without a
    // function gives no calls at all.
    const std::vector<Case> cases = {
        {{"TimelineFunctions.A", "x", "y", "TimelineFunctions.B"},
         {{"TimelineFunctions.A", "x", "y"}, {"TimelineFunctions.B"}}},
        {{"x", "y"}, {}},
        {{}, {}},
        {{"lead", "TimelineFunctions.A", "1"}, {{"lead", "TimelineFunctions.A", "1"}}},
        {{"Game.TimelineFunctions.Go", "TimelineFunctions.Go"},
         {{"Game.TimelineFunctions.Go"}, {"TimelineFunctions.Go"}}},
    };
    // One asset serves all the cases, so groups left over from an earlier list would show up in
    // the next comparison.
    CallLuaPlayableAsset asset;
    for (const Case& c : cases) {
        asset.args = c.args;
        auto playable = asset.CreatePlayable(nullptr);
        EXPECT_EQ(static_cast<CallLuaPlayable&>(*playable).methodArgsList, c.expected);
        // Built again, it groups the same.
        EXPECT_EQ(static_cast<CallLuaPlayable&>(*asset.CreatePlayable(nullptr)).methodArgsList, c.expected);
    }
}

// Gives each test an object "Hero" with a small state machine. Record(what) makes a callback that
// writes its word followed by its arguments, so the text in Heard shows which callbacks ran, in
// which order and with what.
class AnimationBridge : public zebtest::ScriptHostTest {
  protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        Boot(R"(
            Heard = {}
            function Record(what) return function(...) Heard[#Heard + 1] = table.concat({what, ...}, " ") end end
            TimelineFunctions = {Say = function(...) Heard[#Heard + 1] = table.concat({"say", ...}, " ") end}
        )");
        // A waits; "go" leads to Target (0.1 s, one shot), which ends into B;
        // "skip" leads from A to B directly.
        engine::AnimatorControllerLayer base{"Base Layer", "A", 1, {}, {}};
        base.states = {{"A", "a", 1, 1, true}, {"Target", "t", 1, 0.1, false}, {"B", "b", 1, 1, true}};
        // Index 1 is Target in the list above, so the event must move along if the states are
        // reordered.
        base.states[1].events = {{0.5, "ReceiveEvent", "boom"}};
        // Each way out of A needs its own parameter, so the animator waits there until a test sets
        // one. Target has no condition and leaves when its clip has run once.
        base.transitions = {{"A", "Target", 0, -1, {{"go", engine::AnimatorConditionMode::If, 0}}},
                            {"A", "B", 0, -1, {{"skip", engine::AnimatorConditionMode::If, 0}}},
                            {"A", "B", 0, -1, {{"flag", engine::AnimatorConditionMode::If, 0}}},
                            {"Target", "B", 0, 1.0, {}}};
        controller = std::make_unique<engine::RuntimeAnimatorController>(
            "Hero",
            std::vector<engine::AnimatorControllerParameter>{
                {"go", engine::AnimatorControllerParameterType::Trigger},
                {"skip", engine::AnimatorControllerParameterType::Trigger},
                {"flag", engine::AnimatorControllerParameterType::Bool}},
            std::vector<engine::AnimatorControllerLayer>{base});
        animator = engine::GameObject::Create("Hero")->AddComponent<engine::Animator>();
        // The animator gets a plain pointer, while the fixture keeps ownership of the controller.
        animator->set_runtimeAnimatorController(controller.get());
        Run("Hero = GameObject.Find('Hero'):GetComponent('Animator'); X = ZebFramework.AnimatorExtension");
    }
    // The order matters: the base TearDown resets the world and its animators, and the controller
    // they point to may go only after that.
    void TearDown() override {
        animator = nullptr;
        ScriptHostTest::TearDown();
        controller.reset();
    }
    std::string Heard() { return Eval<std::string>("table.concat(Heard, ', ')"); }
    // Gives null once the manager holds no checker for this animator, which is how the tests see
    // that one was dropped.
    ZebFramework::AnimatorChecker* Checker() { return AnimatorManager::I()->Find(animator); }

    std::unique_ptr<engine::RuntimeAnimatorController> controller;
    engine::Animator* animator = nullptr;
};

TEST_F(AnimationBridge, SetTriggerOnTheCurrentStateCallsAtOnce) {
    // Puts the animator in Target beforehand. "enter" must then be heard from within SetTrigger
    // itself, as no frame runs before the check.
    animator->Play("Target");
    Run("X.SetTrigger(Hero, 'go', 'Base Layer.Target', Record('enter'), Record('end'))");
    EXPECT_EQ(Heard(), "enter");
    Frames(10);  // Target ends into B
    EXPECT_EQ(Heard(), "enter, end");
}

TEST_F(AnimationBridge, ThroughTheTargetCallsEnterThenEndAndDropsTheChecker) {
    Run("X.SetTrigger(Hero, 'go', 'Base Layer.Target', Record('enter'), Record('end'))");
    EXPECT_EQ(Heard(), "");
    // Frames run one at a time so the loop stops on the very frame that calls end. A longer run
    // would go past the moment when the checker still exists. The limit of 30 keeps a failure from
    // looping forever.
    int frames = 0;
    while (Heard() != "enter, end" && frames++ < 30) Frames(1);
    ASSERT_EQ(Heard(), "enter, end");
    EXPECT_NE(Checker(), nullptr) << "dropped at the next frame's check";
    Frames(1);
    EXPECT_EQ(Checker(), nullptr);
}

TEST_F(AnimationBridge, PastTheTargetCallsNothingAndKeepsTheChecker) {
    // "skip" goes from A straight to B. Target is never entered, so the checker goes on waiting
    // and neither callback runs.
    Run("X.SetTrigger(Hero, 'skip', 'Base Layer.Target', Record('enter'), Record('end'))");
    Frames(10);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("B"));
    EXPECT_EQ(Heard(), "");
    EXPECT_NE(Checker(), nullptr);
}

TEST_F(AnimationBridge, PlayThenTheEndOfTheStateCallsOnlyEnd) {
    Run("X.Play(Hero, 'Base Layer.Target', Record('end'))");
    // No frame has run yet, so Play must change the state at once.
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Target"));
    Frames(10);
    EXPECT_EQ(Heard(), "end");
}

TEST_F(AnimationBridge, ASecondRegistrationReplacesTheFirst) {
    // The trigger from the first call still moves the animator into Target. Setting the flag to
    // false opens no transition, so the second call changes only which callbacks are told.
    Run(R"(
        X.SetTrigger(Hero, 'go', 'Base Layer.Target', Record('first enter'), Record('first end'))
        X.SetBool(Hero, 'flag', false, 'Base Layer.Target', Record('second enter'), Record('second end'))
    )");
    Frames(10);
    EXPECT_EQ(Heard(), "second enter, second end");
    // Cleared callbacks: nothing more, and no checker left.
    Run("X.SetTrigger(Hero, 'go', 'Base Layer.Target', Record('third'), nil); X.ClearCallbacks(Hero)");
    // No frame runs in between, so ClearCallbacks itself must remove the checker.
    EXPECT_EQ(Checker(), nullptr);
}

TEST_F(AnimationBridge, ATargetWithoutItsLayerPrefixNeverMatches) {
    // The target is compared with the full path including the layer, as in "Base Layer.Target".
    // The short name works for IsName below but not here.
    Run("X.SetTrigger(Hero, 'go', 'Target', Record('enter'), Record('end'))");
    Frames(10);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("B")) << "the animator went through Target";
    EXPECT_EQ(Heard(), "");
    ASSERT_NE(Checker(), nullptr);
    engine::Destroy(animator->gameObject());
    // The test looks at checkerPools directly, because Checker() would search with the pointer of
    // an animator that is being destroyed.
    auto* manager = AnimatorManager::I();
    Frames(2);
    EXPECT_TRUE(manager->checkerPools.empty()) << "a destroyed animator's checker goes";
}

TEST_F(AnimationBridge, AnimationEventsReachTheListener) {
    // The second listener replaces the first, so only "event" is heard, followed by the string
    // that the clip's event carries.
    Run("X.AddEventListener(Hero, Record('first')); X.AddEventListener(Hero, Record('event'))");
    Run("X.Play(Hero, 'Base Layer.Target', nil)");
    Frames(5);
    EXPECT_EQ(Heard(), "event boom");
}

// Prepares a director with one clip that makes two calls. The first names a function that does not
// exist, so the tests also show that the second still runs.
class TimelineBridge : public zebtest::ScriptHostTest {
  protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        Boot(R"(
            Heard = {}
            TimelineFunctions = {Say = function(...) Heard[#Heard + 1] = table.concat({"say", ...}, " ") end}
        )");
        auto asset = std::make_shared<CallLuaPlayableAsset>();
        asset->args = {"TimelineFunctions.Missing", "x", "TimelineFunctions.Say", "hello", "world"};
        engine::TrackAsset track{"Calls", "PlayableTrack", false, {{"Call", 0.5, 0.5, "", 0, 0, asset}}};
        timeline = std::make_unique<engine::TimelineAsset>("Intro", std::vector<engine::TrackAsset>{track});
        director = engine::GameObject::Create("Director")->AddComponent<engine::PlayableDirector>();
        // Keeps the director still until a test plays it, so calls are counted from a known start.
        director->playOnAwake = false;
        director->extrapolationMode = engine::DirectorWrapMode::Hold;
        director->set_playableAsset(timeline.get());
    }
    void TearDown() override {
        ScriptHostTest::TearDown();
        timeline.reset();
    }
    std::string Heard() { return Eval<std::string>("table.concat(Heard, ', ')"); }
    std::unique_ptr<engine::TimelineAsset> timeline;
    engine::PlayableDirector* director = nullptr;
};

TEST_F(TimelineBridge, CallsOncePerStartAndNamesAnUnknownFunction) {
    auto log = RecordLog();
    director->Play();
    // The clip starts at 0.5, so advancing to 0.6 enters it and makes its calls.
    director->Advance(0.6f);
    EXPECT_EQ(Heard(), "say hello world");
    EXPECT_EQ(zebtest::CountRecords(*log, "LuaFunction无法识别！！检查method！TimelineFunctions.Missing"),
              1u);
    director->Play();  // already playing
    // The head is now at 0.7, still inside the clip. A second Play while playing must not count as
    // a new start.
    director->Advance(0.1f);
    EXPECT_EQ(Heard(), "say hello world");
    director->Pause();
    director->Play();  // a new start of the clip
    EXPECT_EQ(Heard(), "say hello world, say hello world");

    // The behaviour itself calls once per start, whoever tells it to play.
    Run("Heard = {}");
    // Builds the behaviour straight from the clip's asset, with no director involved, so the
    // once-per-start rule is tested on its own.
    auto playable = timeline->GetOutputTracks()[0].clips[0].playable->CreatePlayable(nullptr);
    playable->OnBehaviourPlay({});
    playable->OnBehaviourPlay({});
    EXPECT_EQ(Heard(), "say hello world");
    // The pause arms the behaviour again. Without it the second play in a row was ignored.
    playable->OnBehaviourPause({});
    playable->OnBehaviourPlay({});
    EXPECT_EQ(Heard(), "say hello world, say hello world");
}

TEST_F(TimelineBridge, ScriptsPlayALoadedKindOfClip) {
    Run(R"(
        local asset = ZebFramework.CallLuaPlayableAsset.New()
        asset.args = {"TimelineFunctions.Say", "from", "script"}
        Probe = asset
    )");
    EXPECT_EQ(Eval<std::string>("table.concat(Probe.args, ' ')"), "TimelineFunctions.Say from script");
    // The director still has the timeline from SetUp. Probe only shows that a script can create
    // the asset and read its args back, so "from script" is not heard.
    Run("D = GameObject.Find('Director'):GetComponent('PlayableDirector'); D:Play()");
    Frames(40);  // the frame loop moves the head
    EXPECT_EQ(Heard(), "say hello world");
    EXPECT_EQ(director->state(), engine::PlayState::Playing);
}

}  // namespace
