/*
 * Tells the engine's type registry about the event bridges, the button extension and the two
 * gesture sources. Each entry links a C++ type to a name and a base, and lists through member
 * pointers the fields the registry can reach by name.
 */
#include "ui/UiEventTypes.h"

#include "platform/core/TypeRegistry.h"
#include "platform/services/TouchGesture.h"
#include "platform/services/VirtualJoystick.h"
#include "ui/ButtonExtension.h"
#include "ui/PointerBridges.h"
#include "ui/TouchBridges.h"

namespace ZebFramework {

void RegisterUiEventTypes() {
    auto& r = engine::TypeRegistry::Instance();
    // The second argument is the module the name belongs to. The joystick and the recognizer below
    // are registered without one.
    r.Register<LuaPointerHandler>("LuaPointerHandler", "ZebFramework")
        .Base<engine::Behaviour>()
        .Field("displayName", &LuaPointerHandler::displayName);
    r.Register<LuaDragHandler>("LuaDragHandler", "ZebFramework")
        .Base<engine::Behaviour>()
        .Field("displayName", &LuaDragHandler::displayName);
    r.Register<ButtonBase>("ButtonBase", "ZebFramework").Base<engine::Behaviour>();
    using E = ButtonExtension;
    // Its base is ButtonBase, registered just above, so it reaches Behaviour through that entry.
    // The three timing values are exposed as fields.
    r.Register<E>("ButtonExtension", "ZebFramework")
        .Base<ButtonBase>()
        .Field("pressDurationTime", &E::pressDurationTime)
        .Field("doubleClickIntervalTime", &E::doubleClickIntervalTime)
        .Field("pressCallInterval", &E::pressCallInterval);
    // View is registered after the widgets; it adds nothing of its own.
    r.Register<TouchBehaviour>("TouchBehaviour", "ZebFramework").Base<engine::Behaviour>();
    r.Register<PinchBehaviour>("PinchBehaviour", "ZebFramework").Base<engine::Behaviour>();
    using J = engine::VirtualJoystick;
    r.Register<J>("VirtualJoystick")
        .Base<engine::Behaviour>()
        .Field("radius", &J::radius)
        .Field("deadZone", &J::deadZone)
        .Field("speed", &J::speed);
    using G = engine::TouchGesture;
    r.Register<G>("TouchGesture")
        .Base<engine::Behaviour>()
        .Field("pinchThreshold", &G::pinchThreshold)
        .Field("swipeThreshold", &G::swipeThreshold)
        .Field("twistThreshold", &G::twistThreshold);
}

}  // namespace ZebFramework
