#pragma once
// The template panel manager: panels are children of the "GuiCamera" object.
#include <functional>
#include <string>

#include "core/Base.h"
#include "platform/core/Transform.h"

namespace ScriptKit {

class PanelManager : public Manager {
  public:
    // The transform of the object tagged "GuiCamera", cached once found.
    engine::Transform* Parent();
    // There is no panel template to copy: nothing is created, func is not called.
    void CreatePanel(const std::string& name, const std::function<void()>& func);
    // Destroys the child name + "Panel" of Parent when there is one.
    void ClosePanel(const std::string& name);

  private:
    engine::Ref<engine::Transform> parent_;
};

}  // namespace ScriptKit
