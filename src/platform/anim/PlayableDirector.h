#pragma once
// The timeline director: plays a timeline asset on its object. Playing
// builds a graph of one behaviour per clip that has a playable asset; the
// frame's animation phase moves the play head by the scaled frame time and
// evaluates it. At the end the wrap mode decides: None stops (rewinding),
// Hold keeps the last frame, Loop starts over.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/Playable.h"
#include "platform/anim/TimelineAsset.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {

enum class DirectorWrapMode { Hold = 0, Loop = 1, None = 2 };
enum class PlayState { Paused = 0, Playing = 1 };

class PlayableDirector : public Behaviour {
  public:
    bool playOnAwake = true;  // plays before the first frame when an asset is set
    DirectorWrapMode extrapolationMode = DirectorWrapMode::None;

    PlayableAsset* playableAsset() const { return asset_.get(); }
    // Setting another asset stops the one playing.
    void set_playableAsset(PlayableAsset* asset);
    double time() const { return time_; }
    // Moves the head; the next evaluation sees the jump.
    void set_time(double t) { time_ = t < 0 ? 0 : t; }
    double duration() const;
    PlayState state() const { return state_; }

    void Play();
    void Play(PlayableAsset* asset, DirectorWrapMode mode);
    void Pause();
    void Resume();
    void Stop();
    // Evaluates the graph at the current time without moving it (building
    // the graph first if needed); plays and pauses no clip.
    void Evaluate();
    void RebuildGraph();

    // The object a track's output goes to, keyed by the track's name.
    void SetGenericBinding(std::string_view key, Object* value);
    Object* GetGenericBinding(std::string_view key) const;
    void ClearGenericBinding(std::string_view key);

    std::function<void(PlayableDirector&)> played, paused, stopped;

    // The animation phase's step (or a test's): moves the head by dt.
    void Advance(float dt);

    void OnEnable() override;
    void Start() override;
    void OnDestroy() override;

  private:
    struct ClipRun {
        std::size_t track, clip;
        std::unique_ptr<PlayableBehaviour> behaviour;
        bool active = false;
    };
    const TimelineAsset* timeline() const;
    bool Inside(const TimelineClip& c, double t) const;
    // Evaluates at time_, playing entered clips when `playing`.
    void EvaluateAt(double delta, bool playing);
    void PauseActive();
    void DestroyGraph();
    const TimelineClip& ClipOf(const ClipRun& r) const;

    Ref<PlayableAsset> asset_;
    double time_ = 0;
    PlayState state_ = PlayState::Paused;
    bool graphBuilt_ = false;
    std::vector<ClipRun> graph_;
    std::map<std::string, Ref<Object>, std::less<>> bindings_;
};

// Installs the frame's animation phase (animators and directors) once.
void EnsureAnimationPhase();

}  // namespace engine
