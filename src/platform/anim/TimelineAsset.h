#pragma once
// Timeline data: a playable asset made of tracks, each a list of clips on
// the time line. A clip may carry a playable asset of its own, which makes
// the clip's behaviour when a director builds its graph.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/Playable.h"
#include "platform/core/FieldValue.h"
#include "platform/core/Object.h"

namespace engine {

class GameObject;

class PlayableAsset : public Object {
  public:
    static const char* StaticTypeName() { return "PlayableAsset"; }
    const char* TypeName() const override { return StaticTypeName(); }
    // Seconds; clip assets that have no length of their own answer 0.
    virtual double duration() const { return 0; }
    // The behaviour of one clip in a director's graph (once per build of
    // the graph); null for assets that do nothing when played.
    virtual std::unique_ptr<PlayableBehaviour> CreatePlayable(GameObject* /*owner*/) { return nullptr; }
    // An authored field from a content document; false when the asset has
    // no such field or the value does not fit it.
    virtual bool SetField(std::string_view /*name*/, const FieldValue& /*value*/) { return false; }

    // Clip asset types by name, for content documents. Registered on the
    // main thread at start-up; read by loads afterwards.
    using Factory = std::function<std::unique_ptr<PlayableAsset>()>;
    static void RegisterType(std::string name, Factory factory);
    static std::unique_ptr<PlayableAsset> CreateType(std::string_view name);

  protected:
    explicit PlayableAsset(std::string name) : Object(std::move(name)) {}
};

struct TimelineClip {
    std::string displayName;
    double start = 0;
    double duration = 0;
    // The clip's content by name (an animation, an audio clip, ...).
    std::string asset;
    // Seconds of fade at either end: the clip's weight rises from 0 to 1
    // over the first and falls back over the last.
    double blendInDuration = 0;
    double blendOutDuration = 0;
    // The clip's playable asset, when it has one.
    std::shared_ptr<PlayableAsset> playable;
    double end() const { return start + duration; }
    // The weight at a time of the timeline (0 outside the clip).
    float WeightAt(double time) const;
};

struct TrackAsset {
    std::string name;  // also the key of the track's output binding
    std::string type;  // "AnimationTrack", "AudioTrack", "ActivationTrack", "PlayableTrack"...
    bool muted = false;
    std::vector<TimelineClip> clips;
};

class TimelineAsset : public PlayableAsset {
  public:
    // A negative duration means "up to the end of the last clip".
    TimelineAsset(std::string name, std::vector<TrackAsset> tracks, double duration = -1);

    static const char* StaticTypeName() { return "TimelineAsset"; }
    const char* TypeName() const override { return StaticTypeName(); }

    double duration() const override;
    const std::vector<TrackAsset>& GetOutputTracks() const { return tracks_; }
    int outputTrackCount() const { return static_cast<int>(tracks_.size()); }

    // The first fault of the data (a clip of negative length or start);
    // empty when there is none. Faulty clips never play.
    std::string Check() const;

  private:
    std::vector<TrackAsset> tracks_;
    double duration_;
};

}  // namespace engine
