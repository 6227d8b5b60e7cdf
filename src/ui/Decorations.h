#pragma once
// Material effects on interface objects: an outline glow on a graphic and
// clipping of the particles and meshes inside a scroll view to its mask.
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Shader.h"
#include "platform/toolkit/Graphic.h"
#include "platform/toolkit/ScrollRect.h"

// Gives the graphic on its object a glow material of the given colour and
// intensity.
class UIOutlighting : public engine::Behaviour {
  public:
    const char* TypeName() const override { return "UIOutlighting"; }

    engine::Ref<engine::Shader> _shader;
    engine::Color _color{1, 1, 1, 1};
    float _intensity = 1;
    engine::Ref<engine::Material> _mat;

    void Awake() override { Reset(); }
    // Finds the glow shader by name when none is set.
    void Reset();
    void Start() override;

  private:
    std::unique_ptr<engine::Material> owned_;
};

// Clips the particle systems and mesh renderers below it to its RectMask2D
// by writing the mask's world rectangle into their materials' "_ClipRect".
class UIParticleMask : public engine::Behaviour {
  public:
    const char* TypeName() const override { return "UIParticleMask"; }

    engine::Ref<engine::RectMask2D> rawMask;
    std::vector<engine::Ref<engine::ParticleSystem>> particles;
    std::vector<engine::Ref<engine::MeshRenderer>> renders;
    std::vector<engine::Ref<engine::Material>> materials;
    int contentChildNum = 0;

    void Awake() override;
    void OnDestroy() override;
    void Update() override;
    void Gather();
    void CollectMaterials();
    void SetClipRect();

  private:
    engine::ScrollRect* Scroll() const;
    engine::Ref<engine::ScrollRect> listened_;
    engine::UIEvent<engine::Vector2>::Id listener_ = 0;
};
