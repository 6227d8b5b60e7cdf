#pragma once
// Scripted buttons. ButtonBase hands pointer down, up and exit to a pointer
// function (name, event data) and clicks to a click function (event data).
// ButtonExtension adds a long press (after pressDurationTime, then every
// pressCallInterval while held), a double-click window, and CancelPress,
// which silences the rest of the current press. Its timers run in Update
// with the frame time; comparisons against the durations are strict, and
// time beyond one period carries over.
#include "platform/core/Component.h"
#include "platform/lua/LuaFunction.h"
#include "platform/toolkit/EventSystem.h"

namespace ZebFramework {

class ButtonBase : public engine::Behaviour,
                   public engine::IPointerDownHandler,
                   public engine::IPointerUpHandler,
                   public engine::IPointerExitHandler,
                   public engine::IPointerClickHandler {
  public:
    using LuaFunction = engine::lua::LuaFunction;

    LuaFunction clickFunc;
    LuaFunction pointerFunc;

    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;
    void OnPointerExit(engine::PointerEventData& e) override;
    virtual void SetClickFunc(const LuaFunction& f) { clickFunc = f; }
    virtual void SetPointerFunc(const LuaFunction& f) { pointerFunc = f; }
    void OnPointerClick(engine::PointerEventData& e) override;

    const LuaFunction& GetClickFunc() const { return clickFunc; }
    const LuaFunction& GetPointerFunc() const { return pointerFunc; }
};

class ButtonExtension : public ButtonBase {
  public:
    float pressDurationTime = 0;
    float doubleClickIntervalTime = 0;
    float pressCallInterval = 0;
    LuaFunction pressFunc;
    LuaFunction pressUpFunc;
    LuaFunction dbClickFunc;
    bool isDown = false;
    bool isPress = false;
    bool isCanceled = false;
    bool ignoreClickOfPress = false;
    float downTime = 0;
    float clickIntervalTime = 0;
    int clickTimes = 0;

    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;
    void OnPointerExit(engine::PointerEventData& e) override;
    void SetClickFunc(const LuaFunction& f) override { ButtonBase::SetClickFunc(f); }
    void SetPointerFunc(const LuaFunction& f) override { ButtonBase::SetPointerFunc(f); }
    void OnPointerClick(engine::PointerEventData& e) override;

    void SetPressFunc(const LuaFunction& press, float interval, const LuaFunction& up) {
        pressFunc = press;
        pressUpFunc = up;
        pressDurationTime = interval;
    }
    void SetDoubleClickFunc(const LuaFunction& f, float interval) {
        dbClickFunc = f;
        doubleClickIntervalTime = interval;
    }
    void SetPressCallInterval(float interval) { pressCallInterval = interval; }
    void CancelPress() { isCanceled = true; }

    // One frame of the press and double-click timers.
    void Tick(float dt);
    void Update() override;
};

}  // namespace ZebFramework
