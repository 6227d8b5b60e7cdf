#include "platform/anim/TimelineAsset.h"

#include <algorithm>

namespace engine {

TimelineAsset::TimelineAsset(std::string name, std::vector<TrackAsset> tracks, double duration)
    : PlayableAsset(std::move(name)), tracks_(std::move(tracks)), duration_(duration) {}

double TimelineAsset::duration() const {
    if (duration_ >= 0) return duration_;
    double end = 0;
    for (const TrackAsset& t : tracks_)
        for (const TimelineClip& c : t.clips) end = std::max(end, c.end());
    return end;
}

}  // namespace engine
