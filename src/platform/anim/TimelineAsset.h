#pragma once
// Timeline data: a playable asset made of tracks, each a list of clips on
// the time line. The director that plays them builds on this data.
#include <string>
#include <vector>

#include "platform/core/Object.h"

namespace engine {

class PlayableAsset : public Object {
  public:
    static const char* StaticTypeName() { return "PlayableAsset"; }
    const char* TypeName() const override { return StaticTypeName(); }
    virtual double duration() const = 0;

  protected:
    explicit PlayableAsset(std::string name) : Object(std::move(name)) {}
};

struct TimelineClip {
    std::string displayName;
    double start = 0;
    double duration = 0;
    // The clip's content (an animation, an audio clip, a script event name).
    std::string asset;
    double end() const { return start + duration; }
};

struct TrackAsset {
    std::string name;
    std::string type;  // "AnimationTrack", "AudioTrack", "ActivationTrack", "SignalTrack"...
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

  private:
    std::vector<TrackAsset> tracks_;
    double duration_;
};

}  // namespace engine
