/*
 * Forwards the engine's frame callbacks to a looper that is rebuilt whenever SetState changes the
 * Lua state, dropping the old looper before releasing the state it was built on.
 */
#include "script/LuaLooper.h"

#include "platform/core/Time.h"

namespace ScriptKit {

using engine::Time;

void LuaLooper::SetState(std::shared_ptr<engine::lua::LuaState> state) {
    looper_.reset();
    state_ = std::move(state);
    if (state_) looper_.emplace(*state_);
}

void LuaLooper::Update() {
    if (looper_) looper_->Update(Time::deltaTime(), Time::unscaledDeltaTime());
}

void LuaLooper::LateUpdate() {
    if (looper_) looper_->LateUpdate();
}

void LuaLooper::FixedUpdate() {
    if (looper_) looper_->FixedUpdate(Time::fixedDeltaTime());
}

}  // namespace ScriptKit
