/*
 * Counts frames to estimate a rate, and adds or removes the component that does so on request.
 */
#include "ui/DebugWidgets.h"

#include <cstdio>
#include <cstdlib>

#include "platform/core/Time.h"
#include "platform/core/World.h"

using namespace engine;

void StatisticsPanel::Start() {
    recordTime = Time::realtimeSinceStartup();
}

void StatisticsPanel::Update() {
    // The eleventh frame falls through, closing a stretch that began at Start or at the last
    // reading: 11 frames in 0.22 seconds give 50.
    if (++frameCount <= 10) return;
    float now = Time::realtimeSinceStartup();
    // A clock that has not moved gives no rate; the last one stays.
    if (now > recordTime) fps = float(frameCount) / (now - recordTime);
    recordTime = now;
    frameCount = 0;
}

std::string StatisticsPanel::Text() const {
    char buf[48];
    std::snprintf(buf, sizeof buf, "FPS:%.1f", double(fps));
    return buf;
}

namespace ZebFramework {

void DebugHelper::ShowFPS(GameObject* go, bool visible) {
    if (!go) return;
    auto* panel = go->GetComponent<StatisticsPanel>();
    // A repeated request to show finds the panel and adds no second one.
    if (visible && !panel)
        go->AddComponent<StatisticsPanel>();
    else if (!visible && panel)
        engine::Destroy(panel);
}

std::string DebugHelper::GetUserPath() {
    const char* home = std::getenv("HOME");
    return home ? home : "";
}

}  // namespace ZebFramework
