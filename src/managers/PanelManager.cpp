/*
 * Finds and destroys panels by name beneath one tagged transform, which is looked up on first use
 * and again whenever the held reference is empty.
 */
#include "managers/PanelManager.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace ScriptKit {

engine::Transform* PanelManager::Parent() {
    if (!parent_) {
        if (engine::GameObject* go = engine::GameObject::FindWithTag("GuiCamera")) parent_ = go->transform();
    }
    return parent_.get();
}

void PanelManager::CreatePanel(const std::string&, const std::function<void()>&) {}

void PanelManager::ClosePanel(const std::string& name) {
    engine::Transform* parent = Parent();
    if (!parent) return;
    // ClosePanel("Shop") looks for the child "ShopPanel".
    if (engine::Transform* panel = parent->Find(name + "Panel")) engine::Destroy(panel->gameObject());
}

}  // namespace ScriptKit
