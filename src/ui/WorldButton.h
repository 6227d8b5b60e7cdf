#pragma once
// A button in the scene rather than on a canvas: a 2D box collider under the
// pointer, an optional text mesh caption, scaling while hovered and hold
// events that begin after a while and then repeat ever faster.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/physics/Physics.h"
#include "platform/toolkit/UIEvent.h"

namespace engine {
// Not included: its TextAnchor is declared again by the toolkit's Text.h.
class TextMesh;
}  // namespace engine

namespace Pathwright {

class Button : public engine::Behaviour {
  public:
    const char* TypeName() const override { return "Button"; }

    engine::UIEvent<Button*> OnButtonDown, OnButtonUp, OnButtonHeldBegins, OnButtonHeldRepeats, OnButtonHeld;
    engine::Ref<engine::TextMesh> label;
    engine::Ref<engine::BoxCollider2D> bcollider;
    // The pointer's world point is its screen point: this host has no
    // cameras, and world units are pixels as for world-space canvases.
    engine::Vector3 ScaleWhenHovering{1, 1, 1};
    engine::Vector3 ScaleWhenIdle{1, 1, 1};
    float ScaleSpeed = 0.1f;
    float holdTimeEventTimeout = 1.5f;
    float holdTimeRepeatsEventTimeout = 0.5f;
    float holdTimeRepeatsEventTimeoutMax = 0.5f;
    float holdTimeRepeatsEventTimeoutMin = 0.15f;
    float holdTimeRepeatsEventDecreasePerStep = 0.01f;
    bool isTouched = false;
    bool touchKeepedEventSent = false;
    float holdTimer = 0;
    float holdRepeatTimer = 0;

    float HoldTimer() const { return holdTimer; }
    void Start() override { OnStart(); }
    void Update() override { OnUpdate(); }
    // Subclasses extend these.
    virtual void OnStart();
    virtual void OnUpdate();

  private:
    bool pressed_ = false;
};

}  // namespace Pathwright
