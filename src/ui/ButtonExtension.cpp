/*
 * Passes pointer events on a button to script functions and derives long presses and double clicks
 * from them. In the extended button the handlers also record state, such as isDown and the click
 * count, and Tick, run from Update, turns that state and the elapsed time into calls. After a
 * cancel, pointer and press calls stay silent until the next pointer down clears isCanceled.
 */
#include "ui/ButtonExtension.h"

#include "platform/core/Time.h"
#include "ui/PointerBridges.h"

namespace ZebFramework {

namespace {
void CallIfSet(const engine::lua::LuaFunction& f) {
    if (f.IsCallable()) f.Call();
}
}  // namespace

void ButtonBase::OnPointerDown(engine::PointerEventData& e) {
    CallWithEvent(pointerFunc, "OnPointerDown", e);
}
void ButtonBase::OnPointerUp(engine::PointerEventData& e) {
    CallWithEvent(pointerFunc, "OnPointerUp", e);
}
void ButtonBase::OnPointerExit(engine::PointerEventData& e) {
    CallWithEvent(pointerFunc, "OnPointerExit", e);
}
void ButtonBase::OnPointerClick(engine::PointerEventData& e) {
    // The event is copied, so a script may keep it after this handler returns.
    if (clickFunc.IsCallable()) clickFunc.Call(std::make_shared<engine::PointerEventData>(e));
}

void ButtonExtension::OnPointerDown(engine::PointerEventData& e) {
    isDown = true;
    isCanceled = false;
    ignoreClickOfPress = false;
    downTime = 0;
    CallWithEvent(pointerFunc, "OnPointerDown", e);
}

void ButtonExtension::OnPointerUp(engine::PointerEventData& e) {
    if (isCanceled) return;
    isDown = false;
    CallWithEvent(pointerFunc, "OnPointerUp", e);
    if (isPress) {
        isPress = false;
        CallIfSet(pressUpFunc);
    }
}

void ButtonExtension::OnPointerExit(engine::PointerEventData& e) {
    // Leaving the button does not end a press.
    if (!isCanceled) CallWithEvent(pointerFunc, "OnPointerExit", e);
}

void ButtonExtension::OnPointerClick(engine::PointerEventData& e) {
    // A press that already fired as a long press must not also count as a click.
    if (isCanceled || ignoreClickOfPress) return;
    // With a double-click function set, the single click waits until Tick knows that no second one
    // followed.
    if (!dbClickFunc.IsSet() && clickFunc.IsCallable())
        clickFunc.Call(std::make_shared<engine::PointerEventData>(e));
    // Counted even without a double-click function: one set later starts from here.
    ++clickTimes;
}

void ButtonExtension::Tick(float dt) {
    if (!isCanceled && isDown && pressFunc.IsSet()) {
        // A long press without repeats is done: nothing more this frame.
        if (pressCallInterval <= 0 && isPress) return;
        downTime += dt;
        if (!isPress) {
            // With duration 0.5, repeat 0.25 and frames of 0.375, the time reaches 0.75 on the
            // second frame: the press fires and 0.25 carries over. The third frame gives 0.625 and
            // a repeat, leaving 0.375. One frame makes at most one press call.
            if (downTime > pressDurationTime) {
                isPress = true;
                ignoreClickOfPress = true;
                downTime -= pressDurationTime;
                CallIfSet(pressFunc);
            }
        } else if (downTime > pressCallInterval && pressCallInterval > 0) {
            downTime -= pressCallInterval;
            CallIfSet(pressFunc);
        }
    }
    if (clickTimes >= 1 && dbClickFunc.IsSet()) {
        clickIntervalTime += dt;
        // Later clicks do not extend the window, which closes at equality. One click calls
        // clickFunc; two or more call dbClickFunc once.
        if (clickIntervalTime >= doubleClickIntervalTime) {
            int clicks = clickTimes;
            clickIntervalTime = 0;
            clickTimes = 0;
            CallIfSet(clicks == 1 ? clickFunc : dbClickFunc);
        }
    }
}

void ButtonExtension::Update() {
    Tick(engine::Time::deltaTime());
}

}  // namespace ZebFramework
