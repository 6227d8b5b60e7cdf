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

// Each handler class here takes one script function that receives the event's name first and the
// data second, so a script branches on the name instead of registering a function per event. The
// quoted strings are what scripts type: renaming a C++ member leaves them alone, while changing a
// string breaks the scripts that use it.
void BindPointerBridges(Binder& b) {
    using P = LuaPointerHandler;
    // The five entry points go through lambdas that take the event data by reference, so the
    // handler works on the object the lambda was given and no copy is made there. displayName and
    // DisplayName are two separate script names, as Lua names are case sensitive.
    b.Class<P, engine::Behaviour>("ZebFramework", "LuaPointerHandler",
                                  "Pointer click, down, enter, exit and up to func(eventName, eventData)")
        .Field("displayName", &P::displayName, "Its name on the object; \"Undefine\" until bound")
        .Property("DisplayName", &P::DisplayName, "The name the script utility API finds it by")
        .Field("luaPointerHandlerFunc", &P::luaPointerHandlerFunc,
               "f(eventName, eventData) for click, down, enter, exit and up")
        .Method("SetLuaPointerHandlerFunc", &P::SetLuaPointerHandlerFunc, "(func, displayName)")
        .Method(
            "OnPointerClick", [](P& x, engine::PointerEventData& e) { x.OnPointerClick(e); },
            "Click entry: calls the function with OnPointerClick")
        .Method(
            "OnPointerDown", [](P& x, engine::PointerEventData& e) { x.OnPointerDown(e); },
            "Pointer-down entry: calls the function with OnPointerDown")
        .Method(
            "OnPointerEnter", [](P& x, engine::PointerEventData& e) { x.OnPointerEnter(e); },
            "Pointer-enter entry: calls the function with OnPointerEnter")
        .Method(
            "OnPointerExit", [](P& x, engine::PointerEventData& e) { x.OnPointerExit(e); },
            "Pointer-exit entry: calls the function with OnPointerExit")
        .Method(
            "OnPointerUp", [](P& x, engine::PointerEventData& e) { x.OnPointerUp(e); },
            "Pointer-up entry: calls the function with OnPointerUp");
    using D = LuaDragHandler;
    // Unlike the pointer handler, this class lists no drag entry points, so scripts cannot raise a
    // drag through these bindings. Writing luaDragHandlerFunc changes the function alone; the
    // setter takes the function and the display name together.
    b.Class<D, engine::Behaviour>("ZebFramework", "LuaDragHandler",
                                  "Begin drag, drag and end drag to func(eventName, eventData)")
        .Field("displayName", &D::displayName,
               "The name the script utility API finds it by (default Undefine)")
        .Property("DisplayName", &D::DisplayName, "The name the script utility API finds it by")
        .Field("luaDragHandlerFunc", &D::luaDragHandlerFunc,
               "f(eventName, eventData) for OnBeginDrag, OnDrag and OnEndDrag")
        .Method("SetLuaDragHandlerFunc", &D::SetLuaDragHandlerFunc, "(func, displayName)");
}

// ButtonBase is described first, so the Binder has already met it when ButtonExtension names it as
// its base class.
void BindButtons(Binder& b) {
    using B = ButtonBase;
    // Down, up and exit share the pointer function and are told apart by its name argument, while
    // a click goes to the click function with the data alone. One script function cannot serve
    // both unchanged, because its first argument would be a name in one case and event data in the
    // other.
    b.Class<B, engine::Behaviour>(
         "ZebFramework", "ButtonBase",
         "Pointer down, up, exit to pointerFunc(name, data); clicks to clickFunc(data)")
        .Method(
            "SetClickFunc", [](B& x, LuaFunction f) { x.SetClickFunc(f); },
            "f(eventData) is called on each click")
        .Method(
            "SetPointerFunc", [](B& x, LuaFunction f) { x.SetPointerFunc(f); },
            "f(name, eventData) is called on pointer down, up and exit")
        .Method(
            "GetClickFunc", [](const B& x) { return x.GetClickFunc(); },
            "The function SetClickFunc stored, nil when none")
        .Method(
            "GetPointerFunc", [](const B& x) { return x.GetPointerFunc(); },
            "The function SetPointerFunc stored, nil when none")
        .Method(
            "OnPointerDown", [](B& x, engine::PointerEventData& e) { x.OnPointerDown(e); },
            "Pointer-down entry: calls the pointer function with OnPointerDown")
        .Method(
            "OnPointerUp", [](B& x, engine::PointerEventData& e) { x.OnPointerUp(e); },
            "Pointer-up entry: calls the pointer function with OnPointerUp")
        .Method(
            "OnPointerExit", [](B& x, engine::PointerEventData& e) { x.OnPointerExit(e); },
            "Pointer-exit entry: calls the pointer function with OnPointerExit")
        .Method(
            "OnPointerClick", [](B& x, engine::PointerEventData& e) { x.OnPointerClick(e); },
            "Click entry: calls the click function");
    using E = ButtonExtension;
    // With ButtonBase as the base, only the additions are listed. The three times are writable
    // fields, but isDown, isPress, isCanceled and clickTimes get a getter and no setter: scripts
    // can watch the button's state without putting it out of step. By the help texts, a
    // pressDurationTime of 0.5 with a pressCallInterval of 0.2 means a first press call after 0.5
    // seconds held and repeats 0.2 seconds apart.
    b.Class<E, B>("ZebFramework", "ButtonExtension",
                  "A button with long press, press repeat, double click and CancelPress")
        .Field("pressDurationTime", &E::pressDurationTime, "Seconds held before the first press call")
        .Field("doubleClickIntervalTime", &E::doubleClickIntervalTime, "The double-click window in seconds")
        .Field("pressCallInterval", &E::pressCallInterval, "Seconds between repeat press calls; 0: none")
        .Property(
            "isDown", [](const E& x) { return x.isDown; }, "Whether the pointer is down on the button")
        .Property(
            "isPress", [](const E& x) { return x.isPress; },
            "Whether a long press has started and is not yet released")
        .Property(
            "isCanceled", [](const E& x) { return x.isCanceled; },
            "Whether CancelPress was called since the last pointer down")
        .Property(
            "clickTimes", [](const E& x) { return x.clickTimes; },
            "Clicks counted in the double-click window")
        .Method(
            "SetPressFunc",
            [](E& x, LuaFunction press, float interval, LuaFunction up) {
                // The middle argument is the hold time before the first press call, although the
                // parameter is called interval. The repeat period is a separate setting, changed
                // through SetPressCallInterval.
                x.SetPressFunc(press, interval, up);
            },
            "(pressFunc, durationSeconds, pressUpFunc)")
        .Method(
            "SetDoubleClickFunc",
            [](E& x, LuaFunction f, float interval) { x.SetDoubleClickFunc(f, interval); },
            "(func, windowSeconds): single clicks then come at the window's end, without data")
        .Method("SetPressCallInterval", &E::SetPressCallInterval,
                "(seconds): repeat period of press calls while held; 0 or less, no repeat")
        .Method("CancelPress", &E::CancelPress,
                "No more press calls, up, exit or click until the next press");
}

// Both bridges are set up in two steps: SetLuaBehaviourFunc supplies the names and functions, and
// Connect points an event source at the component. Scripts can also call the entry points
// directly, without a source.
void BindTouchBridges(Binder& b) {
    using T = TouchBehaviour;
    // The leading :: picks the global View, whatever ZebFramework may declare under that name.
    // OnMove and OnMoveSpeed take one vector but reach the script function as two numbers, so
    // (0.5, -1) arrives as x = 0.5 and y = -1.
    b.Class<T, ::View>("ZebFramework", "TouchBehaviour",
                       "A virtual joystick's events to script functions by name (OnTouchStart, OnTouchUp, "
                       "OnMoveStart, OnMoveSpeed(x, y), OnMove(x, y), OnMoveEnd; Start, OnDestroy)")
        .Field("displayName", &T::displayName, "Its label (default TouchBehaviour)")
        .Property("DisplayName", &T::DisplayName, "Its label")
        .Method("SetLuaBehaviourFunc", &T::SetLuaBehaviourFunc, "(names, functions, displayName)")
        .Method("OnTouchStart", &T::OnTouchStart, "Calls the function registered as OnTouchStart")
        .Method("OnTouchUp", &T::OnTouchUp, "Calls the function registered as OnTouchUp")
        .Method("OnMoveStart", &T::OnMoveStart, "Calls the function registered as OnMoveStart")
        .Method("OnMoveSpeed", &T::OnMoveSpeed, "(speed): calls OnMoveSpeed with its x and y")
        .Method("OnMove", &T::OnMove, "(vector): calls OnMove with its x and y")
        .Method("OnMoveEnd", &T::OnMoveEnd, "Calls the function registered as OnMoveEnd")
        .Method(
            "Connect", [](T& t, engine::VirtualJoystick& j) { t.Connect(j); },
            "Points a VirtualJoystick's events at this component");

    // This class is handed over as a callback under its namespace and name instead of being
    // described at once. The lambda captures nothing and receives its Binder as d, so it does not
    // depend on b and can run after this function has returned.
    b.OnDemand("ZebFramework", "PinchBehaviour", [](Binder& d) {
        using P = PinchBehaviour;
        // The namespace and name repeat those given to OnDemand, so a rename has to change both
        // places. By the help texts, the pinch and swipe end events come without the Gesture
        // record, while OnTwistEnd still carries it; twist has no start event.
        d.Class<P, engine::Behaviour>(
             "ZebFramework", "PinchBehaviour",
             "A gesture recognizer's pinch, swipe and twist events to script functions "
             "by name, with the Gesture record")
            .Field("displayName", &P::displayName, "Its label (default PinchBehaviour)")
            .Property("DisplayName", &P::DisplayName, "Its label")
            .Method("SetLuaBehaviourFunc", &P::SetLuaBehaviourFunc, "(names, functions, displayName)")
            .Method("OnPinchStart", &P::OnPinchStart,
                    "Calls the function registered as OnPinchStart with the gesture")
            .Method("OnPinching", &P::OnPinching,
                    "Calls the function registered as OnPinching with the gesture")
            .Method("OnPinchEnd", &P::OnPinchEnd, "Calls the function registered as OnPinchEnd")
            .Method("OnSwipeStart", &P::OnSwipeStart,
                    "Calls the function registered as OnSwipeStart with the gesture")
            .Method("OnSwiping", &P::OnSwiping, "Calls the function registered as OnSwiping with the gesture")
            .Method("OnSwipeEnd", &P::OnSwipeEnd, "Calls the function registered as OnSwipeEnd")
            .Method("OnTwist", &P::OnTwist, "Calls the function registered as OnTwist with the gesture")
            .Method("OnTwistEnd", &P::OnTwistEnd,
                    "Calls the function registered as OnTwistEnd with the gesture")
            .Method(
                "Connect", [](P& p, engine::TouchGesture& g) { p.Connect(g); },
                "Points a TouchGesture's events at this component");
    });
}

// Describes the event sources that the touch bridges' Connect methods take, plus the record that
// gestures carry. All three classes have an empty namespace, so scripts find them under their bare
// names.
void BindRecognizers(Binder& b) {
    using G = engine::Gesture;
    using K = G::Kind;
    // New lets scripts fill in a record and pass it to PinchBehaviour's entry points. Delta values
    // count from the last event, the others from the gesture's start: fingers that began 200
    // pixels apart, were 280 apart at the last event and are 300 apart now give deltaDistance 20
    // and scale 1.5. Since scale is a field of its own, a script that writes the distances has to
    // write it too.
    b.Class<G>("", "Gesture", "A two-finger gesture: pixels and degrees")
        .New<>("An empty gesture record, for scripts that call the gesture entry points themselves")
        .Enum<K>("Kind", {{"None", K::None}, {"Pinch", K::Pinch}, {"Swipe", K::Swipe}, {"Twist", K::Twist}},
                 "Which gesture a record describes")
        .Field("kind", &G::kind, "Which gesture: pinch, swipe or twist")
        .Field("fingerCount", &G::fingerCount, "Number of fingers taking part")
        .Field("startCenter", &G::startCenter, "Screen point between the fingers when the gesture began")
        .Field("center", &G::center, "Screen point between the fingers now")
        .Field("deltaMove", &G::deltaMove, "Movement of the centre since the last event, in pixels")
        .Field("totalMove", &G::totalMove, "Movement of the centre since the gesture began, in pixels")
        .Field("direction", &G::direction, "Unit direction of the total movement")
        .Field("startDistance", &G::startDistance,
               "Distance between the two fingers when the gesture began, in pixels")
        .Field("distance", &G::distance, "Distance between the two fingers now, in pixels")
        .Field("deltaDistance", &G::deltaDistance,
               "Change of the finger distance since the last event, in pixels")
        .Field("scale", &G::scale, "distance / startDistance (above 1 spreads, below 1 pinches)")
        .Field("twistAngle", &G::twistAngle, "Rotation of the fingers since the gesture began, in degrees")
        .Field("deltaAngle", &G::deltaAngle, "Rotation since the last event, in degrees");
    using R = engine::TouchGesture;
    // The thresholds do not share a unit: pinch and swipe are in pixels, twist is in degrees. The
    // three state members are bound as properties with no setter, so scripts read which gesture is
    // running but do not start or stop one through them.
    b.Class<R, engine::Behaviour>("", "TouchGesture", "Recognizes pinch, swipe and twist from two touches")
        .Field("pinchThreshold", &R::pinchThreshold,
               "Finger distance change, in pixels, before a pinch begins")
        .Field("swipeThreshold", &R::swipeThreshold, "Movement, in pixels, before a swipe begins")
        .Field("twistThreshold", &R::twistThreshold, "Rotation, in degrees, before a twist begins")
        .Property("pinching", &R::pinching, "Whether a pinch is under way")
        .Property("swiping", &R::swiping, "Whether a swipe is under way")
        .Property("twisting", &R::twisting, "Whether a twist is under way");
    using J = engine::VirtualJoystick;
    // The radius sets the scale for the other values. With the default of 100 pixels, a knob 50
    // pixels from the centre has a value of length 0.5, and a deadZone of 0.1 covers the first 10
    // pixels. deadZone is therefore tuned as a fraction, not in pixels.
    b.Class<J, engine::Behaviour>("", "VirtualJoystick",
                                  "An on-screen stick held by the first finger landing in its area")
        .Field("area", &J::area, "Screen pixels")
        .Field("radius", &J::radius, "How far the knob moves from the centre, in pixels (default 100)")
        .Field("deadZone", &J::deadZone, "Fraction of the radius that counts as centred")
        .Field("speed", &J::speed, "Factor on the knob value reported as the move speed (default 1)")
        .Property("held", &J::held, "Whether a pointer holds the knob")
        .Property("moving", &J::moving, "Whether the knob is away from the centre")
        .Property("value", &J::value, "The knob offset over the radius, of length up to 1");
}

// Neither class gets a New here: scripts reach the mouse-made touch through Instance and the
// facade through its static members.
void BindInputFacade(Binder& b) {
    // Instance() returns a reference to one shared object, so the lambda passes its address in an
    // Unowned wrapper, and scripts work on that object instead of a copy. FakeTouch can give nil,
    // which a script has to test for before using the result.
    b.Class<SimulateTouchWithMouse>("ZebFramework", "SimulateTouchWithMouse",
                                    "One made-up touch from mouse button 0, for hosts without touch")
        .StaticProperty(
            "Instance",
            [] { return engine::lua::Unowned<SimulateTouchWithMouse>{&SimulateTouchWithMouse::Instance()}; },
            "The shared instance that makes a touch from the mouse")
        .Method(
            "FakeTouch", [](SimulateTouchWithMouse& s) { return s.FakeTouch(); },
            "This frame's touch, or nil");
    // Members without an argument are static properties, and those that need an index, name or
    // button are static functions. On a host without touch, touchCount is 1 only while mouse
    // button 0 makes a touch, so scripts should check it before they call GetTouch.
    b.Class<Input>("ZebFramework", "Input",
                   "Touches (made up from the mouse where the host has none) and buttons")
        .StaticProperty("touchSupported", &Input::touchSupported, "Whether the device has a touch screen")
        .StaticProperty("touchCount", &Input::touchCount,
                        "Touches this frame; without touch support, 1 while mouse button 0 makes one up")
        .Static("GetTouch", &Input::GetTouch,
                "(index): that touch; without touch support, the one made from the mouse")
        .StaticProperty("touches", &Input::touches,
                        "Every touch of this frame, or the one made from the mouse")
        .Static("GetButton", &Input::GetButton, "By name: Submit, Cancel, Jump, Fire1..Fire3")
        .Static("GetButtonDown", &Input::GetButtonDown, "(name): whether the button went down this frame")
        .Static("GetButtonUp", &Input::GetButtonUp, "(name): whether the button was released this frame")
        .Static("GetMouseButton", &Input::GetMouseButton,
                "(button): whether it is held (0 left, 1 right, 2 middle)")
        .Static("GetMouseButtonDown", &Input::GetMouseButtonDown, "(button): whether it went down this frame")
        .Static("GetMouseButtonUp", &Input::GetMouseButtonUp, "(button): whether it was released this frame");
}

}  // namespace

// There is no guard against a second call: each call describes the classes to the given Binder
// again, so call it once per Binder. A new group of bridges needs its own line here, or scripts
// will not see it.
void BindUiEvents(Binder& binder) {
    BindPointerBridges(binder);
    BindButtons(binder);
    BindTouchBridges(binder);
    BindRecognizers(binder);
    BindInputFacade(binder);
}

}  // namespace ZebFramework
