#pragma once
// The component that drives the Lua runtime's looper from the frame: the
// script's per-frame, late-frame and physics-step events (Beat.Update,
// Beat.LateUpdate, Beat.FixedUpdate), and so the script routines. It shares
// the state with the host, so a looper that outlives Close finds the state
// closed and calls nothing.
#include <memory>
#include <optional>

#include "platform/core/Component.h"
#include "platform/lua/Looper.h"
#include "platform/lua/LuaState.h"

namespace ScriptKit {

class LuaLooper : public engine::Behaviour {
  public:
    void SetState(std::shared_ptr<engine::lua::LuaState> state);
    engine::lua::LuaState* GetState() const { return state_.get(); }

    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;

  private:
    std::shared_ptr<engine::lua::LuaState> state_;
    std::optional<engine::lua::Looper> looper_;
};

}  // namespace ScriptKit
