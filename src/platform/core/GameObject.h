#pragma once
// A scene object: name, tag, layer, active state, its Transform and its
// components in the order they were added. GameObjects are owned by the
// World; create them with GameObject::Create and end them with Destroy.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/FieldValue.h"
#include "platform/core/Transform.h"

namespace engine {

class Scene;

class GameObject : public Object {
  public:
    // Creates an object in the active scene (or the given one).
    static GameObject* Create(std::string name = "New Game Object", Scene* scene = nullptr);
    ~GameObject() override;

    const char* TypeName() const override { return "GameObject"; }

    Transform* transform() const { return transform_; }
    Scene* scene() const { return scene_; }

    const std::string& tag() const { return tag_; }
    void set_tag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    // Layers are 0..31; other values are clamped so masks never shift out of range.
    void set_layer(int layer) { layer_ = layer < 0 ? 0 : (layer > 31 ? 31 : layer); }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void SetActive(bool active);

    template <class T, class... Args>
    T* AddComponent(Args&&... args);
    // By registered type name ("Pathwright.AStarAgent" or a unique short name).
    Component* AddComponent(std::string_view typeName);

    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    Component* GetComponent(std::string_view typeName) const;
    std::vector<Component*> GetComponents(std::string_view typeName) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Calls the method registered under this name on every component that
    // has it. Returns whether any component received it.
    bool SendMessage(std::string_view method, const FieldValue& argument = {});

    // Finds an active object by name, or by a path from a root ("A/B/C").
    static GameObject* Find(std::string_view nameOrPath);
    static GameObject* FindWithTag(std::string_view tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

    // Engine-internal: hierarchy and life cycle hooks.
    void OnParentChanged(bool wasActiveInHierarchy);
    void DestroyComponentNow(Component* component);

  private:
    friend class World;
    friend class Scene;
    GameObject(std::string name, Scene* scene);
    Component* Attach(std::unique_ptr<Component> component, const char* typeName);
    void ActivationChanged(bool nowActive);
    void RunAwake(Component* c);

    Transform* transform_ = nullptr;
    Scene* scene_ = nullptr;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    std::vector<std::unique_ptr<Component>> components_;
};

const char* RegisteredTypeName(const std::type_info& type);

template <class T, class... Args>
T* GameObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    static_assert(!std::is_same_v<T, Transform>, "every GameObject has its Transform already");
    // A derived transform kind replaces the Transform (or is answered when
    // the object has that kind already).
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    return static_cast<T*>(Attach(std::move(component), RegisteredTypeName(typeid(T))));
}

template <class T>
T* GameObject::GetComponent() const {
    for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyRequested()) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyRequested()) out.push_back(t);
    return out;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* child : transform_->children())
        if (T* t = child->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
T* Component::GetComponent() const {
    return gameObject_ ? gameObject_->GetComponent<T>() : nullptr;
}

}  // namespace engine
