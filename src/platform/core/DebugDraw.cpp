#include "platform/core/DebugDraw.h"

#include <cmath>

#include "platform/core/Time.h"
#include "platform/core/World.h"

namespace engine {

namespace {

struct State {
    bool enabled = false;
    bool hooked = false;
    std::vector<DebugShape> shapes;
};

State& S() {
    static State s;
    return s;
}

// Shapes of past frames go when a frame starts, before anything submits.
void Expire() {
    const int frame = Time::frameCount();
    const double now = Time::timeAsDouble();
    std::erase_if(S().shapes, [&](const DebugShape& s) { return s.frame != frame && s.until < now; });
}

void Add(DebugShape shape, float duration) {
    State& s = S();
    if (!s.enabled) return;
    if (!s.hooked) {
        s.hooked = true;
        World::Instance().AddSystemHook(FramePhase::ExternalMessages, Expire);
    }
    // A shape that cannot be placed is dropped; a bad duration lasts the frame.
    for (float v : {shape.a.x, shape.a.y, shape.a.z, shape.b.x, shape.b.y, shape.b.z, shape.radius})
        if (!std::isfinite(v)) return;
    shape.frame = Time::frameCount();
    shape.until = duration > 0 && std::isfinite(duration) ? Time::timeAsDouble() + duration : -1;
    // A runaway producer cannot grow the list without bound.
    if (s.shapes.size() >= 100000) return;
    s.shapes.push_back(shape);
}

}  // namespace

bool DebugDraw::enabled() {
    return S().enabled;
}

void DebugDraw::set_enabled(bool on) {
    S().enabled = on;
    if (!on) S().shapes.clear();
}

void DebugDraw::Line(Vector3 from, Vector3 to, Color color, float duration) {
    DebugShape s;
    s.kind = DebugShape::Kind::Line;
    s.a = from;
    s.b = to;
    s.color = color;
    Add(s, duration);
}

void DebugDraw::Circle(Vector3 center, float radius, Color color, float duration) {
    DebugShape s;
    s.kind = DebugShape::Kind::Circle;
    s.a = center;
    s.radius = radius;
    s.color = color;
    Add(s, duration);
}

const std::vector<DebugShape>& DebugDraw::shapes() {
    return S().shapes;
}

void DebugDraw::Clear() {
    S().shapes.clear();
}

}  // namespace engine
