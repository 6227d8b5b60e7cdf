#pragma once
// Development overlay: shows the latest update notification's text.
#include <string>

#include "core/Base.h"

namespace ScriptKit {

class AppView : public View {
  public:
    void Awake() override;
    void OnMessage(const IMessage& message) override;
    void OnGUI() override;

    const std::string& message() const { return message_; }
    // What the last GUI pass drew.
    const std::string& lastLabel() const { return lastLabel_; }

  private:
    std::string message_;
    std::string lastLabel_;
};

}  // namespace ScriptKit
