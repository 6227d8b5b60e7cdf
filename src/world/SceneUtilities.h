#pragma once
// Small components with one purpose each: following another object, showing
// an object after a delay, a box-shaped physics probe, a projector switched
// with visibility, and a speed readout for checking smoothed motion.
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/physics/Physics.h"
#include "platform/render/Projector.h"
#include "platform/render/TextMesh.h"

namespace ZebFramework {

// After all updates, its object takes the target's position.
class CopyPosition : public engine::Behaviour {
  public:
    engine::Ref<engine::Transform> target;
    void LateUpdate() override;
};

// After all updates, its object is placed exactly at the target plus the offset.
class SmoothFollow : public engine::Behaviour {
  public:
    engine::Ref<engine::Transform> target;
    engine::Vector3 offsetPostion{0, 0, 0};
    void LateUpdate() override;
};

// Deactivates its object when it starts and activates it delayTime seconds
// (game time) later. The delayed call belongs to the component: it fires while
// the object is inactive and is dropped when the component is destroyed.
class ActiveDelayer : public engine::Behaviour {
  public:
    float delayTime = 1;
    ~ActiveDelayer() override;
    void Start() override;
    void OnDestroy() override;

  private:
    engine::World::HookId hook_ = 0;
};

class BoxCaster : public engine::Behaviour {
  public:
    float m_MaxDistance = 0;
    engine::Vector3 origin{0, 0, 0};
    engine::Vector3 halfSize{0, 0, 0};
    engine::Vector3 direction{0, 0, 0};
    bool m_HitDetect = false;
    std::vector<engine::RaycastHit> m_Hits;
    engine::RaycastHit m_Hit;

    // Casts the box, turned like its object, from origin along direction.
    void Raycast();
};

// Enables its projector while its renderer is seen by any camera.
class AutoProjector : public engine::Behaviour {
  public:
    engine::Ref<engine::Projector> shadowProjector;
    void OnBecameVisible() override;
    void OnBecameInvisible() override;
};

class MotionDebugger : public engine::Behaviour {
  public:
    static constexpr float VelocitySpikeWarningTime = 0.1f;
    engine::Vector3 TextOffset{0, 2, 0};
    float TextScale = 0.5f;
    float VelocitySpikeThreshold = 0.15f;
    std::string ComponentDescription =
        "Outputs velocity and colors it red during abrupt velocity changes. Look for spikes during smooth "
        "movement to detect a problem with netcode.";

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    engine::TextMesh* textMesh() const { return _textMesh.get(); }
    bool spiking() const { return _timeSinceLastVelocitySpike < VelocitySpikeWarningTime; }

  private:
    float _timeSinceLastVelocitySpike = 1;
    float _previousVelocity = 0;
    engine::Vector3 _previousPosition{0, 0, 0};
    engine::Ref<engine::GameObject> _textObject;
    engine::Ref<engine::TextMesh> _textMesh;
};

}  // namespace ZebFramework
