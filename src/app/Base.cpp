/*
 * Gives components access to the framework's managers and passes view subscriptions on to the
 * Controller. The accessors share Cached, which asks the facade for a manager by name the first
 * time and afterwards answers from the reference kept in the component. The facade pointer is
 * itself fetched on first use, so constructing a component looks nothing up.
 */
#include "app/Base.h"

#include "app/Controller.h"
#include "app/Facade.h"
#include "app/MultiThreadManager.h"
#include "app/Names.h"
#include "app/SoundManager.h"
#include "app/ThreadManager.h"
#include "app/TimerManager.h"
#include "content/ObjectPoolManager.h"
#include "content/ResourceManager.h"
#include "net/NetworkManager.h"
#include "script/LuaManager.h"

using ScriptKit::ManagerName;

// The lookup runs again for as long as the cached reference tests false. A null result is
// therefore not remembered, and a call made before the manager exists does not spoil later ones.
template <class T>
T* ManagerAccess::Cached(engine::Ref<T>& cache, const char* name) {
    if (!cache) cache = facade()->GetManager<T>(name);
    return cache.get();
}

AppFacade* ManagerAccess::facade() {
    if (!m_Facade) m_Facade = &AppFacade::Instance();
    return m_Facade;
}

ScriptKit::LuaManager* ManagerAccess::LuaManager() { return Cached(m_LuaMgr, ManagerName::Lua); }
ZebFramework::ResourceManager* ManagerAccess::ResManager() { return Cached(m_ResMgr, ManagerName::Resource); }
ScriptKit::NetworkManager* ManagerAccess::NetManager() { return Cached(m_NetMgr, ManagerName::Network); }
ScriptKit::SoundManager* ManagerAccess::SoundManager() { return Cached(m_SoundMgr, ManagerName::Sound); }
ScriptKit::TimerManager* ManagerAccess::TimerManager() { return Cached(m_TimerMgr, ManagerName::Timer); }
ScriptKit::ThreadManager* ManagerAccess::ThreadManager() { return Cached(m_ThreadMgr, ManagerName::Thread); }
ScriptKit::ObjectPoolManager* ManagerAccess::ObjPoolManager() {
    return Cached(m_ObjectPoolMgr, ManagerName::ObjectPool);
}

void ManagerAccess::RegisterMessage(IView* view, const std::vector<std::string>& messages) {
    if (messages.empty()) return;
    Controller::Instance().RegisterViewCommand(view, messages);
}

void ManagerAccess::RemoveMessage(IView* view, const std::vector<std::string>& messages) {
    if (messages.empty()) return;
    Controller::Instance().RemoveViewCommand(view, messages);
}

// Runs for every destroyed view, whether or not RemoveMessage was called first, so the controller
// need not keep a pointer to a dead view.
View::~View() { static_cast<Controller&>(Controller::Instance()).ForgetView(this); }

ZebFramework::MultiThreadManager* ZebFramework::ZebManager::MultiThreadManager() {
    return Cached(m_MultiThreadMgr, ManagerName::MultiThread);
}
