#pragma once
// A screen-wide quad that shows moving cloud shadows through its material.
// The weather system sets its intensity and colour; Refresh writes them into
// the material. Before each rendering it stands just inside the main
// camera's far plane, covering the view, so its shader can read the depth
// texture it asks that camera for.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/render/Mesh.h"
#include "platform/render/Texture.h"

namespace ZebFramework {

class CloudShadow : public engine::Behaviour {
  public:
    static constexpr const char* kUnsupportedPlatform =
        "ScreenSpaceCloudShadow has been disabled as it's not supported on the current platform.";
    static constexpr const char* kUnsupportedShader =
        "ScreenSpaceCloudShadow has been disabled as it's not support shader.";

    bool isTopDown = true;
    engine::Ref<engine::Texture> cloudTexture;
    engine::Vector2 cloudTiling{2, 2};
    engine::Color shadowColor{0, 0.04f, 0.23f, 1};
    float shadowIntensity = 0.3f;
    float shadowDistanceRatio = 1;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override { OnWillRenderObject(); }
    void OnWillRenderObject() override;
    void Refresh();

    engine::MeshRenderer* renderer() const { return renderer_.get(); }

  private:
    engine::Ref<engine::MeshRenderer> renderer_;
    engine::Ref<engine::Shader> shader_;
};

}  // namespace ZebFramework
