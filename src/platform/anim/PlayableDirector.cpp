/*
 * Drives clip behaviours from a moving play head. Play builds the graph when there is none;
 * Advance then moves time_ and calls EvaluateAt, which compares each clip's active flag with
 * whether the head is inside and sends the play, pause and frame calls. Graph entries hold track
 * and clip indexes into the current timeline, so the graph must be dropped before the asset
 * changes. Callbacks may stop or destroy the director, which is why EvaluateAt checks its state
 * again during the loop.
 */
#include "platform/anim/PlayableDirector.h"

#include <cmath>

#include "platform/core/World.h"

namespace engine {

void PlayableDirector::OnEnable() {
    EnsureAnimationPhase();
}

void PlayableDirector::Start() {
    if (playOnAwake && asset_ && state_ != PlayState::Playing) Play();
}

void PlayableDirector::OnDestroy() {
    // Active clips get their pause call while the graph still exists, ahead of the stop and
    // destroy calls.
    if (state_ == PlayState::Playing) PauseActive();
    DestroyGraph();
}

// Null also when the asset is some other kind of playable; such an asset can play, but with an
// empty graph.
const TimelineAsset* PlayableDirector::timeline() const {
    return dynamic_cast<const TimelineAsset*>(asset_.get());
}

double PlayableDirector::duration() const {
    return asset_ ? asset_->duration() : 0;
}

void PlayableDirector::set_playableAsset(PlayableAsset* asset) {
    if (asset == asset_.get()) return;
    // Must come before the assignment, since pausing looks up clips in the old timeline through
    // the stored indexes.
    if (state_ == PlayState::Playing || graphBuilt_) Stop();
    asset_ = asset;
}

// Needs a non-null timeline, the same one the graph was built from.
const TimelineClip& PlayableDirector::ClipOf(const ClipRun& r) const {
    return timeline()->GetOutputTracks()[r.track].clips[r.clip];
}

void PlayableDirector::RebuildGraph() {
    DestroyGraph();
    // Set even if no entry results, so Play and Evaluate do not rebuild an empty graph each time.
    graphBuilt_ = true;
    const TimelineAsset* tl = timeline();
    if (!tl) return;
    const auto& tracks = tl->GetOutputTracks();
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        if (tracks[t].muted) continue;
        for (std::size_t c = 0; c < tracks[t].clips.size(); ++c) {
            const TimelineClip& clip = tracks[t].clips[c];
            if (!clip.playable || clip.duration < 0 || clip.start < 0) continue;
            if (auto b = clip.playable->CreatePlayable(gameObject())) graph_.push_back({t, c, std::move(b)});
        }
    }
    // Started in a second pass, once every behaviour has been created.
    for (auto& r : graph_) r.behaviour->OnGraphStart();
}

void PlayableDirector::DestroyGraph() {
    // The graph is moved out first, so graph_ is already empty when the callbacks run; every
    // behaviour is stopped before the first is destroyed.
    auto graph = std::exchange(graph_, {});
    graphBuilt_ = false;
    for (auto& r : graph) r.behaviour->OnGraphStop();
    for (auto& r : graph) r.behaviour->OnPlayableDestroy();
}

// The end is exclusive: a clip from 1 to 3 holds 1 but not 3, so a clip starting at 3 takes over
// without overlap.
bool PlayableDirector::Inside(const TimelineClip& c, double t) const {
    if (t < c.start) return false;
    if (t < c.end()) return true;
    // Holding at the end keeps the clips that reach it.
    return extrapolationMode == DirectorWrapMode::Hold && t == c.end() && c.end() >= duration();
}

// Only the head's present position counts, so a clip jumped over in one step gets no calls. With
// playing false no clip is entered, yet an active one that the head has left is still paused.
void PlayableDirector::EvaluateAt(double delta, bool playing) {
    Ref<PlayableDirector> self(this);
    for (std::size_t i = 0; i < graph_.size(); ++i) {
        if (!self || !timeline()) return;
        ClipRun& r = graph_[i];
        const TimelineClip& clip = ClipOf(r);
        FrameData frame{time_, time_ - clip.start, delta, clip.WeightAt(time_)};
        const bool inside = Inside(clip, time_);
        if (inside && !r.active && playing) {
            r.active = true;
            r.behaviour->OnBehaviourPlay(frame);
        } else if (!inside && r.active) {
            r.active = false;
            r.behaviour->OnBehaviourPause(frame);
        }
        if (!self || i >= graph_.size()) return;  // a callback stopped the director
        if (inside)
            r.behaviour->ProcessFrame(frame, GetGenericBinding(timeline()->GetOutputTracks()[r.track].name));
    }
}

void PlayableDirector::PauseActive() {
    // Without a timeline there is no clip data to fill a frame, so the flags are cleared with no
    // callback.
    if (!timeline()) {
        for (auto& r : graph_) r.active = false;
        return;
    }
    for (auto& r : graph_)
        if (r.active) {
            r.active = false;
            const TimelineClip& clip = ClipOf(r);
            r.behaviour->OnBehaviourPause({time_, time_ - clip.start, 0, clip.WeightAt(time_)});
        }
}

void PlayableDirector::Play() {
    if (!asset_) return;
    if (!graphBuilt_) RebuildGraph();
    if (state_ == PlayState::Playing) return;
    state_ = PlayState::Playing;
    // Clips under the head get their play call and first frame at once, before the played handler
    // runs.
    EvaluateAt(0, true);
    if (played) played(*this);
}

void PlayableDirector::Play(PlayableAsset* asset, DirectorWrapMode mode) {
    // If this asset is already playing, the head stays where it is and only the wrap mode changes.
    set_playableAsset(asset);
    extrapolationMode = mode;
    Play();
}

// Keeps the graph and the head, so a later Play continues from the same time.
void PlayableDirector::Pause() {
    if (state_ != PlayState::Playing) return;
    state_ = PlayState::Paused;
    PauseActive();
    if (paused) paused(*this);
}

void PlayableDirector::Resume() {
    Play();
}

void PlayableDirector::Stop() {
    const bool wasPlaying = state_ == PlayState::Playing;
    state_ = PlayState::Paused;
    // Runs before the graph goes and the head rewinds, so the pause frames carry the time of
    // stopping.
    PauseActive();
    DestroyGraph();
    time_ = 0;
    // Stopping a paused director rewinds it without reporting.
    if (wasPlaying && stopped) stopped(*this);
}

void PlayableDirector::Evaluate() {
    if (!asset_) return;
    if (!graphBuilt_) RebuildGraph();
    EvaluateAt(0, false);
}

void PlayableDirector::Advance(float dt) {
    if (state_ != PlayState::Playing || !asset_) return;
    const double length = duration();
    const double before = time_;
    time_ += dt;
    if (time_ < length) return EvaluateAt(time_ - before, true);
    switch (extrapolationMode) {
        case DirectorWrapMode::Hold:
            // The state stays Playing, so later steps evaluate the end again with a delta of 0.
            time_ = length;
            EvaluateAt(time_ - before, true);
            return;
        case DirectorWrapMode::Loop: {
            // With no length there is nothing to wrap into, and fmod by 0 would give NaN.
            if (length <= 0) return Stop();
            // With length 10, a step of 0.5 from 9.75 gives over 0.25: one evaluation at 10 with
            // delta 0.25, then one at 0.25 with delta 0.25. The fmod drops whole laps when a step
            // exceeds the length.
            const double over = time_ - length;
            time_ = length;
            EvaluateAt(length - before, true);  // the clips that end here pause
            time_ = std::fmod(over, length);
            EvaluateAt(time_, true);  // and those at the start play again
            return;
        }
        case DirectorWrapMode::None:
            time_ = length;
            EvaluateAt(length - before, true);
            Stop();
            return;
    }
}

void PlayableDirector::SetGenericBinding(std::string_view key, Object* value) {
    if (!value) return ClearGenericBinding(key);
    bindings_[std::string(key)] = value;
}

Object* PlayableDirector::GetGenericBinding(std::string_view key) const {
    auto it = bindings_.find(key);
    return it == bindings_.end() ? nullptr : it->second.get();
}

void PlayableDirector::ClearGenericBinding(std::string_view key) {
    // Erases by iterator because find accepts a string_view here, while erase by key would need a
    // std::string before C++23.
    if (auto it = bindings_.find(key); it != bindings_.end()) bindings_.erase(it);
}

}  // namespace engine
