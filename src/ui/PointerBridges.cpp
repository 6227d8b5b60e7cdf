/*
 * Turns each pointer or drag callback into one script call. The handlers differ only in the script
 * function and event name they pass; all go through CallWithEvent, which drops the event when the
 * function is not callable.
 */
#include "ui/PointerBridges.h"

#include <memory>
#include <string>

namespace ZebFramework {

void CallWithEvent(const engine::lua::LuaFunction& f, const char* name, const engine::PointerEventData& e) {
    if (!f.IsCallable()) return;
    // The event is copied into shared ownership, so a script can hold it beyond this callback, and
    // assigning to its fields leaves the toolkit's event as it was.
    f.Call(std::string(name), std::make_shared<engine::PointerEventData>(e));
}

void LuaPointerHandler::OnPointerClick(engine::PointerEventData& e) {
    CallWithEvent(luaPointerHandlerFunc, "OnPointerClick", e);
}
void LuaPointerHandler::OnPointerDown(engine::PointerEventData& e) {
    CallWithEvent(luaPointerHandlerFunc, "OnPointerDown", e);
}
void LuaPointerHandler::OnPointerEnter(engine::PointerEventData& e) {
    CallWithEvent(luaPointerHandlerFunc, "OnPointerEnter", e);
}
void LuaPointerHandler::OnPointerExit(engine::PointerEventData& e) {
    CallWithEvent(luaPointerHandlerFunc, "OnPointerExit", e);
}
void LuaPointerHandler::OnPointerUp(engine::PointerEventData& e) {
    CallWithEvent(luaPointerHandlerFunc, "OnPointerUp", e);
}

void LuaDragHandler::OnBeginDrag(engine::PointerEventData& e) {
    CallWithEvent(luaDragHandlerFunc, "OnBeginDrag", e);
}
void LuaDragHandler::OnDrag(engine::PointerEventData& e) {
    CallWithEvent(luaDragHandlerFunc, "OnDrag", e);
}
void LuaDragHandler::OnEndDrag(engine::PointerEventData& e) {
    CallWithEvent(luaDragHandlerFunc, "OnEndDrag", e);
}

}  // namespace ZebFramework
