#pragma once
// Companions of the on-screen stick: a resting placeholder shown while the
// stick is hidden, a stand-in image that mirrors the stick, and a log line
// for every touch the gesture recognizer sees land.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/services/TouchGesture.h"
#include "platform/services/VirtualJoystick.h"
#include "platform/toolkit/Canvas.h"
#include "platform/toolkit/Graphic.h"
#include "platform/toolkit/RectTransform.h"

namespace ZebFramework {

// The stick shows where a finger lands and hides when it lifts: it counts
// as visible while it is active and enabled and a finger holds it.
bool JoystickVisible(const engine::VirtualJoystick* joystick);

}  // namespace ZebFramework

// Sits where the stick rests and fades out while the stick is shown.
class TranslucentJoyStick : public engine::Behaviour {
  public:
    const char* TypeName() const override { return "TranslucentJoyStick"; }

    engine::Ref<engine::Transform> areaTrf;      // authored
    engine::Ref<engine::GameObject> joyStickGO;  // authored
    engine::Ref<engine::Transform> trf;
    engine::Ref<engine::CanvasGroup> cg;
    engine::Ref<engine::VirtualJoystick> joyStick;

    // The fields may be authored after creation: Init runs the step again.
    void Awake() override { Init(); }
    void Init();
    void Update() override;
};

namespace ZebFamework {

// An image standing in for the real stick while it is hidden.
class ZebFakeJoystick : public engine::Behaviour {
  public:
    const char* TypeName() const override { return "ZebFakeJoystick"; }

    engine::Ref<engine::RectTransform> realJoyStickTrf;  // authored
    engine::Ref<engine::RectTransform> fakeThumbTrf;     // authored
    engine::Ref<engine::RectTransform> realThumbTrf;     // authored
    engine::Ref<engine::RectTransform> trf;
    engine::Ref<engine::Image> imgCom;
    engine::Ref<engine::VirtualJoystick> joyStick;

    void Start() override;
    void Update() override;
};

}  // namespace ZebFamework

// Logs "Touch In" and the position of every touch that lands while enabled.
class TouchStartLogger : public engine::Behaviour {
  public:
    const char* TypeName() const override { return "TouchStartLogger"; }

    // The recognizer to listen to; when unset, the one on this object.
    engine::Ref<engine::TouchGesture> recognizer;

    void OnEnable() override;
    void OnDisable() override { Unsubscribe(); }
    void OnDestroy() override { Unsubscribe(); }

  private:
    void Unsubscribe();
    engine::Ref<engine::TouchGesture> heard_;
    int listener_ = 0;
};
