#pragma once
// Small components with one purpose each: following another object, showing
// an object after a delay, a box-shaped physics probe, a projector switched
// with visibility, a speed readout for checking smoothed motion, and an
// interface element that tracks a scene point on screen.
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/Projector.h"
#include "platform/render/TextMesh.h"
#include "platform/toolkit/Canvas.h"
#include "platform/toolkit/RectTransform.h"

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

// An interface element that follows a scene point (the followed object plus
// offset) on screen after all updates, shrinks with distance from the camera
// and fades over distance bands. A frame in which neither the camera nor the
// point moved leaves the element untouched.
class Billboard : public engine::Behaviour {
  public:
    engine::Vector3 offset{0, 0, 0};
    float baseDistance = 25;
    float scale = 1;
    float maxScale = 100;
    engine::Vector2 baseScale{1, 1};
    engine::Ref<engine::Camera> mainCm;
    engine::Vector3 prevCmPos{0, 0, 0};
    engine::Vector3 prevTargetPos{0, 0, 0};
    engine::Ref<engine::RectTransform> rectTrf;
    engine::Ref<engine::Canvas> canvas;
    float minAlpha = 0;
    // Fade in from entry 0 to 1, fade out from entry 2 to 3.
    std::vector<float> disRegion{10, 30, 998, 999};
    engine::Ref<engine::CanvasGroup> canvasGroup;

    void Awake() override;
    void LateUpdate() override;

    void BindBaseInfo(engine::Transform* fldTrf, engine::Vector3 offset, engine::Canvas* canvas, float scale,
                      float baseDistance);
    engine::Transform* fld() const { return m_fld.get(); }
    // Setting the followed object hides the element until its next update.
    void set_fld(engine::Transform* target);

    // The opacity for a distance d from the camera under disRegion and minAlpha.
    float AlphaAt(float d) const;

  private:
    engine::Ref<engine::Transform> m_fld;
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
