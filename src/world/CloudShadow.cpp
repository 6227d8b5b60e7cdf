#include "world/CloudShadow.h"

#include "log/Log.h"
#include "platform/core/GameObject.h"
#include "platform/render/Lighting.h"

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
    if (renderer_) renderer_->enabled = enabled();
}

void CloudShadow::OnEnable() {
    if (renderer_) renderer_->enabled = true;
    Refresh();
}

void CloudShadow::OnDisable() {
    if (renderer_) renderer_->enabled = false;
}

void CloudShadow::Refresh() {
    if (!renderer_) return;
    engine::Material* material = renderer_->material();
    if (!material) return;
    material->SetTexture("_MainTex", cloudTexture.get());
    const float k = shadowIntensity * shadowDistanceRatio;
    material->SetVector("_ShadowFactor", engine::Vector4((1 - shadowColor.r) * k, (1 - shadowColor.g) * k,
                                                         (1 - shadowColor.b) * k, 1));
    if (isTopDown)
        material->EnableKeyword("SSCS_TOPDOWN");
    else
        material->DisableKeyword("SSCS_TOPDOWN");
}

}  // namespace ZebFramework
