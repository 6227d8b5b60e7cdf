/*
 * Keeps a flat mesh just inside the main camera's far plane, scaled to fill the view, and feeds
 * its material the cloud texture, tint and tiling. Awake finds the renderer and shader and
 * switches the component off when either the platform or the shader falls short. Refresh passes on
 * the slow-changing settings, while OnWillRenderObject places the mesh for each camera that draws
 * it.
 */
#include "world/CloudShadow.h"

#include <algorithm>
#include <cmath>

#include "log/Log.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"
#include "platform/render/Lighting.h"
#include "platform/system/Screen.h"

namespace ZebFramework {

void CloudShadow::Awake() {
    renderer_ = GetComponent<engine::MeshRenderer>();
    if (renderer_ && renderer_->sharedMaterial) shader_ = renderer_->sharedMaterial->shader();
    using Caps = engine::RenderCapabilities;
    if (!Caps::supportsImageEffects || !Caps::supportsRenderTextures || !Caps::supportsDepthTextures) {
        Log::Instance().warn(kUnsupportedPlatform);
        set_enabled(false);
    } else if (!shader_ || !shader_->isSupported()) {
        Log::Instance().warn(kUnsupportedShader);
        set_enabled(false);
    }
    // The renderer follows the outcome of the checks above, so an unsupported setup draws nothing.
    if (renderer_) renderer_->enabled = enabled();
}

void CloudShadow::OnEnable() {
    if (renderer_) renderer_->enabled = true;
    Refresh();
}

void CloudShadow::OnDisable() {
    if (renderer_) renderer_->enabled = false;
}

// Runs on enabling; call it again after changing the texture, colour, intensity or isTopDown.
void CloudShadow::Refresh() {
    if (!renderer_) return;
    engine::Material* material = renderer_->material();
    if (!material) return;
    material->SetTexture("_MainTex", cloudTexture.get());
    // Darker colours remove more light: red 0.2 with k = 0.5 gives a factor of (1 - 0.2) * 0.5 =
    // 0.4.
    const float k = shadowIntensity * shadowDistanceRatio;
    material->SetVector("_ShadowFactor", engine::Vector4((1 - shadowColor.r) * k, (1 - shadowColor.g) * k,
                                                         (1 - shadowColor.b) * k, 1));
    if (isTopDown)
        material->EnableKeyword("SSCS_TOPDOWN");
    else
        material->DisableKeyword("SSCS_TOPDOWN");
    if (enabled())
        if (engine::Camera* cam = engine::Camera::main())
            cam->depthTextureMode = cam->depthTextureMode | engine::DepthTextureMode::Depth;
}

void CloudShadow::OnWillRenderObject() {
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return;
    engine::Transform* ct = cam->transform();
    engine::Transform* self = transform();
    const float f = cam->farClipPlane;
    // The 0.1 keeps the mesh from being clipped by the far plane.
    const float d = f - 0.1f;
    self->set_position(ct->position() + ct->forward() * d);
    const engine::Vector2 screen(float(std::max(0, engine::Screen::width())),
                                 float(std::max(0, engine::Screen::height())));
    // Half the view's height at distance d: a 60 degree field of view at d = 100 gives about 57.7.
    const float a =
        cam->orthographic ? cam->orthographicSize : d * std::tan(glm::radians(cam->fieldOfView) * 0.5f);
    engine::Vector3 parentScale(1, 1, 1);
    if (engine::Transform* parent = self->parent()) parentScale = parent->localScale();
    // Dividing by the parent's scale cancels it, so the mesh keeps its world size.
    self->set_localScale(
        engine::Vector3(2 * a * engine::Camera::Aspect(screen) / parentScale.x, 2 * a / parentScale.y, 0));
    engine::Camera* rendering = engine::Camera::current();
    if (rendering && rendering != cam) {
        // Seen by another camera: turned toward the main one, material untouched.
        self->LookAt(ct->position());
        return;
    }
    // Aims at a point beyond the mesh, so it faces along the camera's view.
    self->LookAt(self->position() + (self->position() - ct->position()), ct->up());
    if (!renderer_) return;
    engine::Material* material = renderer_->material();
    if (!material) return;
    material->SetVector("_CloudFactor", engine::Vector4(cloudTiling.x, cloudTiling.y, 0, 0));
    if (cam->orthographic) {
        material->EnableKeyword("SSCS_ORTHO");
        material->SetVector("_WorldSpaceCameraRay", engine::Vector4(ct->forward() * d, 0));
    } else {
        material->DisableKeyword("SSCS_ORTHO");
    }
}

}  // namespace ZebFramework
