/*
 * Drives Animator components with controllers built in code and checks the states, events, log
 * lines and behaviour callbacks that result. A test hands a controller to the animator by raw
 * pointer, picks states through parameters, Play or a cross-fade, and then moves time itself with
 * Advance, so the step sizes decide exactly which exit times, loop ends and events are crossed.
 * The World is a shared singleton, so it is reset before objects are created and again at the end;
 * component pointers from before a reset must not be used after it.
 */
#include <gtest/gtest.h>

#include "platform/anim/Animator.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

using namespace engine;

namespace {

// Builds one layer in which speed moves between Idle and Walk around 0.1 and the jump trigger
// leads to Jump. The transition with an empty source name applies whatever state is current: the
// test takes it from Walk. An exit time of -1 means the conditions alone decide, while Jump
// returns to Idle on exit time 1.0 with no condition.
std::unique_ptr<RuntimeAnimatorController> WalkController() {
    AnimatorControllerLayer base;
    base.name = "Base Layer";
    base.defaultState = "Idle";
    base.states = {
        {"Idle", "idle", 1, 1, true}, {"Walk", "walk", 1, 0.5, true}, {"Jump", "jump", 1, 1, false}};
    base.transitions = {
        {"Idle", "Walk", 0, -1, {{"speed", AnimatorConditionMode::Greater, 0.1}}},
        {"Walk", "Idle", 0, -1, {{"speed", AnimatorConditionMode::Less, 0.1}}},
        {"", "Jump", 0.2, -1, {{"jump", AnimatorConditionMode::If, 0}}},
        {"Jump", "Idle", 0, 1.0, {}},
    };
    return std::make_unique<RuntimeAnimatorController>(
        "Walker",
        std::vector<AnimatorControllerParameter>{{"speed", AnimatorControllerParameterType::Float, 0},
                                                 {"jump", AnimatorControllerParameterType::Trigger, 0}},
        std::vector<AnimatorControllerLayer>{base});
}

TEST(Animator, ParametersDriveTransitionsAndHashes) {
    World::Instance().Reset();
    auto controller = WalkController();
    auto* a = GameObject::Create("Hero")->AddComponent<Animator>();
    // The animator gets a bare pointer, so the unique_ptr above must stay alive while the animator
    // is advanced.
    a->set_runtimeAnimatorController(controller.get());
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Base Layer.Idle"));
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).fullPathHash, Animator::StringToHash("Base Layer.Idle"));

    a->SetFloat("speed", 1);
    a->Advance(0.1f);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Walk"));
    // The jump transition lasts 0.2 s, so it is still running after a step of 0.1 and over after a
    // further 0.25.
    a->SetTrigger("jump");
    a->Advance(0.1f);
    EXPECT_TRUE(a->IsInTransition(0));
    EXPECT_FALSE(a->GetBool("jump")) << "a trigger is consumed by the transition it fires";
    a->Advance(0.25f);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Jump"));
    // Speed goes back below 0.1 before Jump ends; at 1 the Idle to Walk condition would hold again
    // as soon as Idle is reached.
    a->SetFloat("speed", 0);
    a->Advance(1.0f);  // exit time 1.0 reached
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    // The list starts with the default state, entered when the controller was set, and then holds
    // one full path for each switch.
    EXPECT_EQ(a->TakeStateChanges(), (std::vector<std::string>{"Base Layer.Idle", "Base Layer.Walk",
                                                               "Base Layer.Jump", "Base Layer.Idle"}));
    World::Instance().Reset();
}

}  // namespace

namespace {

// Records engine log lines for the life of the fixture.
struct LogCapture {
    // The handler captures this, so the object must stay where it was built: a copy or move would
    // leave the stream writing to the old address. Subscribing in the constructor body means lines
    // already exists when the first message arrives.
    LogCapture() {
        id = LogStream::Instance().Subscribe(
            [this](const std::string& text, const std::string&, LogType type) {
                lines.push_back({type, text});
            });
    }
    // Unsubscribing in the destructor body comes before the members are destroyed, so no message
    // can reach a dead vector.
    ~LogCapture() { LogStream::Instance().Unsubscribe(id); }
    // Matches on a part of the text, so tests need not repeat a whole message. Each comparison
    // yields a bool that adds 0 or 1 to the count.
    std::size_t Count(LogType type, const std::string& part) const {
        std::size_t n = 0;
        for (auto& [t, text] : lines) n += t == type && text.find(part) != std::string::npos;
        return n;
    }
    LogStream::HandlerId id;
    std::vector<std::pair<LogType, std::string>> lines;
};

// A component that counts the by-name messages it receives.
class EventSink : public Behaviour {
  public:
    // Reached by name through the Message entry that SetUp registers; the text is the string
    // stored in the animation event.
    void Hit(std::string text) { received.push_back(text); }
    std::vector<std::string> received;
};

class RecordingBehaviour : public StateMachineBehaviour {
  public:
    // The log is borrowed, not owned, which lets several recorders write into one list and so
    // shows the order of calls across states.
    explicit RecordingBehaviour(std::vector<std::string>* log) : log_(log) {}
    void OnStateEnter(Animator&, const AnimatorStateInfo& i, int layer) override {
        log_->push_back("enter " + i.stateName + " " + std::to_string(layer));
    }
    void OnStateUpdate(Animator&, const AnimatorStateInfo& i, int) override {
        // Repeated updates of one state collapse into a single entry, so expected logs do not
        // depend on how many steps a state was held for.
        if (log_->empty() || log_->back() != "update " + i.stateName)
            log_->push_back("update " + i.stateName);
    }
    void OnStateExit(Animator&, const AnimatorStateInfo& i, int) override {
        log_->push_back("exit " + i.stateName);
    }

  private:
    std::vector<std::string>* log_;
};

// Two layers: "Base Layer" (Idle, Attack with an event) and "Upper" (Aim).
std::unique_ptr<RuntimeAnimatorController> TwoLayers(bool loopAttack) {
    // The base layer starts in Idle, and neither layer has transitions, so states change here by
    // Play or CrossFadeInFixedTime alone.
    AnimatorControllerLayer base{"Base Layer", "Idle", 1, {}, {}};
    base.states = {{"Idle", "idle", 1, 1, true}, {"Attack", "attack", 1, 1, loopAttack}};
    // The event sits at normalized time 1.0, exactly where a loop wraps, which is the place where
    // it could most easily be missed or fired twice.
    base.states[1].events = {{1.0, "Hit", "end"}};
    // The weight of 0.5 differs from the base layer's 1, so a test can tell that it came from the
    // controller.
    AnimatorControllerLayer upper{"Upper", "Rest", 0.5, {}, {}};
    upper.states = {{"Rest", "rest", 1, 1, true}, {"Aim", "aim", 1, 2, true}};
    return std::make_unique<RuntimeAnimatorController>("Two", std::vector<AnimatorControllerParameter>{},
                                                       std::vector<AnimatorControllerLayer>{base, upper});
}

class AnimatorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        World::Instance().Reset();
        // Events find their receiver by method name, so the type and its Hit message are
        // registered before an event can fire.
        TypeRegistry::Instance()
            .Register<EventSink>("EventSink")
            .Base<Behaviour>()
            .Message("Hit", &EventSink::Hit);
        // The sink and the animator share one object, since the event is delivered to components
        // beside the animator. All three pointers belong to the World and die with its reset.
        go = GameObject::Create("Hero");
        sink = go->AddComponent<EventSink>();
        animator = go->AddComponent<Animator>();
    }
    void TearDown() override { World::Instance().Reset(); }
    GameObject* go = nullptr;
    EventSink* sink = nullptr;
    Animator* animator = nullptr;
};

TEST_F(AnimatorTest, EventAtTheEndOfALoopingStateFiresOncePerLoop) {
    auto controller = TwoLayers(true);
    animator->set_runtimeAnimatorController(controller.get());
    animator->Play("Base Layer.Attack");
    // Twelve steps of 0.25 make 3.0, and every fourth step lands exactly on a loop end.
    for (int i = 0; i < 12; ++i) animator->Advance(0.25f);  // exactly three loops
    EXPECT_EQ(sink->received, (std::vector<std::string>{"end", "end", "end"}));

    // Steps that do not land on the loop's end fire it as often.
    sink->received.clear();
    // The explicit start time of 0 plays Attack from its beginning again, although it is already
    // the current state.
    animator->Play("Attack", 0, 0);
    // Steps of 0.3 jump over the first two loop ends, from 0.9 to 1.2 and from 1.8 to 2.1, and the
    // tenth arrives at the third.
    for (int i = 0; i < 10; ++i) animator->Advance(0.3f);  // 3.0 loops
    EXPECT_EQ(sink->received.size(), 3u);

    // A non-looping state fires it once, however long it is held.
    auto once = TwoLayers(false);
    animator->set_runtimeAnimatorController(once.get());
    sink->received.clear();
    animator->Play("Attack");
    // The same 3.0 of playing time as in the looping case, so the different count comes from the
    // loop flag alone.
    for (int i = 0; i < 12; ++i) animator->Advance(0.25f);
    EXPECT_EQ(sink->received.size(), 1u);
}

TEST_F(AnimatorTest, EventWithoutReceiverIsAnErrorAndTheAnimatorGoesOn) {
    auto controller = TwoLayers(true);
    // A copy of the layer, so that changing its events leaves the first controller as it was.
    AnimatorControllerLayer layer = controller->layers()[0];
    layer.states[1].events = {{0.5, "NoSuchMethod", ""}, {0.75, "Hit", "after"}};
    RuntimeAnimatorController faulty("Faulty", {}, {layer});
    animator->set_runtimeAnimatorController(&faulty);
    LogCapture log;
    animator->Play("Attack");
    // One step crosses both events, at 0.5 and 0.75. The second must still arrive after the first
    // has found no receiver.
    animator->Advance(1.0f);
    EXPECT_EQ(log.Count(LogType::Error, "AnimationEvent 'NoSuchMethod' has no receiver"), 1u);
    EXPECT_EQ(sink->received, std::vector<std::string>{"after"});
}

TEST_F(AnimatorTest, StatesByFullPathShortNameOrHashOnAnyLayer) {
    auto controller = TwoLayers(true);
    animator->set_runtimeAnimatorController(controller.get());
    // Capturing starts before the first Play, so the single warning counted below also shows that
    // the two valid calls logged none.
    LogCapture log;
    animator->Play("Aim");  // layer -1: found on the second layer
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(1).IsName("Upper.Aim"));
    // The hash is that of the full path, and the last argument is a normalized start time. With no
    // Advance in between it reads back as exactly 0.5.
    animator->Play(Animator::StringToHash("Base Layer.Attack"), 0, 0.5f);
    auto info = animator->GetCurrentAnimatorStateInfo(0);
    EXPECT_EQ(info.fullPathHash, Animator::StringToHash("Base Layer.Attack"));
    EXPECT_FLOAT_EQ(info.normalizedTime, 0.5f);
    EXPECT_EQ(animator->CurrentStateHash(0), info.fullPathHash);

    // The wrong layer's prefix names no state of this layer.
    animator->Play("Upper.Idle", 0);
    // A failed lookup leaves the current state alone. Idle does exist on layer 0, but the prefix
    // has to match as well.
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Attack"));
    EXPECT_EQ(log.Count(LogType::Warning, "state could not be found"), 1u);

    EXPECT_EQ(animator->GetLayerIndex("Upper"), 1);
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(1), 0.5f);
    // Weights are clamped to 1, so 2 reads back as 1; setting the base layer to 0 has no effect.
    animator->SetLayerWeight(1, 2);
    animator->SetLayerWeight(0, 0);
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(1), 1.0f);
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(0), 1.0f) << "the base layer always weighs 1";
}

TEST_F(AnimatorTest, CrossFadeRunsBothStatesThenSwitches) {
    auto controller = TwoLayers(true);
    animator->set_runtimeAnimatorController(controller.get());
    // The fade length is in seconds, so the two steps of 0.25 end it exactly. Until then the old
    // state counts as current and the target as next.
    animator->CrossFadeInFixedTime("Attack", 0.5f, 0);
    EXPECT_TRUE(animator->IsInTransition(0));
    animator->Advance(0.25f);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    EXPECT_TRUE(animator->GetNextAnimatorStateInfo(0).IsName("Attack"));
    animator->Advance(0.25f);
    EXPECT_FALSE(animator->IsInTransition(0));
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Attack"));
    // Attack advanced 0.25 in each of the two fade steps, so it takes over at 0.5 instead of
    // starting from 0.
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f)
        << "it ran during the fade";
}

TEST_F(AnimatorTest, StateMachineBehavioursHearEnterUpdateExit) {
    std::vector<std::string> log;
    StateMachineBehaviour::Register("Recorder",
                                    [&log] { return std::make_unique<RecordingBehaviour>(&log); });
    AnimatorControllerLayer base{"Base Layer", "Idle", 1, {}, {}};
    base.states = {{"Idle", "idle", 1, 1, true}, {"Walk", "walk", 1, 1, true}};
    // Walk gets its recorder by registered name and Idle gets one through
    // AddStateMachineBehaviour, so both ways of attaching are covered.
    base.states[1].behaviours = {"Recorder"};
    base.transitions = {{"Walk", "Idle", 0, 1.0, {}}};
    RuntimeAnimatorController controller("C", {}, {base});
    animator->set_runtimeAnimatorController(&controller);
    ASSERT_TRUE(
        animator->AddStateMachineBehaviour(0, "Base Layer.Idle", std::make_unique<RecordingBehaviour>(&log)));
    // Refused because the path names another layer than the index given.
    EXPECT_FALSE(
        animator->AddStateMachineBehaviour(0, "Upper.Idle", std::make_unique<RecordingBehaviour>(&log)));
    animator->Play("Walk");
    animator->Advance(0.5f);
    animator->Advance(0.5f);  // exit time: back to Idle
    // There is no first entry for Idle because its recorder was added after Idle had become
    // current. The old state's exit comes before the new state's entry.
    EXPECT_EQ(log, (std::vector<std::string>{"exit Idle", "enter Walk 0", "update Walk", "exit Walk",
                                             "enter Idle 0"}));
}

TEST(AnimatorController, FaultsAreNamed) {
    struct Case {
        AnimatorStateTransition transition;
        std::string expected;
    };
    // The cases cover an unknown target, an unknown source and a condition on a parameter that the
    // controller, built below with an empty parameter list, does not declare.
    const std::vector<Case> cases = {
        {{"Idle", "Run", 0, 1, {}}, "transition to unknown state \"Run\" in layer \"Base Layer\""},
        {{"Fly", "Idle", 0, 1, {}}, "transition from unknown state \"Fly\""},
        {{"Idle", "Idle", 0, -1, {{"nope", AnimatorConditionMode::If, 0}}}, "unknown parameter \"nope\""},
    };
    for (const Case& c : cases) {
        AnimatorControllerLayer base{"Base Layer", "Idle", 1, {{"Idle", "idle", 1, 1, true}}, {c.transition}};
        RuntimeAnimatorController controller("Bad", {}, {base});
        // A faulty definition does not throw: the controller is still built and keeps its message
        // in error().
        EXPECT_NE(controller.error().find(c.expected), std::string::npos) << controller.error();
        // The faulty transition is skipped at run time.
        World::Instance().Reset();
        auto* a = GameObject::Create("A")->AddComponent<Animator>();
        a->set_runtimeAnimatorController(&controller);
        // Two seconds pass the exit time of 1, so in the first case a transition that was followed
        // would have left Idle.
        a->Advance(2);
        EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    }
    World::Instance().Reset();
}

}  // namespace

namespace {

TEST(AnimatorTransitions, ExitTimeAndConditionsMeetInEitherOrder) {
    World::Instance().Reset();
    AnimatorControllerLayer base{"Base Layer", "A", 1, {{"A", "a", 1, 1, true}, {"B", "b", 1, 1, true}}, {}};
    // Both directions need exit time 0.5 and opposite values of ready, so the two states cannot
    // flip back and forth while ready stays the same.
    base.transitions = {{"A", "B", 0, 0.5, {{"ready", AnimatorConditionMode::If, 0}}},
                        {"B", "A", 0, 0.5, {{"ready", AnimatorConditionMode::IfNot, 0}}}};
    RuntimeAnimatorController controller("C", {{"ready", AnimatorControllerParameterType::Bool, 0}}, {base});
    auto* a = GameObject::Create("A")->AddComponent<Animator>();
    a->set_runtimeAnimatorController(&controller);
    a->Advance(0.75f);  // past the exit time, condition false
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("A"));
    a->SetBool("ready", true);
    // A tiny step is enough because the exit time was passed earlier; it does not have to be
    // crossed in the step that makes the condition true.
    a->Advance(0.01f);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("B"))
        << "the condition came true after the exit time";
    a->SetBool("ready", false);  // condition first, exit time later
    // B has run for about 0.25 here, short of its exit time of 0.5, which the next step reaches.
    a->Advance(0.25f);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("B"));
    a->Advance(0.25f);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("A"));
    World::Instance().Reset();
}

}  // namespace
