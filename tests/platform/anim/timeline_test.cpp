/*
 * Moves a PlayableDirector over a one-second timeline of two clips and checks which callbacks the
 * clips get, in what order and with what weight. The clips' assets are recorders that write plays,
 * pauses and destructions into one log shared by the fixture, so the order across clips is
 * visible. Most tests step the head with Advance; one runs World frames instead, to bring in the
 * time scale.
 */
#include <gtest/gtest.h>

#include "platform/anim/PlayableDirector.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"

using namespace engine;

namespace {

// A clip asset whose behaviour writes what the director tells it.
class Recorder : public PlayableAsset {
  public:
    // The base class is initialised first and copies tag, so moving from tag afterwards is fine.
    Recorder(std::string tag, std::vector<std::string>* log)
        : PlayableAsset(tag), tag_(std::move(tag)), log_(log) {}
    class Behaviour : public PlayableBehaviour {
      public:
        Behaviour(std::string tag, std::vector<std::string>* log) : tag_(std::move(tag)), log_(log) {}
        void OnBehaviourPlay(const FrameData&) override { log_->push_back(tag_ + " play"); }
        void OnBehaviourPause(const FrameData&) override { log_->push_back(tag_ + " pause"); }
        // Kept in fields instead of the log, because this runs for each processed frame and would
        // drown the play and pause entries.
        void ProcessFrame(const FrameData& f, Object* output) override {
            lastWeight = f.weight;
            lastOutput = output;
        }
        void OnPlayableDestroy() override { log_->push_back(tag_ + " destroy"); }
        float lastWeight = -1;
        Object* lastOutput = nullptr;

      private:
        std::string tag_;
        std::vector<std::string>* log_;
    };
    std::unique_ptr<PlayableBehaviour> CreatePlayable(GameObject*) override {
        auto b = std::make_unique<Behaviour>(tag_, log_);
        // Ownership goes to the caller, so the raw pointer is taken before the return. It is good
        // until the playable is destroyed, which stopping the director does.
        last = b.get();
        return b;
    }
    Behaviour* last = nullptr;

  private:
    std::string tag_;
    std::vector<std::string>* log_;
};

class TimelineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        World::Instance().Reset();
        a = std::make_shared<Recorder>("a", &log);
        b = std::make_shared<Recorder>("b", &log);
        TrackAsset track{"Track", "PlayableTrack", false, {}};
        // A covers 0 to 0.5 and B covers 0.5 to 1.0 with a blend in of 0.25 s; the two meet
        // without overlapping.
        track.clips = {{"A", 0, 0.5, "", 0, 0, a}, {"B", 0.5, 0.5, "", 0.25, 0, b}};
        timeline = std::make_unique<TimelineAsset>("T", std::vector<TrackAsset>{track});
        director = GameObject::Create("Director")->AddComponent<PlayableDirector>();
        // Keeps the director from starting by itself, so each test decides when the first callback
        // comes.
        director->playOnAwake = false;
        director->set_playableAsset(timeline.get());
    }
    void TearDown() override { World::Instance().Reset(); }
    std::vector<std::string> log;
    std::shared_ptr<Recorder> a, b;
    std::unique_ptr<TimelineAsset> timeline;
    PlayableDirector* director = nullptr;
};

TEST_F(TimelineTest, ClipsPlayAndPauseAsTheHeadMoves) {
    director->Play();
    EXPECT_EQ(log, std::vector<std::string>{"a play"});
    director->Advance(0.25f);
    director->Advance(0.375f);  // 0.625: into B, a quarter of its blend in
    EXPECT_EQ(log, (std::vector<std::string>{"a play", "a pause", "b play"}));
    // The head is 0.125 s into B, and 0.125 / 0.25 gives a weight of 0.5.
    EXPECT_FLOAT_EQ(b->last->lastWeight, 0.5f);
    director->Pause();
    director->Advance(1);  // paused: the head stays
    EXPECT_DOUBLE_EQ(director->time(), 0.625);
    director->Play();      // a new start plays the clip again
    // From 0.625 this passes the end at 1.0. The stop pauses B and then destroys both playables,
    // in clip order.
    director->Advance(1);  // wrap None: stops and rewinds
    EXPECT_EQ(log, (std::vector<std::string>{"a play", "a pause", "b play", "b pause", "b play", "b pause",
                                             "a destroy", "b destroy"}));
    EXPECT_EQ(director->state(), PlayState::Paused);
    EXPECT_DOUBLE_EQ(director->time(), 0);
}

TEST_F(TimelineTest, WrapModesAtTheEnd) {
    director->extrapolationMode = DirectorWrapMode::Loop;
    director->Play();
    director->Advance(0.75f);
    log.clear();
    // 0.75 + 0.5 = 1.25, less the length of 1.0. B is paused before A plays again.
    director->Advance(0.5f);  // 1.25 wraps to 0.25
    EXPECT_EQ(log, (std::vector<std::string>{"b pause", "a play"}));
    EXPECT_DOUBLE_EQ(director->time(), 0.25);

    // Stopping rewinds the head, so the next Play starts in A under the new wrap mode.
    director->Stop();
    director->extrapolationMode = DirectorWrapMode::Hold;
    director->Play();
    log.clear();
    // One step jumps from A to beyond the end: the head is clamped to 1.0, B begins, and the
    // director still counts as playing.
    director->Advance(5);
    EXPECT_EQ(log, (std::vector<std::string>{"a pause", "b play"})) << "holding keeps the last clip";
    EXPECT_DOUBLE_EQ(director->time(), 1.0);
    EXPECT_EQ(director->state(), PlayState::Playing);
}

TEST_F(TimelineTest, FrameLoopMovesTheHeadAtTheTimeScaleWithBindings) {
    World::Instance().SetClock({10});
    auto* target = GameObject::Create("Target");
    director->SetGenericBinding("Track", target);
    director->Play();
    // A first frame runs before the measurement, so anything that happens on starting is left out
    // of the difference.
    World::Instance().Frame();
    const double before = director->time();
    Time::set_timeScale(0.5f);
    for (int i = 0; i < 4; ++i) World::Instance().Frame();
    // The time scale is global and would otherwise slow tests that run later.
    Time::set_timeScale(1);
    // Four frames of 0.1 s at half speed move the head by 4 * 0.1 * 0.5 = 0.2.
    EXPECT_NEAR(director->time() - before, 0.2, 1e-6);
    EXPECT_EQ(a->last->lastOutput, target);
    World::Instance().Destroy(target);
    World::Instance().Frame();
    EXPECT_EQ(director->GetGenericBinding("Track"), nullptr) << "a destroyed binding reads as null";
}

TEST(TimelineAsset, NegativeLengthsAreNamed) {
    // Counted as written, this clip would end at 1 - 0.5 = 0.5, yet the duration must stay 0.
    TrackAsset track{"Calls", "PlayableTrack", false, {{"Bad", 1, -0.5}}};
    TimelineAsset timeline("Intro", {track});
    EXPECT_EQ(timeline.Check(),
              "timeline \"Intro\": clip \"Bad\" of track \"Calls\" has a negative duration");
    EXPECT_DOUBLE_EQ(timeline.duration(), 0) << "a faulty clip does not lengthen the timeline";
}

}  // namespace
