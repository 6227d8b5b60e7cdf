/*
 * Forwards trigger and collision events to Lua handlers held in TriggerBehaviourFuncDic.
 * SetTriggerBehaviourFunc fills that map, and each event looks up its handler under the event's
 * own name, passing on the collider or collision.
 */
#include "script/TriggerBehaviour.h"

#include "log/Log.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Physics.h"

namespace ScriptKit {

namespace {
std::string ObjectName(const engine::Component& c) {
    return c.gameObject() ? c.gameObject()->name() : std::string();
}
}  // namespace

void TriggerBehaviour::SetTriggerBehaviourFunc(const std::vector<std::string>& funcNameArr,
                                               const std::vector<engine::lua::LuaFunction>& funcArr,
                                               const std::string& name) {
    // Bind goes first: if it throws on a name already bound, luaName keeps its old value.
    TriggerBehaviourFuncDic.Bind(funcNameArr, funcArr);
    luaName = name;
}

void TriggerBehaviour::OnTriggerEnter(engine::Collider& other) {
    // Leaves before the log line when no handler is bound; OnTriggerExit has no such check and
    // logs every exit.
    if (!TriggerBehaviourFuncDic.Has("OnTriggerEnter")) return;
    ZebFramework::Log::Instance().debugFormat("[cs]OnTriggerEnter,{0}", {ObjectName(other)});
    TriggerBehaviourFuncDic.Call("OnTriggerEnter", other);
}

void TriggerBehaviour::OnTriggerExit(engine::Collider& other) {
    ZebFramework::Log::Instance().debugFormat("[cs]OnTriggerExit,{0}", {ObjectName(other)});
    TriggerBehaviourFuncDic.Call("OnTriggerExit", other);
}

void TriggerBehaviour::OnCollisionEnter(const engine::Collision& c) {
    TriggerBehaviourFuncDic.CallCollision("OnCollisionEnter", c);
}
void TriggerBehaviour::OnCollisionStay(const engine::Collision& c) {
    TriggerBehaviourFuncDic.CallCollision("OnCollisionStay", c);
}
void TriggerBehaviour::OnCollisionExit(const engine::Collision& c) {
    TriggerBehaviourFuncDic.CallCollision("OnCollisionExit", c);
}

}  // namespace ScriptKit
