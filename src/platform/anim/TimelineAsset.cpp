/*
 * Holds the registry that makes playable assets by type name, and the timing rules of timelines:
 * clip weights, total length and a check of the data. Directors read the weights and the length as
 * the head moves.
 */
#include "platform/anim/TimelineAsset.h"

#include <algorithm>

namespace engine {

namespace {
std::map<std::string, PlayableAsset::Factory, std::less<>>& Types() {
    // Created on first use, so registration works however early it happens during start-up.
    static std::map<std::string, PlayableAsset::Factory, std::less<>> types;
    return types;
}
}  // namespace

void PlayableAsset::RegisterType(std::string name, Factory factory) {
    Types()[std::move(name)] = std::move(factory);
}

std::unique_ptr<PlayableAsset> PlayableAsset::CreateType(std::string_view name) {
    auto it = Types().find(name);
    // An empty factory is treated like an unknown name, because calling it would throw.
    return it == Types().end() || !it->second ? nullptr : it->second();
}

float TimelineClip::WeightAt(double time) const {
    if (time < start || time > end()) return 0;
    double w = 1;
    if (blendInDuration > 0) w = std::min(w, (time - start) / blendInDuration);
    if (blendOutDuration > 0) w = std::min(w, (end() - time) / blendOutDuration);
    return static_cast<float>(std::clamp(w, 0.0, 1.0));
}

TimelineAsset::TimelineAsset(std::string name, std::vector<TrackAsset> tracks, double duration)
    : PlayableAsset(std::move(name)), tracks_(std::move(tracks)), duration_(duration) {}

double TimelineAsset::duration() const {
    // An explicit 0 is kept as a length; only a negative value falls through to the search for the
    // last clip end.
    if (duration_ >= 0) return duration_;
    double end = 0;
    for (const TrackAsset& t : tracks_)
        for (const TimelineClip& c : t.clips)
            if (c.duration >= 0) end = std::max(end, c.end());
    return end;
}

std::string TimelineAsset::Check() const {
    for (const TrackAsset& t : tracks_)
        for (const TimelineClip& c : t.clips) {
            if (c.duration < 0 || c.start < 0)
                return "timeline \"" + name() + "\": clip \"" + c.displayName + "\" of track \"" + t.name +
                       "\" has a negative " + (c.duration < 0 ? "duration" : "start");
            // A negative blend is reported, but WeightAt simply applies no fade for it.
            if (c.blendInDuration < 0 || c.blendOutDuration < 0)
                return "timeline \"" + name() + "\": clip \"" + c.displayName + "\" of track \"" + t.name +
                       "\" has a negative blend";
        }
    return {};
}

}  // namespace engine
