#pragma once
// The frame-rate overlay and the script helper that switches it.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"

// Measures the frame rate over every 11 frames and shows it as "FPS:{0}"
// (one decimal) in a red label at the top left.
class StatisticsPanel : public engine::Behaviour {
  public:
    const char* TypeName() const override { return "StatisticsPanel"; }

    int frameCount = 0;
    float recordTime = 0;
    float fps = 30;

    // The label as the overlay draws it (this host has no immediate-mode
    // drawing: OnGUI keeps what it would draw).
    struct Label {
        std::string text;
        engine::Rect rect{10, 30, 300, 50};
        int fontSize = 30;
        engine::Color color{1, 0, 0, 1};
    };

    void Start() override;
    void Update() override;
    void OnGUI() override { shown_.text = Text(); }
    std::string Text() const;
    const Label& shown() const { return shown_; }

  private:
    Label shown_;
};

namespace ZebFramework {

// A scene's gizmo test object, so that scenes and scripts that name it load.
// The host engine draws no gizmos, so it has no behaviour of its own.
class GizmosTest : public engine::Behaviour {
  public:
    const char* TypeName() const override { return "GizmosTest"; }
};

struct DebugHelper {
    // Adds a StatisticsPanel to the object when visible and it has none;
    // destroys the object's panel when not.
    static void ShowFPS(engine::GameObject* go, bool visible);
    // The user's profile folder ($HOME), empty when unknown.
    static std::string GetUserPath();
};

}  // namespace ZebFramework
