/*
 * Maps points between the world and screen pixels, and picks the main camera. World points go
 * through camera space, then a -1 to 1 range set by the view's half height and aspect ratio, then
 * pixels. ScreenToWorldPoint undoes the same steps, so a change to one direction needs its mirror
 * in the other.
 */
#include "platform/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

namespace engine {

void Camera::RegisterType() {
    auto& registry = TypeRegistry::Instance();
    if (registry.Find(typeid(Camera))) return;
    registry.Register<Camera>("Camera")
        .Base<Behaviour>()
        .Field("orthographic", &Camera::orthographic)
        .Field("orthographicSize", &Camera::orthographicSize)
        .Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("depth", &Camera::depth)
        .Field("backgroundColor", &Camera::backgroundColor);
}

// One pass keeps two candidates, the first usable camera and the first tagged one, both in the
// order of the world's object list; depth plays no part.
Camera* Camera::main() {
    Camera* tagged = nullptr;
    Camera* first = nullptr;
    auto visit = [&](GameObject* go) {
        for (Camera* c : go->GetComponents<Camera>()) {
            if (!c->enabled()) continue;
            if (!first) first = c;
            if (!tagged && go->CompareTag("MainCamera")) tagged = c;
        }
    };
    for (const auto& go : World::Instance().objects())
        if (!go->IsDestroyRequested() && go->activeInHierarchy()) visit(go.get());
    return tagged ? tagged : first;
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    return transform()->worldToLocalMatrix();
}

std::optional<Vector3> Camera::WorldToScreenPoint(Vector3 world, Vector2 screen) const {
    return CameraToScreenPoint(Vector3(worldToCameraMatrix() * Vector4(world, 1)), screen);
}

std::optional<Vector3> Camera::CameraToScreenPoint(Vector3 p, Vector2 screen) const {
    float aspect = screen.y > 0 ? screen.x / screen.y : 1;
    Vector2 ndc;
    if (orthographic) {
        float h = orthographicSize > 0 ? orthographicSize : 1e-6f;
        ndc = Vector2(p.x / (h * aspect), p.y / h);
    } else {
        // At z 0 the half height below would be 0 and the division meaningless. The clip planes
        // are not tested here.
        if (p.z <= 1e-6f) return std::nullopt;
        // Half the visible height at this distance: 60 degrees at z 10 gives 0.577 * 10 = 5.77, so
        // y 5.77 lands on the top edge.
        float t = std::tan(glm::radians(fieldOfView) * 0.5f) * p.z;
        ndc = Vector2(p.x / (t * aspect), p.y / t);
    }
    return Vector3((ndc.x + 1) * 0.5f * screen.x, (ndc.y + 1) * 0.5f * screen.y, p.z);
}

Vector3 Camera::ScreenToWorldPoint(Vector3 s, Vector2 screen) const {
    float aspect = screen.y > 0 ? screen.x / screen.y : 1;
    Vector2 ndc(screen.x > 0 ? s.x / screen.x * 2 - 1 : 0, screen.y > 0 ? s.y / screen.y * 2 - 1 : 0);
    // For a perspective camera z 0 makes this 0, and each pixel then maps to the camera's own
    // position.
    float h = orthographic ? (orthographicSize > 0 ? orthographicSize : 1e-6f)
                           : std::tan(glm::radians(fieldOfView) * 0.5f) * s.z;
    Vector4 camera(ndc.x * h * aspect, ndc.y * h, s.z, 1);
    return Vector3(glm::inverse(worldToCameraMatrix()) * camera);
}

float Camera::UnitsPerPixel(float distance, Vector2 screen) const {
    float h = screen.y > 0 ? screen.y : 1;
    if (orthographic) return 2 * orthographicSize / h;
    return 2 * std::tan(glm::radians(fieldOfView) * 0.5f) * std::max(distance, 1e-6f) / h;
}

}  // namespace engine
