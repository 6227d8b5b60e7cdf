/*
 * Forwards engine events to script handlers looked up by name, so an event without a handler does
 * nothing. Handlers have to be bound before OnAwake, because AddTask joins only the tick lists
 * whose handlers the map already holds. From then on the UpdateManager drives the two Manager
 * ticks, until OnDestroy leaves the lists and releases the handlers.
 */
#include "script/LuaBehaviour.h"

#include "core/Facade.h"
#include "core/Names.h"
#include "platform/physics/Physics.h"

namespace ScriptKit {

LuaBehaviour::LuaBehaviour()
    : updateMgr(AppFacade::Instance().GetManager<ZebFramework::UpdateManager>(ManagerName::Update)) {}

void LuaBehaviour::SetLuaBehaviourFunc(const std::vector<std::string>& funcNameArr,
                                       const std::vector<engine::lua::LuaFunction>& funcArr,
                                       const std::string& name) {
    // Bind comes first because it may throw; luaName then keeps its old value.
    handlers_.Bind(funcNameArr, funcArr);
    luaName = name;
}

void LuaBehaviour::OnAwake() {
    AddTask();
    handlers_.Call("OnAwake");
}

void LuaBehaviour::AddTask() {
    ZebFramework::UpdateManager* mgr = updateMgr.get();
    // Without a manager the bridge gets no ticks, but its other events still reach their handlers.
    if (!mgr) return;
    if (handlers_.Has("FixedUpdate")) mgr->AddFixedUpdateTask(this);
    if (handlers_.Has("LateUpdate")) mgr->AddLateUpdateTask(this);
}

void LuaBehaviour::RemoveTask() {
    ZebFramework::UpdateManager* mgr = updateMgr.get();
    if (!mgr) return;
    if (handlers_.Has("Update")) mgr->RemoveUpdateTask(this);
    if (handlers_.Has("FixedUpdate")) mgr->RemoveFixedUpdateTask(this);
    if (handlers_.Has("LateUpdate")) mgr->RemoveLateUpdateTask(this);
}

void LuaBehaviour::OnEnable() {
    // An enable that comes before binding joins nothing, since Has finds no handler yet.
    AddTask();
    handlers_.Call("OnEnable");
}

void LuaBehaviour::Start() {
    handlers_.Call("Start");
}
void LuaBehaviour::OnDisable() {
    handlers_.Call("OnDisable");
}

void LuaBehaviour::OnDestroy() {
    handlers_.Call("_BaseOnDestroy");
    handlers_.Call("OnDestroy");
    // RemoveTask asks the handler map which lists to leave, so it must run before Clear. Both
    // destroy handlers run earlier still, while the handles are held.
    RemoveTask();
    handlers_.Clear();
}

void LuaBehaviour::OnBecameVisible() {
    handlers_.Call("OnBecameVisible");
}
void LuaBehaviour::OnBecameInvisible() {
    handlers_.Call("OnBecameInvisible");
}
void LuaBehaviour::OnApplicationPause(bool paused) {
    handlers_.Call("OnApplicationPause", paused);
}

void LuaBehaviour::OnCollisionEnter(const engine::Collision& c) {
    handlers_.CallCollision("OnCollisionEnter", c);
}
void LuaBehaviour::OnCollisionStay(const engine::Collision& c) {
    handlers_.CallCollision("OnCollisionStay", c);
}
void LuaBehaviour::OnCollisionExit(const engine::Collision& c) {
    handlers_.CallCollision("OnCollisionExit", c);
}

void LuaBehaviour::OnTriggerEnter2D(engine::Collider2D& other) {
    // The bridge's own object goes along as second argument, so one script function bound on
    // several objects can tell which was touched.
    handlers_.Call("OnTriggerEnter2D", other, gameObject());
}
void LuaBehaviour::OnTriggerExit2D(engine::Collider2D& other) {
    handlers_.Call("OnTriggerExit2D", other, gameObject());
}

void LuaBehaviour::OnEventListener(const std::string& eventMsg) {
    handlers_.Call("OnEventListener", eventMsg);
}

void LuaBehaviour::ManagerFixedUpdate() {
    handlers_.Call("FixedUpdate");
}
void LuaBehaviour::ManagerLateUpdate() {
    handlers_.Call("LateUpdate");
}

}  // namespace ScriptKit
