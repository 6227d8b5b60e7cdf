/*
 * Implements small scene components that the engine drives through its frame callbacks. The two
 * followers and the screen element work in LateUpdate, so they read positions that the frame's
 * updates have already changed. The delayed activation goes through a world phase hook instead,
 * because its own object is inactive while it waits. The screen element skips frames whose camera
 * and target positions match the ones it last handled, and the speed readout measures the distance
 * from the previously stored position.
 */
#include "world/SceneUtilities.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/system/Screen.h"
#include "platform/toolkit/Canvas.h"

namespace ZebFramework {

namespace {

std::string VectorText(engine::Vector3 v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", v.x, v.y, v.z);
    return buf;
}

}  // namespace

void CopyPosition::LateUpdate() {
    if (target) transform()->set_position(target->position());
}

void SmoothFollow::LateUpdate() {
    if (target) transform()->set_position(target->position() + offsetPostion);
}

// Virtual dispatch in a destructor stops at this class, so this runs the OnDestroy below. It drops
// a hook that still captures this; if OnDestroy already ran, hook_ is 0 and nothing happens.
ActiveDelayer::~ActiveDelayer() {
    OnDestroy();
}

void ActiveDelayer::Start() {
    gameObject()->SetActive(false);
    // The deadline is fixed once: a start at 12 s with delayTime 1 is due at 13 s.
    const float due = engine::Time::time() + delayTime;
    engine::Ref<engine::GameObject> object = gameObject();
    hook_ = engine::World::Instance().AddPhaseHook(engine::FramePhase::AfterUpdate, [this, object, due] {
        if (engine::Time::time() + 1e-6f < due) return;
        // Removing the hook makes the activation happen once, and the zeroed id keeps OnDestroy
        // from removing it again.
        engine::World::Instance().RemovePhaseHook(hook_);
        hook_ = 0;
        if (object) object->SetActive(true);
    });
}

void ActiveDelayer::OnDestroy() {
    if (hook_) engine::World::Instance().RemovePhaseHook(hook_);
    hook_ = 0;
}

// Replaces the results of the previous cast. m_Hit is the first entry in the order the cast
// returned, with no sorting by distance here.
void BoxCaster::Raycast() {
    m_Hits = engine::Physics::BoxCastAll(origin, halfSize, direction, transform()->rotation(), m_MaxDistance);
    for (const engine::RaycastHit& hit : m_Hits) {
        const std::string name = hit.collider ? hit.collider->gameObject()->name() : std::string();
        engine::Debug::Log("Hit : " + name + ",point:" + VectorText(hit.point));
    }
    m_HitDetect = !m_Hits.empty();
    // A miss resets m_Hit, so no hit from an earlier cast lingers.
    m_Hit = m_HitDetect ? m_Hits.front() : engine::RaycastHit{};
    if (m_HitDetect) {
        const std::string name = m_Hit.collider ? m_Hit.collider->gameObject()->name() : std::string();
        engine::Debug::Log("Single Hit : " + name + ",point:" + VectorText(m_Hit.point));
    }
}

void AutoProjector::OnBecameVisible() {
    if (shadowProjector) shadowProjector->enabled = true;
}

void AutoProjector::OnBecameInvisible() {
    if (shadowProjector) shadowProjector->enabled = false;
}

void Billboard::Awake() {
    rectTrf = dynamic_cast<engine::RectTransform*>(transform());
    const engine::Vector3 local = transform()->localScale();
    baseScale = engine::Vector2(local.x, local.y) * scale;
    mainCm = engine::Camera::main();
    canvasGroup = gameObject()->GetComponent<engine::CanvasGroup>();
}

// Takes the current local scale as the new base: 2 with scaleIn 0.5 gives 1. LateUpdate overwrites
// the local scale, so bind before it has resized the element. The null checks let this run before
// Awake.
void Billboard::BindBaseInfo(engine::Transform* fldTrf, engine::Vector3 offsetIn, engine::Canvas* canvasIn,
                             float scaleIn, float baseDistanceIn) {
    m_fld = fldTrf;
    offset = offsetIn;
    canvas = canvasIn;
    scale = scaleIn;
    baseDistance = baseDistanceIn;
    if (!rectTrf) rectTrf = dynamic_cast<engine::RectTransform*>(transform());
    if (!mainCm) mainCm = engine::Camera::main();
    const engine::Vector3 local = transform()->localScale();
    baseScale = engine::Vector2(local.x, local.y) * scale;
    // Negated positions can only match by chance, so the next frame updates.
    if (mainCm) prevCmPos = -mainCm->transform()->position();
    if (m_fld) prevTargetPos = -(m_fld->position() + offset);
}

void Billboard::set_fld(engine::Transform* target) {
    m_fld = target;
    if (canvasGroup) canvasGroup->set_alpha(0);
}

// With the default bands and minAlpha 0, distance 5 gives 0, 20 gives (20 - 10) / 20 = 0.5, 100
// gives 1 and 998.5 gives 0.5. A list with fewer than two entries has no near fade, one with fewer
// than four no far fade.
float Billboard::AlphaAt(float d) const {
    // A band of zero or negative width is a step: no division by its width.
    auto ramp = [](float num, float width) { return width > 0 ? std::clamp(num / width, 0.0f, 1.0f) : 0.0f; };
    const std::vector<float>& b = disRegion;
    if (b.size() >= 2 && d < b[1]) return minAlpha + ramp(d - b[0], b[1] - b[0]) * (1 - minAlpha);
    if (b.size() >= 4 && d > b[2]) return minAlpha + ramp(b[3] - d, b[3] - b[2]) * (1 - minAlpha);
    return 1;
}

void Billboard::LateUpdate() {
    if (!m_fld || !canvas || !rectTrf) return;
    if (!mainCm) mainCm = engine::Camera::main();
    engine::Camera* cam = mainCm.get();
    engine::RectTransform* canvasRect = canvas->rectTransform();
    if (!cam || !canvasRect) return;

    const engine::Vector3 p = m_fld->position() + offset;
    const engine::Vector3 camPos = cam->transform()->position();
    if (camPos == prevCmPos && p == prevTargetPos) return;
    prevCmPos = camPos;
    prevTargetPos = p;

    const engine::Vector2 screen{float(engine::Screen::width()), float(engine::Screen::height())};
    const std::optional<engine::Vector3> s = cam->WorldToScreenPoint(p, screen);
    if (!s || s->z <= 0) {  // behind the camera
        if (canvasGroup) canvasGroup->set_alpha(0);
        // An element without a canvas group has no alpha to drop, so moving it far away hides it
        // too.
        rectTrf->set_anchoredPosition(engine::Vector2(-9999, -9999));
        return;
    }
    engine::Vector2 local;
    if (engine::ScreenPointToLocalPointInRectangle(*canvasRect, engine::Vector2(s->x, s->y),
                                                   engine::EventCameraOf(*canvasRect), local))
        rectTrf->set_anchoredPosition(local);

    if (s->x > 0 && s->x < screen.x && s->y > 0 && s->y < screen.y) {
        const float d = glm::length(engine::Vector3(cam->worldToCameraMatrix() * engine::Vector4(p, 1)));
        // At the default baseDistance of 25, a point 50 away is drawn at half size and one 12.5
        // away at double; maxScale caps the growth close to the camera.
        const float k = std::min(maxScale, baseDistance / d);
        rectTrf->set_localScale(engine::Vector3(baseScale.x * k, baseScale.y * k, 1));
        if (canvasGroup) canvasGroup->set_alpha(AlphaAt(d));
    } else if (canvasGroup && canvasGroup->alpha() > 0) {
        canvasGroup->set_alpha(0);
    }
}

void MotionDebugger::OnEnable() {
    engine::GameObject* text = engine::GameObject::Create("VelocityText", gameObject()->scene());
    text->transform()->SetParent(transform(), false);
    text->transform()->set_localScale(engine::Vector3(TextScale));
    engine::TextMesh* mesh = text->AddComponent<engine::TextMesh>();
    mesh->anchor = engine::TextAnchor::MiddleCenter;
    _textObject = text;
    _textMesh = mesh;
    // Starting from the current position keeps a move made while disabled from counting as speed.
    _previousPosition = transform()->position();
}

void MotionDebugger::OnDisable() {
    if (_textObject) engine::Destroy(_textObject.get());
    _textObject = nullptr;
    _textMesh = nullptr;
}

void MotionDebugger::Update() {
    const float dt = engine::Time::deltaTime();
    if (!(dt > 0)) return;  // no speed from a frame without time
    const engine::Vector3 position = transform()->position();
    const float speed = glm::length(position - _previousPosition) / dt;
    // Counted up before the spike test, so a spike leaves exactly 0 and the text turns red in this
    // same frame.
    _timeSinceLastVelocitySpike += dt;
    // Relative change, up or down: with threshold 0.15, going from 10 to 12 is 0.2 and a spike, 10
    // to 11 is not. The 0.01 floor avoids dividing by a speed near zero, so starting from rest
    // does not count.
    const bool spike =
        _previousVelocity > 0.01f && std::abs(speed / _previousVelocity - 1) > VelocitySpikeThreshold;
    if (spike) _timeSinceLastVelocitySpike = 0;
    if (engine::TextMesh* mesh = _textMesh.get()) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.2f", speed);
        mesh->text = buf;
        mesh->color = spiking() ? engine::Color{1, 0, 0, 1} : engine::Color{0, 1, 0, 1};
    }
    _previousVelocity = speed;
    _previousPosition = position;
    // Set in world space, so the offset does not swing round when the object turns.
    if (_textObject) _textObject->transform()->set_position(position + TextOffset);
}

}  // namespace ZebFramework
