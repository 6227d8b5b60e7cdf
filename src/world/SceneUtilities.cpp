#include "world/SceneUtilities.h"

#include <cmath>
#include <cstdio>

#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"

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

ActiveDelayer::~ActiveDelayer() {
    OnDestroy();
}

void ActiveDelayer::Start() {
    gameObject()->SetActive(false);
    const float due = engine::Time::time() + delayTime;
    engine::Ref<engine::GameObject> object = gameObject();
    hook_ = engine::World::Instance().AddPhaseHook(engine::FramePhase::AfterUpdate, [this, object, due] {
        if (engine::Time::time() + 1e-6f < due) return;
        engine::World::Instance().RemovePhaseHook(hook_);
        hook_ = 0;
        if (object) object->SetActive(true);
    });
}

void ActiveDelayer::OnDestroy() {
    if (hook_) engine::World::Instance().RemovePhaseHook(hook_);
    hook_ = 0;
}

void BoxCaster::Raycast() {
    m_Hits = engine::Physics::BoxCastAll(origin, halfSize, direction, transform()->rotation(), m_MaxDistance);
    for (const engine::RaycastHit& hit : m_Hits) {
        const std::string name = hit.collider ? hit.collider->gameObject()->name() : std::string();
        engine::Debug::Log("Hit : " + name + ",point:" + VectorText(hit.point));
    }
    m_HitDetect = !m_Hits.empty();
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

void MotionDebugger::OnEnable() {
    engine::GameObject* text = engine::GameObject::Create("VelocityText", gameObject()->scene());
    text->transform()->SetParent(transform(), false);
    text->transform()->set_localScale(engine::Vector3(TextScale));
    engine::TextMesh* mesh = text->AddComponent<engine::TextMesh>();
    mesh->anchor = engine::TextAnchor::MiddleCenter;
    _textObject = text;
    _textMesh = mesh;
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
    _timeSinceLastVelocitySpike += dt;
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
    if (_textObject) _textObject->transform()->set_position(position + TextOffset);
}

}  // namespace ZebFramework
