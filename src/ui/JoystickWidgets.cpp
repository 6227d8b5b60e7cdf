/*
 * Keeps placeholder visuals in step with an on-screen stick and logs touches. Both placeholders
 * look up their components first, then in Update copy the stick's position and show themselves
 * while JoystickVisible is false. The logger is driven by enabling and disabling instead, and
 * holds one listener at a time.
 */
#include "ui/JoystickWidgets.h"

#include <cstdio>
#include <string>

#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"

namespace ZebFramework {

bool JoystickVisible(const engine::VirtualJoystick* joystick) {
    return joystick && joystick->isActiveAndEnabled() && joystick->held();
}

}  // namespace ZebFramework

using ZebFramework::JoystickVisible;

void TranslucentJoyStick::Init() {
    trf = engine::Ref<engine::Transform>(transform());
    cg = engine::Ref<engine::CanvasGroup>(gameObject()->GetComponent<engine::CanvasGroup>());
    if (!cg) cg = engine::Ref<engine::CanvasGroup>(gameObject()->AddComponent<engine::CanvasGroup>());
    // Cleared first because Init can run again after joyStickGO was changed or unset.
    joyStick = {};
    if (joyStickGO) {
        joyStick = engine::Ref<engine::VirtualJoystick>(joyStickGO->GetComponent<engine::VirtualJoystick>());
        if (areaTrf) joyStickGO->transform()->set_position(areaTrf->position());
    }
    cg->set_alpha(1);
}

void TranslucentJoyStick::Update() {
    if (!joyStickGO || !trf) return;
    trf->set_position(joyStickGO->transform()->position());
    if (cg) cg->set_alpha(JoystickVisible(joyStick.get()) ? 0.0f : 1.0f);
}

namespace ZebFamework {

void ZebFakeJoystick::Start() {
    // A plain transform gives null here, and the steps that use trf are then skipped.
    trf = engine::Ref<engine::RectTransform>(dynamic_cast<engine::RectTransform*>(transform()));
    imgCom = engine::Ref<engine::Image>(gameObject()->GetComponent<engine::Image>());
    if (!realJoyStickTrf) return;
    joyStick = engine::Ref<engine::VirtualJoystick>(
        realJoyStickTrf->gameObject()->GetComponent<engine::VirtualJoystick>());
    // Scale and size are copied once; Update follows only the position.
    if (trf) {
        trf->set_position(realJoyStickTrf->position());
        trf->set_localScale(realJoyStickTrf->localScale());
        trf->set_sizeDelta(realJoyStickTrf->sizeDelta());
    }
    if (fakeThumbTrf && realThumbTrf) {
        fakeThumbTrf->set_localScale(realThumbTrf->localScale());
        fakeThumbTrf->set_sizeDelta(realThumbTrf->sizeDelta());
    }
}

void ZebFakeJoystick::Update() {
    if (!realJoyStickTrf) return;
    if (trf) trf->set_position(realJoyStickTrf->position());
    // Only the image is switched, so this component keeps updating and can show it again.
    if (imgCom) imgCom->set_enabled(!JoystickVisible(joyStick.get()));
}

}  // namespace ZebFamework

void TouchStartLogger::OnEnable() {
    Unsubscribe();
    engine::TouchGesture* g = recognizer.get();
    if (!g) g = gameObject()->GetComponent<engine::TouchGesture>();
    if (!g) return;
    // Remembered because recognizer may be reassigned before the listener is removed.
    heard_ = engine::Ref<engine::TouchGesture>(g);
    listener_ = g->AddTouchStartListener([](const engine::Touch& t) {
        char where[64];
        std::snprintf(where, sizeof where, "(%.1f, %.1f)", t.position.x, t.position.y);
        engine::Debug::Log(std::string("Touch In") + where);
    });
}

// Emptying heard_ makes a second call do nothing, as when OnDestroy follows OnDisable.
void TouchStartLogger::Unsubscribe() {
    if (auto* g = heard_.get()) g->RemoveTouchStartListener(listener_);
    heard_ = {};
    listener_ = 0;
}
