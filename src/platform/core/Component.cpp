/*
 * Answers a component's queries through its object and turns changes of a behaviour's enabled flag
 * into OnEnable and OnDisable calls. enableNotified_ keeps those two calls paired. Routines go to
 * the shared scheduler with the behaviour as their owner, and that owner is how they are all
 * stopped together.
 */
#include "platform/core/Component.h"

#include "platform/core/GameObject.h"
#include "platform/core/Routine.h"
#include "platform/core/TypeRegistry.h"

namespace engine {

const char* Component::TypeName() const {
    if (typeName_) return typeName_;
    const TypeInfo* info = TypeRegistry::Instance().TypeOf(*this);
    return info ? info->name.c_str() : "Component";
}

Transform* Component::transform() const {
    return gameObject_ ? gameObject_->transform() : nullptr;
}

const std::string& Component::tag() const {
    static const std::string untagged = "Untagged";
    return gameObject_ ? gameObject_->tag() : untagged;
}

bool Component::CompareTag(std::string_view tag) const {
    return this->tag() == tag;
}

Behaviour::~Behaviour() {
    RoutineScheduler::Instance().StopAll(this);
}

bool Behaviour::isActiveAndEnabled() const {
    return enabled_ && gameObject() && gameObject()->activeInHierarchy() && !IsDestroyRequested();
}

void Behaviour::set_enabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    // On an inactive object only the flag changes; neither callback is sent from here.
    if (!gameObject() || !gameObject()->activeInHierarchy()) return;
    if (value && !enableNotified_) {
        // Set before the callback, so an OnEnable that disables its own behaviour still gets the
        // matching OnDisable.
        enableNotified_ = true;
        OnEnable();
    } else if (!value && enableNotified_) {
        enableNotified_ = false;
        OnDisable();
    }
}

RoutineHandle Behaviour::StartCoroutine(Routine routine) {
    return RoutineScheduler::Instance().Start(std::move(routine), this);
}

void Behaviour::StopCoroutine(const RoutineHandle& handle) {
    if (auto task = handle.lock()) task->Stop();
}

void Behaviour::StopAllCoroutines() {
    RoutineScheduler::Instance().StopAll(this);
}

}  // namespace engine
