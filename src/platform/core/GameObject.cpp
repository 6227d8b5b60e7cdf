/*
 * Creates game objects, owns their components and sends the lifecycle callbacks. Components live
 * in components_ with the Transform at the front, and World takes ownership of the objects
 * themselves. Awake runs once, when a component's object is first active in the hierarchy, and
 * enableNotified_ pairs each OnDisable with an earlier OnEnable. Callbacks may change or destroy
 * what is being walked, so the loops that send them use snapshots of Refs, and exceptions go to
 * World's failure report instead of the caller.
 */
#include "platform/core/GameObject.h"

#include <algorithm>

#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

namespace engine {

GameObject* GameObject::Create(std::string name, Scene* scene) {
    World& world = World::Instance();
    if (!scene) scene = world.scenes().GetActiveScene();
    return world.Adopt(std::unique_ptr<GameObject>(new GameObject(std::move(name), scene)));
}

GameObject::GameObject(std::string name, Scene* scene) : Object(std::move(name)), scene_(scene) {
    // Set up by hand because Attach treats a Transform as a replacement for an existing
    // transform_. Marking it awoken makes RunAwake pass over it.
    auto t = std::make_unique<Transform>();
    transform_ = t.get();
    transform_->gameObject_ = this;
    transform_->typeName_ = "Transform";
    transform_->awoken_ = true;
    components_.push_back(std::move(t));
}

GameObject::~GameObject() {
    // Components go last-added first; the Transform (first) goes last.
    while (!components_.empty()) components_.pop_back();
}

// Walks from the object itself up to its root; a single inactive ancestor is enough for false.
bool GameObject::activeInHierarchy() const {
    for (const Transform* t = transform_; t; t = t->parent())
        if (!t->gameObject()->activeSelf_) return false;
    return true;
}

Component* GameObject::Attach(std::unique_ptr<Component> component, const char* typeName) {
    Component* c = component.get();
    c->gameObject_ = this;
    c->typeName_ = typeName;
    if (auto* t = dynamic_cast<Transform*>(c)) {
        // A transform kind (a RectTransform) replaces the object's Transform
        // in place: same hierarchy, same local values, still first.
        if (typeid(*transform_) == typeid(*t)) return transform_;
        // Must come before the assignment to components_.front(), which destroys the old
        // Transform.
        t->TakePlaceOf(*transform_);
        t->awoken_ = true;
        transform_ = t;
        components_.front() = std::move(component);
        return c;
    }
    components_.push_back(std::move(component));
    if (auto* b = dynamic_cast<Behaviour*>(c)) World::Instance().RegisterBehaviour(b);
    // On an inactive object Awake waits until ActivationChanged first reports it active.
    if (activeInHierarchy()) RunAwake(c);
    return c;
}

void GameObject::RunAwake(Component* c) {
    if (c->awoken_) return;
    // Set before the call, so an activation change made inside Awake cannot run Awake a second
    // time.
    c->awoken_ = true;
    Ref<Component> alive(c);
    try {
        c->Awake();
    } catch (...) {
        World::ReportCallbackFailure("Awake", c);
    }
    if (!alive) return;
    auto* b = dynamic_cast<Behaviour*>(c);
    // Everything is tested again because Awake may have disabled the behaviour, deactivated the
    // object or already caused its OnEnable.
    if (b && b->enabled_ && !b->enableNotified_ && activeInHierarchy() && !b->IsDestroyRequested()) {
        b->enableNotified_ = true;
        try {
            b->OnEnable();
        } catch (...) {
            World::ReportCallbackFailure("OnEnable", c);
        }
    }
}

// Returns null for an unknown type name and for a registered type that has no create function.
Component* GameObject::AddComponent(std::string_view typeName) {
    const TypeInfo* info = TypeRegistry::Instance().Find(typeName);
    if (!info || !info->create) return nullptr;
    return info->create(*this);
}

// Takes the first match in component order and passes over components already marked for
// destruction.
Component* GameObject::GetComponent(std::string_view typeName) const {
    const TypeInfo* wanted = TypeRegistry::Instance().Find(typeName);
    if (!wanted) return nullptr;
    for (auto& c : components_)
        if (!c->IsDestroyRequested() && wanted->isInstance(*c)) return c.get();
    return nullptr;
}

std::vector<Component*> GameObject::GetComponents(std::string_view typeName) const {
    std::vector<Component*> out;
    const TypeInfo* wanted = TypeRegistry::Instance().Find(typeName);
    if (!wanted) return out;
    for (auto& c : components_)
        if (!c->IsDestroyRequested() && wanted->isInstance(*c)) out.push_back(c.get());
    return out;
}

// Callbacks go out only when the effective state changes. Under an inactive parent, before and
// after are both false, so only activeSelf_ is updated.
void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    bool before = activeInHierarchy();
    activeSelf_ = active;
    bool after = activeInHierarchy();
    if (before != after) ActivationChanged(after);
}

// The caller passes the state from before the move, since the new parent is already in place here.
// Activation callbacks run before the object follows its parent into another scene; an object that
// becomes a root keeps its scene.
void GameObject::OnParentChanged(bool wasActiveInHierarchy) {
    bool now = activeInHierarchy();
    if (now != wasActiveInHierarchy) ActivationChanged(now);
    if (transform_->parent()) {
        Scene* parentScene = transform_->parent()->gameObject()->scene_;
        if (parentScene != scene_) World::Instance().MoveToScene(this, parentScene);
    }
}

// Sends OnEnable/OnDisable down the hierarchy for objects whose effective
// state changed; deactivation stops their routines.
void GameObject::ActivationChanged(bool nowActive) {
    Ref<GameObject> self(this);
    // Callbacks may add or remove components, which would invalidate iterators into components_.
    // The Refs let the loop skip components that are gone.
    auto snapshot = std::vector<Ref<Component>>();
    for (auto& c : components_) snapshot.emplace_back(c.get());
    for (auto& ref : snapshot) {
        Component* c = ref.get();
        if (!c || !self) continue;
        if (nowActive) {
            // A first activation gets Awake and OnEnable from RunAwake. The check below serves
            // behaviours that were awake before, and enableNotified_ keeps OnEnable from being
            // sent twice.
            RunAwake(c);
            auto* b = dynamic_cast<Behaviour*>(c);
            if (b && b->enabled_ && !b->enableNotified_ && !b->IsDestroyRequested()) {
                b->enableNotified_ = true;
                try {
                    b->OnEnable();
                } catch (...) {
                    World::ReportCallbackFailure("OnEnable", c);
                }
            }
        } else if (auto* b = dynamic_cast<Behaviour*>(c)) {
            // Runs for disabled behaviours too, whereas OnDisable goes only to those that had been
            // sent OnEnable.
            b->StopAllCoroutines();
            if (b->enableNotified_) {
                b->enableNotified_ = false;
                try {
                    b->OnDisable();
                } catch (...) {
                    World::ReportCallbackFailure("OnDisable", c);
                }
            }
        }
    }
    if (!self) return;
    auto children = std::vector<Ref<GameObject>>();
    for (Transform* t : transform_->children()) children.emplace_back(t->gameObject());
    // A child with activeSelf_ off was inactive before and stays so, hence its whole subtree is
    // skipped.
    for (auto& child : children)
        if (child && child->activeSelf_) child->ActivationChanged(nowActive);
}

// Calls the handler of every component that has one, not just the first, and does so on inactive
// objects too. The result tells whether a handler was found, even if it threw.
bool GameObject::SendMessage(std::string_view method, const FieldValue& argument) {
    bool received = false;
    auto snapshot = std::vector<Ref<Component>>();
    for (auto& c : components_) snapshot.emplace_back(c.get());
    for (auto& ref : snapshot) {
        Component* c = ref.get();
        if (!c) continue;
        const TypeInfo* info = TypeRegistry::Instance().TypeOf(*c);
        if (!info) continue;
        if (auto* handler = info->FindMessage(method)) {
            received = true;
            try {
                (*handler)(*c, argument);
            } catch (...) {
                World::ReportCallbackFailure("SendMessage", c);
            }
        }
    }
    return received;
}

void GameObject::DestroyComponentNow(Component* component) {
    auto it = std::find_if(components_.begin(), components_.end(),
                           [component](const std::unique_ptr<Component>& c) { return c.get() == component; });
    if (it == components_.end() || it == components_.begin()) return;  // never the Transform
    // Taken out of the list before the callbacks, so they no longer find it through GetComponent;
    // owned keeps it alive until the function ends.
    std::unique_ptr<Component> owned = std::move(*it);
    components_.erase(it);
    if (auto* b = dynamic_cast<Behaviour*>(owned.get()); b && b->enableNotified_) {
        b->enableNotified_ = false;
        try {
            b->OnDisable();
        } catch (...) {
            World::ReportCallbackFailure("OnDisable", b);
        }
    }
    // A component that never had Awake, because its object was never active, gets no OnDestroy
    // either.
    if (owned->awoken_) {
        try {
            owned->OnDestroy();
        } catch (...) {
            World::ReportCallbackFailure("OnDestroy", owned.get());
        }
    }
}

static GameObject* FindByPath(std::string_view path) {
    auto slash = path.find('/');
    std::string_view rootName = path.substr(0, slash);
    for (auto& go : World::Instance().objects()) {
        if (go->transform()->parent() || go->name() != rootName || go->IsDestroyRequested()) continue;
        if (slash == std::string_view::npos) return go->activeInHierarchy() ? go.get() : nullptr;
        // For "UI/Panel/Ok" the root must be named "UI" and "Panel/Ok" is looked up below it. If
        // that finds nothing active, the next root of the same name is tried.
        Transform* t = go->transform()->Find(path.substr(slash + 1));
        if (t && t->gameObject()->activeInHierarchy()) return t->gameObject();
    }
    return nullptr;
}

// "/UI/Panel" and "UI/Panel" mean the same. Only active objects not marked for destruction are
// returned, and among equals the first in World's list wins.
GameObject* GameObject::Find(std::string_view nameOrPath) {
    if (nameOrPath.empty()) return nullptr;
    if (nameOrPath.front() == '/') nameOrPath.remove_prefix(1);
    if (nameOrPath.find('/') != std::string_view::npos) return FindByPath(nameOrPath);
    for (auto& go : World::Instance().objects())
        if (go->name() == nameOrPath && !go->IsDestroyRequested() && go->activeInHierarchy()) return go.get();
    return nullptr;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
    for (auto& go : World::Instance().objects())
        if (go->tag_ == tag && !go->IsDestroyRequested() && go->activeInHierarchy()) return go.get();
    return nullptr;
}

// Applies the same filter as FindWithTag but gathers every match; the result is empty when there
// is none.
std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    for (auto& go : World::Instance().objects())
        if (go->tag_ == tag && !go->IsDestroyRequested() && go->activeInHierarchy()) out.push_back(go.get());
    return out;
}

}  // namespace engine
