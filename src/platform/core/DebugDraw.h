#pragma once
// Shapes for the debug view: lines and circles that code submits each frame
// (the path module its agents and their paths) and the renderer draws over
// the scene. Off by default, when submitting does nothing; `zeb run
// --debug-draw` or a script (Debug.drawShapes) turns it on. A shape lasts
// `duration` seconds of game time, or the frame it was submitted in when 0.
#include <vector>

#include "platform/core/Math.h"

namespace engine {

struct DebugShape {
    enum class Kind { Line, Circle };
    Kind kind = Kind::Line;
    Vector3 a{0, 0, 0}, b{0, 0, 0};  // a line's ends; a circle's centre in a
    float radius = 0;                // a circle's, world units, upright to the camera
    Color color{1, 1, 1, 1};
    int frame = 0;      // submitted in
    double until = -1;  // game time it lasts to; -1: its frame only
};

class DebugDraw {
  public:
    static bool enabled();
    static void set_enabled(bool on);

    static void Line(Vector3 from, Vector3 to, Color color = {1, 1, 1, 1}, float duration = 0);
    static void Circle(Vector3 center, float radius, Color color = {1, 1, 1, 1}, float duration = 0);

    // The shapes of the current frame, in the order submitted.
    static const std::vector<DebugShape>& shapes();
    static void Clear();
};

}  // namespace engine
