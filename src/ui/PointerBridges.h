#pragma once
// Bridges from the toolkit's pointer and drag events to one script function
// each: the function gets the event's name and a copy of the event data.
// Several sit on one object, told apart by displayName ("Undefine" until
// bound).
#include <string>

#include "platform/core/Component.h"
#include "platform/lua/LuaFunction.h"
#include "platform/toolkit/EventSystem.h"

namespace ZebFramework {

inline constexpr const char* kUnboundBridge = "Undefine";

// Calls f(name, event data) when f is set; the data is a copy scripts may keep.
void CallWithEvent(const engine::lua::LuaFunction& f, const char* name, const engine::PointerEventData& e);

class LuaPointerHandler : public engine::Behaviour,
                          public engine::IPointerClickHandler,
                          public engine::IPointerDownHandler,
                          public engine::IPointerEnterHandler,
                          public engine::IPointerExitHandler,
                          public engine::IPointerUpHandler {
  public:
    std::string displayName = kUnboundBridge;
    engine::lua::LuaFunction luaPointerHandlerFunc;

    const std::string& DisplayName() const { return displayName; }
    void SetLuaPointerHandlerFunc(const engine::lua::LuaFunction& func, const std::string& name) {
        luaPointerHandlerFunc = func;
        displayName = name;
    }

    void OnPointerClick(engine::PointerEventData& e) override;
    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerEnter(engine::PointerEventData& e) override;
    void OnPointerExit(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;
};

class LuaDragHandler : public engine::Behaviour,
                       public engine::IBeginDragHandler,
                       public engine::IDragHandler,
                       public engine::IEndDragHandler {
  public:
    std::string displayName = kUnboundBridge;
    engine::lua::LuaFunction luaDragHandlerFunc;

    const std::string& DisplayName() const { return displayName; }
    void SetLuaDragHandlerFunc(const engine::lua::LuaFunction& func, const std::string& name) {
        luaDragHandlerFunc = func;
        displayName = name;
    }

    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;
    void OnEndDrag(engine::PointerEventData& e) override;
};

}  // namespace ZebFramework
