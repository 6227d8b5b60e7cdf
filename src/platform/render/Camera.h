#pragma once
// A camera: how the scene maps onto the screen. It looks along its object's
// forward (+z) with y up; orthographic cameras show 2 * orthographicSize
// world units of height, perspective ones a vertical field of view. The
// software renderer clears to the background colour and projects through
// WorldToScreenPoint (pixels, origin at the bottom left, z the distance).
#include <optional>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace engine {

enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

class Camera : public Behaviour {
  public:
    static const char* StaticTypeName() { return "Camera"; }
    const char* TypeName() const override { return StaticTypeName(); }
    static void RegisterType();

    bool orthographic = true;
    float orthographicSize = 5;
    float fieldOfView = 60;  // degrees, vertical
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    float depth = 0;  // cameras draw from low to high
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;

    // The enabled camera on an active object tagged "MainCamera" (else the
    // first enabled camera), or null.
    static Camera* main();

    // World point to screen pixels (z: distance along the view); none when
    // the point lies behind a perspective camera.
    std::optional<Vector3> WorldToScreenPoint(Vector3 world, Vector2 screen) const;
    // The same from the camera's own space (worldToCameraMatrix times a world point).
    std::optional<Vector3> CameraToScreenPoint(Vector3 camera, Vector2 screen) const;
    // Screen pixels (z: distance along the view) back to a world point.
    Vector3 ScreenToWorldPoint(Vector3 screenPoint, Vector2 screen) const;
    Matrix4x4 worldToCameraMatrix() const;
    // World units per screen pixel at a distance (constant when orthographic).
    float UnitsPerPixel(float distance, Vector2 screen) const;
};

}  // namespace engine
