#pragma once
// The touch-reading facade for scripts (ZebFramework.Input). Where the host
// has a touch screen the touches are the engine's; elsewhere one touch is
// made up from mouse button 0 (SimulateTouchWithMouse), so scripts written
// for touches run on a desktop as well. Buttons pass straight through.
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/system/Input.h"

namespace ZebFramework {

class SimulateTouchWithMouse {
  public:
    static SimulateTouchWithMouse& Instance();

    // Updates at most once a frame, then the made-up touch of this frame, if any.
    std::optional<engine::Touch> FakeTouch();

    float lastUpdateTime = -1;
    engine::Vector3 prevMousePos{0, 0, 0};
    std::optional<engine::Touch> fakeTouch;

  private:
    void Update();
};

class Input {
  public:
    static bool touchSupported() { return engine::Input::touchSupported(); }
    static int touchCount();
    static engine::Touch GetTouch(int index);
    static std::vector<engine::Touch> touches();

    // Virtual buttons by name: "Submit", "Cancel", "Jump", "Fire1" to "Fire3"
    // (the engine's default set). Another name throws.
    static bool GetButton(const std::string& name);
    static bool GetButtonDown(const std::string& name);
    static bool GetButtonUp(const std::string& name);
    static bool GetMouseButton(int button) { return engine::Input::GetMouseButton(button); }
    static bool GetMouseButtonDown(int button) { return engine::Input::GetMouseButtonDown(button); }
    static bool GetMouseButtonUp(int button) { return engine::Input::GetMouseButtonUp(button); }
};

}  // namespace ZebFramework
