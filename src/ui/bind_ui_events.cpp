// Script exposure of the pointer, drag, button, joystick and gesture bridges
// (ZebFramework.*), the touch facade ZebFramework.Input, and the engine's
// gesture recognizer and joystick they connect to (globals, engine names:
// the host engine's own bindings do not reach src/platform/services).
#include "ui/bind_ui_events.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/lua/Binder.h"
#include "platform/lua/LuaFunction.h"
#include "platform/services/TouchGesture.h"
#include "platform/services/VirtualJoystick.h"
#include "ui/ButtonExtension.h"
#include "ui/PointerBridges.h"
#include "ui/TouchBridges.h"
#include "ui/TouchInput.h"

namespace ZebFramework {

using engine::lua::Binder;
using engine::lua::LuaFunction;

namespace {

void BindPointerBridges(Binder& b) {
    using P = LuaPointerHandler;
    b.Class<P, engine::Behaviour>("ZebFramework", "LuaPointerHandler",
                                  "Pointer click, down, enter, exit and up to func(eventName, eventData)")
        .Field("displayName", &P::displayName, "Its name on the object; \"Undefine\" until bound")
        .Property("DisplayName", &P::DisplayName)
        .Field("luaPointerHandlerFunc", &P::luaPointerHandlerFunc)
        .Method("SetLuaPointerHandlerFunc", &P::SetLuaPointerHandlerFunc, "(func, displayName)")
        .Method("OnPointerClick", [](P& x, engine::PointerEventData& e) { x.OnPointerClick(e); })
        .Method("OnPointerDown", [](P& x, engine::PointerEventData& e) { x.OnPointerDown(e); })
        .Method("OnPointerEnter", [](P& x, engine::PointerEventData& e) { x.OnPointerEnter(e); })
        .Method("OnPointerExit", [](P& x, engine::PointerEventData& e) { x.OnPointerExit(e); })
        .Method("OnPointerUp", [](P& x, engine::PointerEventData& e) { x.OnPointerUp(e); });
    using D = LuaDragHandler;
    b.Class<D, engine::Behaviour>("ZebFramework", "LuaDragHandler",
                                  "Begin drag, drag and end drag to func(eventName, eventData)")
        .Field("displayName", &D::displayName)
        .Property("DisplayName", &D::DisplayName)
        .Field("luaDragHandlerFunc", &D::luaDragHandlerFunc)
        .Method("SetLuaDragHandlerFunc", &D::SetLuaDragHandlerFunc, "(func, displayName)");
}

void BindButtons(Binder& b) {
    using B = ButtonBase;
    b.Class<B, engine::Behaviour>(
         "ZebFramework", "ButtonBase",
         "Pointer down, up, exit to pointerFunc(name, data); clicks to clickFunc(data)")
        .Method("SetClickFunc", [](B& x, LuaFunction f) { x.SetClickFunc(f); })
        .Method("SetPointerFunc", [](B& x, LuaFunction f) { x.SetPointerFunc(f); })
        .Method("GetClickFunc", [](const B& x) { return x.GetClickFunc(); })
        .Method("GetPointerFunc", [](const B& x) { return x.GetPointerFunc(); })
        .Method("OnPointerDown", [](B& x, engine::PointerEventData& e) { x.OnPointerDown(e); })
        .Method("OnPointerUp", [](B& x, engine::PointerEventData& e) { x.OnPointerUp(e); })
        .Method("OnPointerExit", [](B& x, engine::PointerEventData& e) { x.OnPointerExit(e); })
        .Method("OnPointerClick", [](B& x, engine::PointerEventData& e) { x.OnPointerClick(e); });
    using E = ButtonExtension;
    b.Class<E, B>("ZebFramework", "ButtonExtension",
                  "A button with long press, press repeat, double click and CancelPress")
        .Field("pressDurationTime", &E::pressDurationTime, "Seconds held before the first press call")
        .Field("doubleClickIntervalTime", &E::doubleClickIntervalTime, "The double-click window in seconds")
        .Field("pressCallInterval", &E::pressCallInterval, "Seconds between repeat press calls; 0: none")
        .Property("isDown", [](const E& x) { return x.isDown; })
        .Property("isPress", [](const E& x) { return x.isPress; })
        .Property("isCanceled", [](const E& x) { return x.isCanceled; })
        .Property("clickTimes", [](const E& x) { return x.clickTimes; })
        .Method(
            "SetPressFunc",
            [](E& x, LuaFunction press, float interval, LuaFunction up) {
                x.SetPressFunc(press, interval, up);
            },
            "(pressFunc, durationSeconds, pressUpFunc)")
        .Method(
            "SetDoubleClickFunc",
            [](E& x, LuaFunction f, float interval) { x.SetDoubleClickFunc(f, interval); },
            "(func, windowSeconds): single clicks then come at the window's end, without data")
        .Method("SetPressCallInterval", &E::SetPressCallInterval)
        .Method("CancelPress", &E::CancelPress,
                "No more press calls, up, exit or click until the next press");
}

void BindTouchBridges(Binder& b) {
    using T = TouchBehaviour;
    b.Class<T, ::View>("ZebFramework", "TouchBehaviour",
                       "A virtual joystick's events to script functions by name (OnTouchStart, OnTouchUp, "
                       "OnMoveStart, OnMoveSpeed(x, y), OnMove(x, y), OnMoveEnd; Start, OnDestroy)")
        .Field("displayName", &T::displayName)
        .Property("DisplayName", &T::DisplayName)
        .Method("SetLuaBehaviourFunc", &T::SetLuaBehaviourFunc, "(names, functions, displayName)")
        .Method("OnTouchStart", &T::OnTouchStart)
        .Method("OnTouchUp", &T::OnTouchUp)
        .Method("OnMoveStart", &T::OnMoveStart)
        .Method("OnMoveSpeed", &T::OnMoveSpeed)
        .Method("OnMove", &T::OnMove)
        .Method("OnMoveEnd", &T::OnMoveEnd)
        .Method(
            "Connect", [](T& t, engine::VirtualJoystick& j) { t.Connect(j); },
            "Points a VirtualJoystick's events at this component");

    b.OnDemand("ZebFramework", "PinchBehaviour", [](Binder& d) {
        using P = PinchBehaviour;
        d.Class<P, engine::Behaviour>(
             "ZebFramework", "PinchBehaviour",
             "A gesture recognizer's pinch, swipe and twist events to script functions "
             "by name, with the Gesture record")
            .Field("displayName", &P::displayName)
            .Property("DisplayName", &P::DisplayName)
            .Method("SetLuaBehaviourFunc", &P::SetLuaBehaviourFunc, "(names, functions, displayName)")
            .Method("OnPinchStart", &P::OnPinchStart)
            .Method("OnPinching", &P::OnPinching)
            .Method("OnPinchEnd", &P::OnPinchEnd)
            .Method("OnSwipeStart", &P::OnSwipeStart)
            .Method("OnSwiping", &P::OnSwiping)
            .Method("OnSwipeEnd", &P::OnSwipeEnd)
            .Method("OnTwist", &P::OnTwist)
            .Method("OnTwistEnd", &P::OnTwistEnd)
            .Method(
                "Connect", [](P& p, engine::TouchGesture& g) { p.Connect(g); },
                "Points a TouchGesture's events at this component");
    });
}

void BindRecognizers(Binder& b) {
    using G = engine::Gesture;
    using K = G::Kind;
    b.Class<G>("", "Gesture", "A two-finger gesture: pixels and degrees")
        .New<>()
        .Enum<K>("Kind", {{"None", K::None}, {"Pinch", K::Pinch}, {"Swipe", K::Swipe}, {"Twist", K::Twist}})
        .Field("kind", &G::kind)
        .Field("fingerCount", &G::fingerCount)
        .Field("startCenter", &G::startCenter)
        .Field("center", &G::center)
        .Field("deltaMove", &G::deltaMove)
        .Field("totalMove", &G::totalMove)
        .Field("direction", &G::direction)
        .Field("startDistance", &G::startDistance)
        .Field("distance", &G::distance)
        .Field("deltaDistance", &G::deltaDistance)
        .Field("scale", &G::scale)
        .Field("twistAngle", &G::twistAngle)
        .Field("deltaAngle", &G::deltaAngle);
    using R = engine::TouchGesture;
    b.Class<R, engine::Behaviour>("", "TouchGesture", "Recognizes pinch, swipe and twist from two touches")
        .Field("pinchThreshold", &R::pinchThreshold)
        .Field("swipeThreshold", &R::swipeThreshold)
        .Field("twistThreshold", &R::twistThreshold)
        .Property("pinching", &R::pinching)
        .Property("swiping", &R::swiping)
        .Property("twisting", &R::twisting);
    using J = engine::VirtualJoystick;
    b.Class<J, engine::Behaviour>("", "VirtualJoystick",
                                  "An on-screen stick held by the first finger landing in its area")
        .Field("area", &J::area, "Screen pixels")
        .Field("radius", &J::radius)
        .Field("deadZone", &J::deadZone, "Fraction of the radius that counts as centred")
        .Field("speed", &J::speed)
        .Property("held", &J::held)
        .Property("moving", &J::moving)
        .Property("value", &J::value);
}

void BindInputFacade(Binder& b) {
    b.Class<SimulateTouchWithMouse>("ZebFramework", "SimulateTouchWithMouse",
                                    "One made-up touch from mouse button 0, for hosts without touch")
        .StaticProperty(
            "Instance",
            [] { return engine::lua::Unowned<SimulateTouchWithMouse>{&SimulateTouchWithMouse::Instance()}; })
        .Method(
            "FakeTouch", [](SimulateTouchWithMouse& s) { return s.FakeTouch(); },
            "This frame's touch, or nil");
    b.Class<Input>("ZebFramework", "Input",
                   "Touches (made up from the mouse where the host has none) and buttons")
        .StaticProperty("touchSupported", &Input::touchSupported)
        .StaticProperty("touchCount", &Input::touchCount)
        .Static("GetTouch", &Input::GetTouch)
        .StaticProperty("touches", &Input::touches)
        .Static("GetButton", &Input::GetButton, "By name: Submit, Cancel, Jump, Fire1..Fire3")
        .Static("GetButtonDown", &Input::GetButtonDown)
        .Static("GetButtonUp", &Input::GetButtonUp)
        .Static("GetMouseButton", &Input::GetMouseButton)
        .Static("GetMouseButtonDown", &Input::GetMouseButtonDown)
        .Static("GetMouseButtonUp", &Input::GetMouseButtonUp);
}

}  // namespace

void BindUiEvents(Binder& binder) {
    BindPointerBridges(binder);
    BindButtons(binder);
    BindTouchBridges(binder);
    BindRecognizers(binder);
    BindInputFacade(binder);
}

}  // namespace ZebFramework
