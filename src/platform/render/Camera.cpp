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
        if (p.z <= 1e-6f) return std::nullopt;
        float t = std::tan(glm::radians(fieldOfView) * 0.5f) * p.z;
        ndc = Vector2(p.x / (t * aspect), p.y / t);
    }
    return Vector3((ndc.x + 1) * 0.5f * screen.x, (ndc.y + 1) * 0.5f * screen.y, p.z);
}

Camera::ScreenRay Camera::ScreenPointToRay(Vector2 pixel, Vector2 screen) const {
    const Vector3 nearPoint = ScreenToWorldPoint(Vector3(pixel, nearClipPlane), screen);
    if (orthographic) return {nearPoint, transform()->forward()};
    const Vector3 from = transform()->position();
    const Vector3 d = nearPoint - from;
    const float len = glm::length(d);
    return {from, len > 0 ? d / len : transform()->forward()};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 pixel, Vector2 screen) const {
    const float aspect = Aspect(screen);
    const Vector2 ndc(screen.x > 0 ? pixel.x / screen.x * 2 - 1 : 0,
                      screen.y > 0 ? pixel.y / screen.y * 2 - 1 : 0);
    const float half = orthographic ? orthographicSize : std::tan(glm::radians(fieldOfView) * 0.5f) * pixel.z;
    const Vector3 local(ndc.x * half * aspect, ndc.y * half, pixel.z);
    return Vector3(transform()->localToWorldMatrix() * Vector4(local, 1));
}

void Camera::WillRenderObject(GameObject& go) const {
    Camera* before = current_;
    current_ = const_cast<Camera*>(this);
    for (Behaviour* b : go.GetComponents<Behaviour>())
        if (b->isActiveAndEnabled() && !b->IsDestroyRequested()) b->OnWillRenderObject();
    current_ = before;
}

float Camera::UnitsPerPixel(float distance, Vector2 screen) const {
    float h = screen.y > 0 ? screen.y : 1;
    if (orthographic) return 2 * orthographicSize / h;
    return 2 * std::tan(glm::radians(fieldOfView) * 0.5f) * std::max(distance, 1e-6f) / h;
}

}  // namespace engine
